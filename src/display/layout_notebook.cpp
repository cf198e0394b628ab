#include "display/layout_notebook.h"

#include <array>
#include <cstdint>
#include <map>

#include "display/disp_metrics.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "framework/measure_port.h"
#include "math/row_horizon.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

namespace qv {
namespace {

// What the cached boxes of a notebook were measured with. Boxes only record their size
// level, so a layout for another resolution or other fonts starts afresh.
struct LayoutKey {
    int32_t resolution = 0;
    bool usePSMetrics = false;
    std::array<int32_t, 3> sizes{};
    std::array<LevelFonts, 4> fonts{};
    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

// Per notebook; an entry left by a closed notebook at most makes a new notebook at the same
// address start afresh.
std::map<const Notebook*, LayoutKey>& LastLayouts() {
    static std::map<const Notebook*, LayoutKey> keys;
    return keys;
}

} // namespace

void LayoutNotebook(oMeasurePort& port, Notebook& notebook) {
    SetNotebookFonts(&notebook.settings);
    SetDispMetrics(port);
    if (notebook.root == nullptr) {
        return;
    }
    const LayoutKey key{port.resolution,
                        port.usePSMetrics,
                        _levelSizes,
                        {_textFonts, _varFonts, _patternFonts, _symbolFonts}};
    const auto [last, added] = LastLayouts().try_emplace(&notebook, key);
    if (!added && !(last->second == key)) {
        InvalNotebook(&notebook);
        last->second = key;
    }
    // Rows a first layout left below its horizon are laid out by every later one.
    if (!RowLayoutHorizonSet()) {
        (void)ResumeDeferredRows(notebook.root);
    }
    ResizeObj(notebook.root, 0);
    const int32_t margin = port.resolution / 2;
    OffsetObj(notebook.root, margin, margin);
}

void LayOutWaitingRows(Notebook& notebook) {
    if (notebook.root == nullptr || !HasDeferredRows(notebook.root)) {
        return;
    }
    const int32_t waitingTop = DeferredRowsTop(notebook.root);
    bool shown = false;
    for (int32_t i = 0; i < notebook.viewCount; ++i) {
        NotebookView* view = notebook.views[static_cast<size_t>(i)];
        view->layoutAndReveal(notebook, nullptr, SEL_WHOLE, nullptr);
        // A view scrolled down to the waiting rows drew nothing there.
        shown = shown || view->bounds.bottom > waitingTop;
    }
    if (shown) {
        notebook.invalViews();
    }
}

} // namespace qv
