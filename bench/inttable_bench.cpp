// The integral table: building it (every rule read from its text into a tree, patterns
// flattened, the marker made), looking integrals up in it, and integrals worked out by the
// Simplify command.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "bench_notebook.h"
#include "dispatch/dispatch.h"
#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "inttable/integrand_set.h"
#include "math/declarations.h"
#include "math/manip_driver.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/selection.h"
#include "x11/alert.h"

namespace qv {
namespace {

void BuildTheTable(benchmark::State& state) {
    const bench::BenchNotebook notebook;
    for (auto _ : state) {
        BuildIntTable();
        benchmark::DoNotOptimize(_intTable[INT_TABLE_MARKER]);
        state.PauseTiming();
        FreeIntTable();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildTheTable)->Unit(benchmark::kMillisecond);

MathObj Number(int32_t n) {
    return NewIntObj(n);
}

// An integral of every rule's pattern, its parameters distinct numbers, its integer letters
// small integers, x the notebook's x.
std::vector<OwnedObj> PatternInstances() {
    std::vector<OwnedObj> made;
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        MathObj rule = _intTableSubst[static_cast<size_t>(n)];
        if (ObjType(rule) != OBJ_RULE) {
            continue;
        }
        OwnedObj integral(DupObj(GetSubObj(rule, 0)));
        std::function<void(MathObj)> fill = [&](MathObj obj) {
            for (int32_t i = 0; i < SubObjCount(obj); ++i) {
                MathObj child = GetSubObj(obj, i);
                if (child == nullptr) {
                    continue;
                }
                if (ObjType(child) != OBJ_PATTERN) {
                    fill(child);
                    continue;
                }
                const char letter = ObjText(child)[0];
                MathObj value = nullptr;
                switch (letter) {
                case 'a':
                    value = Number(2);
                    break;
                case 'b':
                    value = Number(3);
                    break;
                case 'c':
                    value = Number(5);
                    break;
                case 'd':
                    value = Number(7);
                    break;
                case 'm':
                    value = Number(4);
                    break;
                case 'n':
                    value = Number(6);
                    break;
                case 'p':
                    value = Number(11);
                    break;
                case 'q':
                    value = Number(13);
                    break;
                default:
                    value = NewNameObj("x");
                    BindNumberOrName(value);
                    break;
                }
                SetSubObj(obj, i, value);
            }
        };
        fill(integral.get());
        made.push_back(std::move(integral));
    }
    return made;
}

// One search per rule's instance; the median and 95th percentile of the times per search.
void SearchTheTable(benchmark::State& state) {
    const bench::BenchNotebook notebook;
    BuildIntTable();
    FillIntTableSubst();
    const std::vector<OwnedObj> instances = PatternInstances();
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (const OwnedObj& integral : instances) {
            const auto start = std::chrono::steady_clock::now();
            IntTableMatch found = SearchIntTable(integral.get());
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            DisposeObj(found.result);
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["integrals"] = static_cast<double>(micros.size());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
    ClearMatchBindings();
    FreeIntTable();
}
BENCHMARK(SearchTheTable)->Unit(benchmark::kMillisecond)->Iterations(3);

// The command tells the user when an integral stays unsolved; here nobody reads it.
class NoAlerts final : public AlertProvider {
public:
    NoAlerts()
        : installed(*this) {}
    ~NoAlerts() override = default;
    NoAlerts(const NoAlerts&) = delete;
    NoAlerts& operator=(const NoAlerts&) = delete;
    NoAlerts(NoAlerts&&) = delete;
    NoAlerts& operator=(NoAlerts&&) = delete;

    int32_t showAlert(AlertKind /*kind*/, const char* /*text*/) override { return 1; }

private:
    ScopedSeam<AlertProvider> installed;
};

double MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The table built once as the first integral needs it, then the 500 integrands of the
// tests' seeded set, each a statement simplified by the command into its conclusion: the
// build time, and the median and 95th percentile of the times per integral.
void IntegrateThroughTheCommand(benchmark::State& state) {
    const bench::BenchNotebook notebook;
    const NoAlerts alerts;
    const AutoSimplifyForced reSimplify;
    AllocManipBuffers();
    const auto built = std::chrono::steady_clock::now();
    BuildIntTable();
    FillIntTableSubst();
    const double buildMillis = MillisSince(built);
    std::vector<double> micros;
    // The times of the integrals answered and of those left unsolved, apart: a search that
    // answers stops at its rule, one that does not runs through the whole table.
    std::vector<double> answeredMicros;
    std::vector<double> unsolvedMicros;
    int32_t answered = 0;
    for (auto _ : state) {
        std::vector<OwnedObj> set = test::DrawIntegrandSet();
        micros.clear();
        answeredMicros.clear();
        unsolvedMicros.clear();
        answered = 0;
        for (OwnedObj& integral : set) {
            MathObj row = NewStatementObj(integral.release());
            AppendRow(row, notebook.root());
            UnselectAll();
            SelectObj(StatementExpr(row), SEL_WHOLE);
            const auto start = std::chrono::steady_clock::now();
            DoCommand(CMD_SIMPLIFY);
            micros.push_back(1000 * MillisSince(start));
            const int32_t next = IndexInParent(row) + 1;
            bool solved = false;
            if (next < SubObjCount(notebook.root())) {
                MathObj answer = GetSubObj(StatementExpr(GetSubObj(notebook.root(), next)), 1);
                solved = answer != nullptr && ObjType(answer) != OBJ_INTEGRAL;
            }
            answered += solved ? 1 : 0;
            (solved ? answeredMicros : unsolvedMicros).push_back(micros.back());
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["build_ms"] = buildMillis;
    state.counters["integrals"] = static_cast<double>(micros.size());
    state.counters["answered"] = answered;
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
    for (auto& [name, times] : {std::pair{"answered_median_us", &answeredMicros},
                                std::pair{"unsolved_median_us", &unsolvedMicros}}) {
        if (!times->empty()) {
            std::sort(times->begin(), times->end());
            state.counters[name] = (*times)[times->size() / 2];
        }
    }
    ClearMatchBindings();
    FreeIntTable();
}
BENCHMARK(IntegrateThroughTheCommand)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qv
