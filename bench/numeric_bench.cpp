// Numeric evaluation per point, as graph sampling does it: bind x, evaluate, unbind.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/calc.h"

namespace qv {
namespace {

// Measures what one evaluation of an expression tree costs. Each benchmark passes a builder to
// EvaluateAtPoints, which builds the tree once and then evaluates it at a million evenly spaced
// points, rebinding x for each.
constexpr int32_t POINTS = 1'000'000;
constexpr double LOW = -5;
constexpr double HIGH = 5;

// Each call makes a new node, so every place in a tree gets its own x and no node has two parents.
MathObj X() {
    MathObj x = NewNameObj("x");
    BindNumberOrName(x);
    return x;
}

// sin(x) x^2 + exp(-x/3)
MathObj TrigonometricExpr() {
    return NewSumObj(NewProductObj(NewFunctionCallObj(SIN_CODE, X()), NewSquareObj(X())),
                     NewFunctionCallObj(EXP_CODE, NewNegObj(NewQuotientObj(X(), NewThreeObj()))));
}

// 1 + 2x + 3x^2 + ... + 9x^8, written out term by term
MathObj PolynomialExpr() {
    constexpr int32_t DEGREE = 8;
    MathObj sum = NewNaryObj('+', DEGREE + 1);
    SetSubObj(sum, 0, NewOneObj());
    // The linear term takes x itself instead of a power; k = 3 gives 4 * x^3.
    for (int32_t k = 1; k <= DEGREE; ++k) {
        MathObj power = k == 1 ? X() : NewPowerObj(X(), NewIntObj(k));
        SetSubObj(sum, k, NewProductObj(NewIntObj(k + 1), power));
    }
    return sum;
}

// sqrt(x^2 + 1) / (1 + |x|)
MathObj RootQuotientExpr() {
    return NewQuotientObj(NewSqrtObj(NewSumObj(NewSquareObj(X()), NewOneObj())),
                          NewSumObj(NewOneObj(), NewAbsObj(X())));
}

// The notebook must exist before make() runs, since the builders bind their names. Neither tree is
// attached to it, so both are disposed of by hand at the end.
void EvaluateAtPoints(benchmark::State& state, const std::function<MathObj()>& make) {
    const bench::BenchNotebook notebook;
    MathObj expr = make();
    // This node stands outside the expression; binding it gives the variable its value wherever
    // the expression names it.
    MathObj x = X();
    constexpr double STEP = (HIGH - LOW) / (POINTS - 1);
    std::chrono::nanoseconds spent{0};
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        const auto start = std::chrono::steady_clock::now();
        double total = 0;
        for (int32_t i = 0; i < POINTS; ++i) {
            BindVarReal(x, LOW + i * STEP);
            total += CalcReal(expr);
            UnbindVar(x);
        }
        spent += std::chrono::steady_clock::now() - start;
        // Keeps the sum in use, so the evaluations cannot be optimised away.
        benchmark::DoNotOptimize(total);
    }
    // Binding and unbinding are included. Two iterations taking 200,000,000 ns together give 100
    // ns per point.
    state.counters["ns_per_eval"] =
        static_cast<double>(spent.count()) / (static_cast<double>(state.iterations()) * POINTS);
    DisposeObj(x);
    DisposeObj(expr);
}

void BM_CalcTrigonometric(benchmark::State& state) {
    EvaluateAtPoints(state, TrigonometricExpr);
}
void BM_CalcPolynomial8(benchmark::State& state) {
    EvaluateAtPoints(state, PolynomialExpr);
}
void BM_CalcRootQuotient(benchmark::State& state) {
    EvaluateAtPoints(state, RootQuotientExpr);
}

BENCHMARK(BM_CalcTrigonometric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcPolynomial8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcRootQuotient)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
