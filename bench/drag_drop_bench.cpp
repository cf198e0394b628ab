// One motion event of a drag over the 2,000-row notebook (the probe of every drop handler,
// the outline moved and the feedback redrawn where it changed), beside drawing the visible
// page of the same notebook as the anchor. A term is dragged across the gaps of its sum; an
// equation is dragged across the rows it could be substituted into. Needs an X display.

#include "dispatch/drag_drop.h"

#include <chrono>
#include <cstdint>
#include <memory>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "bench_notebook.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "framework/colour.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr oColor WHITE{255, 255, 255, 255};
// The dragged row lies in the middle of the notebook.
constexpr int32_t DRAGGED_ROW = 1002;

class DragBench : public bench::LaidOutNotebook {
public:
    DragBench()
        : LaidOutNotebook(&bench::TypicalStatement) {
        MathObj root = notebook->root;
        row = GetSubObj(root, FirstProp(root) + DRAGGED_ROW);
        const oZone box = ObjAbsBox(row);
        page->setOrigin(0, box.top - PAGE_HEIGHT / 2);
        SetCurPort(page.get());
        _updateBox = page->bounds;
    }

    // Draws the visible page and waits until the server has drawn it.
    void drawPage() {
        page->paintZone(page->bounds, &WHITE);
        SetCurPort(page.get());
        DrawObjAtOrigin(notebook->root);
        XSync(xgGraph.xoDisplay, /*discard=*/0);
    }

    MathObj row = nullptr;
};

oPoint Centre(const oZone& z) {
    return {(z.left + z.right) / 2, (z.top + z.bottom) / 2};
}

// Each iteration: one motion event (points alternating, so the feedback changes every time)
// and one drawing of the visible page; both times per iteration and their ratio.
void RunMotion(benchmark::State& state, DragBench& bench, oPoint a, oPoint b) {
    BeginDrag(a);
    bool flip = false;
    double motionSeconds = 0;
    double pageSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DragMoveCB(flip ? a : b);
        XSync(xgGraph.xoDisplay, /*discard=*/0);
        const auto t1 = std::chrono::steady_clock::now();
        PixHashFlush();
        const auto t2 = std::chrono::steady_clock::now();
        bench.drawPage();
        const auto t3 = std::chrono::steady_clock::now();
        motionSeconds += std::chrono::duration<double>(t1 - t0).count();
        pageSeconds += std::chrono::duration<double>(t3 - t2).count();
        flip = !flip;
    }
    _dragRegion.reset();
    _dropFeedback.reset();
    _shownFeedback.reset();
    const auto n = static_cast<double>(state.iterations());
    constexpr double MS = 1000.0;
    state.counters["motion_ms"] = motionSeconds / n * MS;
    state.counters["page_ms"] = pageSeconds / n * MS;
    state.counters["motion_per_page"] = motionSeconds / pageSeconds;
}

void BM_DragTermMotion(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    DragBench bench;
    // Row 1002 is x^2 + 2xy + 1002: its middle term goes between its gaps.
    MathObj sum = StatementExpr(bench.row);
    UnselectAll();
    SelectObj(GetSubObj(sum, 1), SEL_WHOLE);
    const oZone box = ObjAbsBox(sum);
    const int32_t mid = (box.top + box.bottom) / 2;
    RunMotion(state, bench, {box.left - 2, mid}, {box.right + 2, mid});
}
BENCHMARK(BM_DragTermMotion)->Unit(benchmark::kMillisecond);

void BM_DragEquationMotion(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    DragBench bench;
    // An equation q = ... dragged over the rows below it.
    MathObj equation = StatementExpr(GetSubObj(ParentOf(bench.row), IndexInParent(bench.row) + 1));
    UnselectAll();
    SelectObj(equation, SEL_WHOLE);
    const oZone below = ObjAbsBox(GetSubObj(ParentOf(bench.row), IndexInParent(bench.row) + 6));
    RunMotion(state, bench, Centre(below), {below.right + 40, below.bottom + 30});
}
BENCHMARK(BM_DragEquationMotion)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
