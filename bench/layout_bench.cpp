// Layout of a notebook of 2,000 typical statements: from scratch, and again after one edit,
// which must re-measure only the edited row's chain.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "base/seam.h"
#include "bench_metrics.h"
#include "bench_notebook.h"
#include "display/invalidate.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/theory_layout.h"
#include "framework/font_metrics.h"
#include "framework/measure_port.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

constexpr int32_t ROWS = bench::TYPICAL_ROWS;
constexpr int32_t EDITED_ROW = ROWS / 2;
using bench::BenchMetrics;
using bench::RESOLUTION;

class LayoutNotebookBench {
public:
    LayoutNotebookBench() {
        notebook->settings.mainSize = BUILT_IN_LEVEL_SIZES[0];
        notebook->settings.smallSize = BUILT_IN_LEVEL_SIZES[1];
        notebook->settings.tinySize = BUILT_IN_LEVEL_SIZES[2];
        notebook->settings.digitsDescend = 1;
        for (int32_t i = 0; i < ROWS; ++i) {
            AppendRow(NewStatementObj(bench::TypicalExpression(i)), notebook->root);
        }
    }
    void layout() { LayoutNotebook(*port, *notebook); }
    void forgetLayout() {
        ForEachObj(notebook->root, [](MathObj obj) {
            Blk(obj).flags &= static_cast<uint8_t>(~(OBJ_LAID_OUT | OBJ_DRAWN));
        });
        // The kept stacking of the rows goes too, as every way of forgetting a layout does.
        ForgetRowLayouts();
    }
    // The edited row's deepest first leaf, marked changed as an edit there marks it.
    void editOneRow() {
        MathObj obj = GetSubObj(notebook->root, FirstProp(notebook->root) + EDITED_ROW);
        while (SubObjCount(obj) > 0 && GetSubObj(obj, 0) != nullptr) {
            obj = GetSubObj(obj, 0);
        }
        InvalObj(obj);
    }

private:
    BenchMetrics metrics;
    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION, false);
};

void BM_LayoutNotebookFromScratch(benchmark::State& state) {
    LayoutNotebookBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.forgetLayout();
        state.ResumeTiming();
        bench.layout();
    }
    state.counters["rows"] = ROWS;
}
BENCHMARK(BM_LayoutNotebookFromScratch)->Unit(benchmark::kMillisecond);

void BM_LayoutNotebookAfterOneEdit(benchmark::State& state) {
    LayoutNotebookBench bench;
    bench.layout();
    for (auto _ : state) {
        bench.editOneRow();
        bench.layout();
    }
    state.counters["rows"] = ROWS;
}
BENCHMARK(BM_LayoutNotebookAfterOneEdit)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qv
