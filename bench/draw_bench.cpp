// Drawing the 2,000-row notebook page by page through a 1280 x 1024 off-screen picture (the
// whole notebook is taller than an X pixmap may be), with the server's fonts: each page the
// first time, when every row is drawn into its cached picture, and again, when the rows are
// copied from the cache. Needs an X display (run it under xvfb-run).

#include "display/draw.h"

#include <cstdint>
#include <memory>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "display/layout.h"
#include "framework/colour.h"
#include "framework/pixel_format.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/layout_notebook.h"
#include "notebook/notebook.h"
#include "notebook/pix_hash.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr int32_t PAGE_WIDTH = 1280;
constexpr int32_t PAGE_HEIGHT = 1024;
constexpr oColor WHITE{255, 255, 255, 255};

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

class DrawNotebookBench {
public:
    DrawNotebookBench() {
        notebook->settings.setDefaults();
        notebook->makeCurrent();
        for (int32_t i = 0; i < bench::TYPICAL_ROWS; ++i) {
            AppendRow(NewStatementObj(bench::TypicalExpression(i)), notebook->root);
        }
        LayoutNotebook(*page, *notebook);
        height = Blk(notebook->root).box[BOX_BOTTOM];
    }

    [[nodiscard]] int32_t pages() const { return (height + PAGE_HEIGHT - 1) / PAGE_HEIGHT; }

    // Draws page n and waits until the server has drawn it.
    void drawPage(int32_t n) {
        page->setOrigin(0, n * PAGE_HEIGHT);
        page->paintZone(page->bounds, &WHITE);
        SetCurPort(page.get());
        _updateBox = page->bounds;
        DrawObjAtOrigin(notebook->root);
        XSync(xgGraph.xoDisplay, /*discard=*/0);
    }

private:
    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    std::unique_ptr<oPixMap> page = xNewPixMap(oZone{0, 0, PAGE_WIDTH, PAGE_HEIGHT, 0, 0},
                                               _screenResolution, OCC_DISPLAY | OCC_COLOR);
    int32_t height = 0;
};

void BM_DrawNotebookPagesFirstTime(benchmark::State& state) {
    if (!OpenDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    DrawNotebookBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        PixHashFlush();
        state.ResumeTiming();
        for (int32_t n = 0; n < bench.pages(); ++n) {
            bench.drawPage(n);
        }
    }
    state.counters["pages"] = bench.pages();
    state.counters["rows"] = bench::TYPICAL_ROWS;
}
BENCHMARK(BM_DrawNotebookPagesFirstTime)->Unit(benchmark::kMillisecond);

void BM_DrawNotebookPagesFromCache(benchmark::State& state) {
    if (!OpenDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    DrawNotebookBench bench;
    for (auto _ : state) {
        for (int32_t n = 0; n < bench.pages(); ++n) {
            // The page's rows go into the cache first; only the second drawing is timed.
            state.PauseTiming();
            PixHashFlush();
            bench.drawPage(n);
            state.ResumeTiming();
            bench.drawPage(n);
        }
    }
    state.counters["pages"] = bench.pages();
    state.counters["rows"] = bench::TYPICAL_ROWS;
}
BENCHMARK(BM_DrawNotebookPagesFromCache)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
