#include "bench_display.h"

#include <X11/Xlib.h>

#include "bench_notebook.h"
#include "display/layout_notebook.h"
#include "framework/pixel_format.h"
#include "framework/zone.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv::bench {
namespace {

bool OpenDisplay() {
    if (xgGraph.xoDisplay != nullptr) {
        return true;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    xgGraph.xoDisplay = d;
    xColourInit();
    xInitGraphics();
    return true;
}

} // namespace

bool DisplayOpened(benchmark::State& state) {
    if (OpenDisplay()) {
        return true;
    }
    state.SkipWithError("no X display");
    return false;
}

LaidOutNotebook::LaidOutNotebook(MathObj (*row)(int32_t))
    : notebook(std::make_unique<Notebook>())
    , page(xNewPixMap(oZone{0, 0, PAGE_WIDTH, PAGE_HEIGHT, 0, 0}, _screenResolution,
                      OCC_DISPLAY | OCC_COLOR)) {
    notebook->settings.setDefaults();
    notebook->makeCurrent();
    for (int32_t i = 0; i < TYPICAL_ROWS; ++i) {
        AppendRow(row(i), notebook->root);
    }
    LayoutNotebook(*page, *notebook);
}

LaidOutNotebook::~LaidOutNotebook() = default;

MathObj TypicalStatement(int32_t i) {
    return NewStatementObj(TypicalExpression(i));
}

} // namespace qv::bench
