// Drawing the 2,000-row notebook page by page through a 1280 x 1024 off-screen picture (the
// whole notebook is taller than an X pixmap may be), with the server's fonts: each page the
// first time, when every row is drawn into its cached picture, and again, when the rows are
// copied from the cache. Needs an X display (run it under xvfb-run).

#include "display/draw.h"

#include <cstdint>
#include <memory>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "bench_notebook.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "framework/colour.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr oColor WHITE{255, 255, 255, 255};

class DrawNotebookBench : private bench::LaidOutNotebook {
public:
    DrawNotebookBench()
        : LaidOutNotebook(&bench::TypicalStatement) {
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
    int32_t height = 0;
};

void BM_DrawNotebookPagesFirstTime(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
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
    if (!bench::DisplayOpened(state)) {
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
