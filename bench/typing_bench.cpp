// 1,000 keys typed through DoKeyCommand, as the file reader types them, at the last row of a
// notebook of 20,000 typical rows, each key followed by the layout a window makes after it (on the
// measuring port), against the same at 2,000 rows: a key must cost what its row costs, not what the
// notebook does. Prints both times and their ratio, with the limit of 2.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <benchmark/benchmark.h>

#include "base/seam.h"
#include "bench_metrics.h"
#include "bench_notebook.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "display/command_codes.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "framework/font_metrics.h"
#include "framework/measure_port.h"
#include "framework/scoped_value.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

constexpr int32_t SMALL_ROWS = 2'000;
constexpr int32_t LARGE_ROWS = 20'000;
constexpr int32_t KEYS = 1'000;
constexpr int32_t REPETITIONS = 5;
constexpr double LIMIT = 2.0;
using bench::BenchMetrics;
using bench::RESOLUTION;

// Names typed are left undeclared: no question is asked.
class NoQuestions final : public DialogRunnerProvider {
public:
    NoQuestions()
        : installed(*this) {}
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        return runner.find("Declare") != std::string_view::npos ? DECLARE_STOP : 0;
    }

private:
    ScopedSeam<DialogRunnerProvider> installed;
};

class TypingBench {
public:
    explicit TypingBench(int32_t rows) {
        notebook->settings.mainSize = BUILT_IN_LEVEL_SIZES[0];
        notebook->settings.smallSize = BUILT_IN_LEVEL_SIZES[1];
        notebook->settings.tinySize = BUILT_IN_LEVEL_SIZES[2];
        notebook->settings.digitsDescend = 1;
        notebook->makeCurrent();
        for (int32_t i = 0; i < rows; ++i) {
            AppendRow(NewStatementObj(bench::TypicalExpression(i)), notebook->root);
        }
        LayoutNotebook(*port, *notebook);
        UndoReset();
        UnselectAll();
        MathObj last = GetSubObj(notebook->root, SubObjCount(notebook->root) - 1);
        SelectObj(GetSubObj(last, 0), SEL_WHOLE);
        key('+');
    }
    // A letter typed and taken back again, KEYS keys in all.
    void typeKeys() {
        for (int32_t k = 0; k < KEYS / 2; ++k) {
            key('a');
            key(CMD_DELETE_BACKWARD);
        }
    }

private:
    void key(CommandCode code) {
        DoKeyCommand(code);
        LayoutNotebook(*port, *notebook);
    }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION, false);
    // A key as the user types it, one at a time: not the quiet batch of the file reader.
    ScopedValue<bool> loud{_quietEdit, false};
    ScopedValue<bool> eachStep{_undoEachStep, true};
    ScopedValue<bool> oneEntry{_multiSelection, false};
};

// The rows each key laid out, on average, tell that the keys did their work.
double _rowsPerKey = 0;

double SecondsTyping(int32_t rows) {
    TypingBench bench(rows);
    const uint64_t laidOut = TheoryRowsLaidOut();
    const auto start = std::chrono::steady_clock::now();
    bench.typeKeys();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    _rowsPerKey = static_cast<double>(TheoryRowsLaidOut() - laidOut) / KEYS;
    return seconds;
}

void BM_TypingAtTheLastRow(benchmark::State& state) {
    const BenchMetrics metrics;
    const NoQuestions questions;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        std::array<double, REPETITIONS> small{};
        std::array<double, REPETITIONS> large{};
        for (size_t r = 0; r < REPETITIONS; ++r) {
            small[r] = SecondsTyping(SMALL_ROWS);
            large[r] = SecondsTyping(LARGE_ROWS);
        }
        std::sort(small.begin(), small.end());
        std::sort(large.begin(), large.end());
        const double s = small[REPETITIONS / 2];
        const double l = large[REPETITIONS / 2];
        state.counters["ms_2000_rows"] = s * 1e3;
        state.counters["ms_20000_rows"] = l * 1e3;
        state.counters["ratio"] = l / s;
        state.counters["limit"] = LIMIT;
        state.counters["rows_laid_out_per_key"] = _rowsPerKey;
    }
}
BENCHMARK(BM_TypingAtTheLastRow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
