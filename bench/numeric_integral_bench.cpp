// Numeric integration as Calculate does it: the CPU time and the integrand evaluations of each
// integral of a fixed set (smooth ones, end-point singularities, long and infinite ranges, an
// oscillating tail and integrals with no value), with the totals.

#include <cstdint>
#include <ctime>
#include <iostream>

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "support/expr_text.h"

namespace qv {
namespace {

// Reads each integral from its text, binds its names, evaluates it with CalcReal and prints a line
// with its cost and value. The global _integrandEvaluations carries the count out of the
// integrator, so it is zeroed before each integral and read after it. Totals go to the counters
// and a closing line.
constexpr const char* INTEGRALS[] = {
    "Integral(x*d*x):(0):(1)",
    "Integral(sin(x)*d*x):(0):(\xB9)",
    "Integral(ln(x)*d*x):(0):(1)",
    "Integral(x^(-1/2)*d*x):(0):(1)",
    "Integral(exp(-x^2)*d*x):(-\xB0):(\xB0)",
    "Integral(1/(1+x^2)*d*x):(-\xB0):(\xB0)",
    "Integral(x^(-2)*d*x):(1):(\xB0)",
    "Integral(exp(-x)*d*x):(0):(1000)",
    "Integral(100*exp(-100*x)*d*x):(0):(\xB0)",
    "Integral(sech(x)*d*x):(-\xB0):(\xB0)",
    "Integral(1/(10+cos(x))*d*x):(0):(20*\xB9)",
    "Integral(abs(x-3/10)^(-1/2)*d*x):(-1):(1)",
    "Integral(cos(2*x)/(1+x^2)*d*x):(-\xB0):(\xB0)",
    "Integral(1/(x-1/2)*d*x):(0):(1)",
    "Integral(tan(x)*d*x):(0):(2)",
};

// CPU time of the whole process, so time spent waiting is left out; 2 s and 500,000,000 ns give
// 2.5.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void NumericIntegrals(benchmark::State& state) {
    const bench::BenchNotebook notebook;
    for (auto _ : state) {
        double total = 0;
        int64_t evaluations = 0;
        for (const char* text : INTEGRALS) {
            MathObj integral = test::ReadExpr(text);
            // Parsing and binding come before the clock starts, so they are not counted.
            ForEachObj(integral, BindNumberOrName);
            _integrandEvaluations = 0;
            const double start = CpuSeconds();
            const double value = CalcReal(integral);
            // Taken before the disposal and the printing, which would otherwise add to the
            // integral's time.
            const double seconds = CpuSeconds() - start;
            DisposeObj(integral);
            benchmark::DoNotOptimize(value);
            std::cout << "  " << 1000 * seconds << " ms  " << _integrandEvaluations
                      << " evaluations  " << value << "  " << text << "\n";
            total += seconds;
            evaluations += _integrandEvaluations;
        }
        state.counters["total_ms"] = 1000 * total;
        state.counters["evaluations"] = static_cast<double>(evaluations);
        std::cout << "numeric integrals: " << std::size(INTEGRALS) << ", total " << 1000 * total
                  << " ms CPU, " << evaluations << " integrand evaluations\n";
    }
}
// One iteration prints the table once. The framework's own time also includes parsing and output;
// total_ms holds the evaluations alone.
BENCHMARK(NumericIntegrals)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qv
