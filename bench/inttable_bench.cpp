// The integral table: building it (every rule read from its text into a tree, patterns
// flattened, the marker made), and looking integrals up in it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "math/declarations.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"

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

} // namespace
} // namespace qv
