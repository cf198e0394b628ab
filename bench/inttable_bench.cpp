// Building the integral table: every rule read from its text into a tree, patterns
// flattened, the marker made.

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "inttable/int_table.h"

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

} // namespace
} // namespace qv
