// The views as the document lays them out and draws them.

#include "display/indent_slide.h"
#include "display/notebook_view.h"
#include "display/page_breaks.h"
#include "notebook/document_views.h"

namespace qv {
namespace {

// Passes display requests on to the view, the page-break state or the indent slide. It has no
// fields, so one shared instance can serve every view.
class ShownDocument final : public DocumentViews {
public:
    void layoutAndReveal(NotebookView& view, Notebook& notebook, MathObj obj, int32_t position,
                         const std::array<int32_t, 4>* rect) override {
        view.layoutAndReveal(notebook, obj, position, rect);
    }
    void invalidate(NotebookView& view) override { view.invalidate(nullptr); }
    // Only sets the mark; no breaks are computed here.
    void markPageBreaksStale() override { _pageBreaks.stale = true; }
    void indentSlide(MathObj obj, int32_t direction) override { IndentSlide(obj, direction); }
};

} // namespace

// The instance is made on the first call and is not the caller's to delete.
DocumentViews& SeamDefault<DocumentViews>::instance() {
    static ShownDocument views;
    return views;
}

} // namespace qv
