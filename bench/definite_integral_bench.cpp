// Definite integrals decided by their singular points, one-sided limits, ranges of the names
// they hold and a numeric check of each piece: the CPU time of each case of the definite-
// integral tests through the simplifier, with the total and the slowest case; and, for a set
// known to converge, the same beside the plain difference F(b) - F(a) of the antiderivative.

#include <ctime>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "inttable/int_table.h"
#include "math/equiv.h"
#include "math/integration.h"
#include "math/match.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/expr_text.h"

namespace qv {
namespace {

// The cases of the definite-integral tests: improper ones, ones with a name, and the long and
// infinite ranges whose check must stay quick.
constexpr const char* CASES[] = {
    "Integral(tan(x)*d*x):(0):(255/97)",
    "Integral((x^2+tan(x))*d*x):(0):(3)",
    "Integral((e^x+tan(x))*d*x):(0):(4)",
    "Integral((x^2+1/(x-\xB9))*d*x):(0):(10)",
    "Integral((100+1/(2+cos(x)))*d*x):(0):(2*\xB9)",
    "Integral((20+1/(2+sin(x)))*d*x):(0):(4*\xB9)",
    "Integral(1/(x^2-1)*d*x):(-2):(2)",
    "Integral(x^(-2)*d*x):(-1):(\xB0)",
    "Integral(x^(-3)*d*x):(-\xB0):(\xB0)",
    "Integral(sin(x)*d*x):(0):(\xB0)",
    "Integral(x*e^(-x)*d*x):(0):(\xB0)",
    "Integral(1/(1+x^2)*d*x):(-\xB0):(\xB0)",
    "Integral(x^(-99/100)*d*x):(0):(1)",
    "Integral(x^(-1/2)*d*x):(0):(4)",
    "Integral(e^(-x)*d*x):(0):(1000)",
    "Integral(100*e^(-100*x)*d*x):(0):(\xB0)",
    "Integral(sech(x)*d*x):(-\xB0):(\xB0)",
    "Integral(1/(x*ln(x)^2)*d*x):(e):(\xB0)",
    "Integral(x^(-11/10)*d*x):(1):(\xB0)",
    "Integral(1/(10+cos(x))*d*x):(0):(1000)",
    "Integral(1/(x+a)*d*x):(0):(1)",
    "Integral(1/(x-2*a)*d*x):(0):(1)",
    "Integral(1/(x-a-1)*d*x):(0):(1)",
    "Integral(1/(a*x-1)*d*x):(0):(1)",
    "Integral(tan(a*x)*d*x):(0):(1)",
    "Integral(1/(x^2+a)*d*x):(0):(1)",
    "Integral(e^(-a*x)*d*x):(0):(\xB0)",
    "Integral(x*e^(-a*x)*d*x):(0):(\xB0)",
    "Integral(x^a*d*x):(0):(1)",
    // The slowest of the drawn integrals with a name.
    "Integral(1/(x^2-4*a^2)*d*x):(-240/100):(-140/100)",
    "Integral(1/(x^2-9*a^2)*d*x):(-121/100):(-272/100)",
    "Integral((2*x-2)/(x^2-2*x-2*a)*d*x):(-172/100):(-268/100)",
    "Integral(e^(-2*a*x)*sin(x)*d*x):(1/2):(\xB0)",
};

// Integrals known to converge, with an antiderivative continuous between their limits.
constexpr const char* CONVERGENT[] = {
    "Integral(x^2*d*x):(0):(1)",        "Integral(x*e^(-x^2)*d*x):(-1):(1)",
    "Integral(1/(1+x^2)*d*x):(-1):(1)", "Integral(cos(x)*d*x):(0):(3)",
    "Integral(e^x*d*x):(-2):(5)",       "Integral(x*sin(x)*d*x):(0):(7)",
    "Integral((3*x+1)^2*d*x):(-2):(2)", "Integral(1/(x+5)*d*x):(0):(4)",
    "Integral(sqrt(x)*d*x):(1):(9)",    "Integral(x^3-2*x*d*x):(-3):(3)",
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

MathObj Read(const char* text) {
    MathObj obj = test::ReadExpr(text);
    ForEachObj(obj, BindNumberOrName);
    return obj;
}

// The CPU seconds of the definite integral simplified as the command does.
double Decided(const char* text) {
    const AutoSimplifyForced on;
    const double start = CpuSeconds();
    const OwnedObj result(SimplifyForCommand(Read(text)));
    benchmark::DoNotOptimize(result.get());
    return CpuSeconds() - start;
}

// The CPU seconds of the antiderivative's plain difference between the limits, simplified.
double PlainDifference(const char* text) {
    const AutoSimplifyForced on;
    const double start = CpuSeconds();
    const OwnedObj integral(Read(text));
    MathObj body = GetSubObj(integral.get(), 0);
    MathObj var = FindIntegrationVar(body);
    const OwnedObj f(IntegrateWrt(nullptr, DupObj(body)));
    OwnedObj difference(
        NewDiffObj(ReplaceAllObj(DupObj(f.get()), var, GetSubObj(integral.get(), 2)),
                   ReplaceAllObj(DupObj(f.get()), var, GetSubObj(integral.get(), 1))));
    difference.reset(SimplifyRepeated(difference.release()));
    benchmark::DoNotOptimize(difference.get());
    return CpuSeconds() - start;
}

template <size_t N>
std::pair<double, std::string> Run(const char* const (&cases)[N], double (*how)(const char*),
                                   double& total) {
    std::pair<double, std::string> slowest{0, ""};
    total = 0;
    for (const char* text : cases) {
        const double seconds = how(text);
        std::cout << "  " << 1000 * seconds << " ms  " << text << "\n";
        total += seconds;
        if (seconds > slowest.first) {
            slowest = {seconds, text};
        }
    }
    return slowest;
}

void DefiniteIntegrals(benchmark::State& state) {
    const bench::BenchNotebook notebook;
    DeclareVar("a", CLASS_CONSTANT, notebook.root());
    RebuildKnowledge(notebook.root());
    BuildIntTable();
    for (auto _ : state) {
        double total = 0;
        const auto slowest = Run(CASES, &Decided, total);
        double convergent = 0;
        const auto slowestConvergent = Run(CONVERGENT, &Decided, convergent);
        double plain = 0;
        const auto slowestPlain = Run(CONVERGENT, &PlainDifference, plain);
        state.counters["cases_total_ms"] = 1000 * total;
        state.counters["cases_slowest_ms"] = 1000 * slowest.first;
        state.counters["convergent_total_ms"] = 1000 * convergent;
        state.counters["plain_total_ms"] = 1000 * plain;
        std::cout << "definite-integral cases: " << std::size(CASES) << ", total " << 1000 * total
                  << " ms CPU, slowest " << 1000 * slowest.first << " ms: " << slowest.second
                  << "\nknown-convergent set: " << std::size(CONVERGENT) << ", decided "
                  << 1000 * convergent << " ms (slowest " << 1000 * slowestConvergent.first
                  << " ms: " << slowestConvergent.second << "), plain F(b) - F(a) " << 1000 * plain
                  << " ms (slowest " << 1000 * slowestPlain.first << " ms: " << slowestPlain.second
                  << ")\n";
    }
    ClearMatchBindings();
    FreeIntTable();
}
BENCHMARK(DefiniteIntegrals)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qv
