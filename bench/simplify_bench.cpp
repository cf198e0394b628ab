// The simplifier on sums and products of n terms, with the fit of time against n.

#include "math/simplify.h"

#include <chrono>
#include <cstdint>
#include <functional>

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"

namespace qv {
namespace {

// Builds sums and products of n terms and times SimpOne on fresh copies of them. Three benchmarks
// sweep n and hand it to the library for a curve fit, all through one shared timing loop; a fourth
// times the three shapes at one size, by its own clock, and reports ratios. In both, the model is
// built once and must stay unsimplified, so every run works on a duplicate.
constexpr int64_t SMALLEST = 10;
constexpr int64_t LARGEST = 10'000;
constexpr int32_t STEP = 10;

MathObj X() {
    MathObj x = NewNameObj("x");
    BindNumberOrName(x);
    return x;
}

// x + x + ... + x
MathObj LikeTerms(int32_t n) {
    MathObj sum = NewNaryObj('+', n);
    for (int32_t k = 0; k < n; ++k) {
        SetSubObj(sum, k, X());
    }
    return sum;
}

// x^n + x^(n-1) + ... + x^1: every term different
MathObj DistinctTerms(int32_t n) {
    MathObj sum = NewNaryObj('+', n);
    for (int32_t k = 0; k < n; ++k) {
        // Exponents fall as k rises: n = 3 gives x^3, x^2, x^1.
        SetSubObj(sum, k, NewPowerObj(X(), NewIntObj(n - k)));
    }
    return sum;
}

// x^1 x^2 ... x^n
MathObj PowersOfOneBase(int32_t n) {
    MathObj product = NewNaryObj('*', n);
    for (int32_t k = 0; k < n; ++k) {
        // The k + 1 starts the exponents at 1. For n = 10,000 they add up to 50,005,000, which
        // still fits in 32 bits.
        SetSubObj(product, k, NewPowerObj(X(), NewIntObj(k + 1)));
    }
    return product;
}

void SimplifyOfSize(benchmark::State& state, const std::function<MathObj(int32_t)>& make) {
    // Declared first, so the notebook exists before any expression is made and outlives the
    // disposal of the model.
    const bench::BenchNotebook notebook;
    const auto n = static_cast<int32_t>(state.range(0));
    MathObj model = make(n);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        // Copying and disposing both grow with n, so they are kept off the clock; otherwise they
        // would enter the fit.
        state.PauseTiming();
        MathObj obj = DupObj(model);
        state.ResumeTiming();
        // The result replaces the handle passed in, and it is the result that is disposed below.
        obj = SimpOne(obj);
        benchmark::DoNotOptimize(obj);
        state.PauseTiming();
        DisposeObj(obj);
        state.ResumeTiming();
    }
    // Complexity() fits the times against this value.
    state.SetComplexityN(n);
    DisposeObj(model);
}

void BM_SimplifyLikeTerms(benchmark::State& state) {
    SimplifyOfSize(state, LikeTerms);
}
void BM_SimplifyDistinctTerms(benchmark::State& state) {
    SimplifyOfSize(state, DistinctTerms);
}
void BM_SimplifyPowersOfOneBase(benchmark::State& state) {
    SimplifyOfSize(state, PowersOfOneBase);
}

// Equal keys against distinct ones at 10,000 terms, in one run: like terms and powers of one
// base are lists of identical objects, whose sort takes the closed-form permutation; each
// should stay within twice the time of distinct terms.
constexpr int32_t COMPARED_SIZE = 10'000;

double SecondsToSimplify(MathObj model) {
    MathObj obj = DupObj(model);
    const auto start = std::chrono::steady_clock::now();
    obj = SimpOne(obj);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(obj);
    // Disposed after the clock was read, so freeing is not counted.
    DisposeObj(obj);
    return spent.count();
}

void BM_SimplifyEqualKeysAgainstDistinct(benchmark::State& state) {
    const bench::BenchNotebook notebook;
    MathObj like = LikeTerms(COMPARED_SIZE);
    MathObj powers = PowersOfOneBase(COMPARED_SIZE);
    MathObj distinct = DistinctTerms(COMPARED_SIZE);
    double likeSeconds = 0;
    double powersSeconds = 0;
    double distinctSeconds = 0;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        // The shapes take turns within each iteration, so a slow spell of the machine tends to
        // fall on all three.
        likeSeconds += SecondsToSimplify(like);
        powersSeconds += SecondsToSimplify(powers);
        distinctSeconds += SecondsToSimplify(distinct);
    }
    const auto runs = static_cast<double>(state.iterations());
    constexpr double MS = 1000;
    state.counters["like_ms"] = MS * likeSeconds / runs;
    state.counters["powers_ms"] = MS * powersSeconds / runs;
    state.counters["distinct_ms"] = MS * distinctSeconds / runs;
    // Both sums cover the same number of runs, so the ratio needs no division by it.
    state.counters["like/distinct"] = likeSeconds / distinctSeconds;
    state.counters["powers/distinct"] = powersSeconds / distinctSeconds;
    DisposeObj(like);
    DisposeObj(powers);
    DisposeObj(distinct);
}

// The library's own time for this benchmark also includes the copies and disposals; the counters
// hold the simplifying alone.
BENCHMARK(BM_SimplifyEqualKeysAgainstDistinct)->Unit(benchmark::kMillisecond);

// Runs n = 10, 100, 1,000 and 10,000; Complexity() without an argument lets the library choose the
// best fitting curve.
BENCHMARK(BM_SimplifyLikeTerms)
    ->RangeMultiplier(STEP)
    ->Range(SMALLEST, LARGEST)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_SimplifyDistinctTerms)
    ->RangeMultiplier(STEP)
    ->Range(SMALLEST, LARGEST)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_SimplifyPowersOfOneBase)
    ->RangeMultiplier(STEP)
    ->Range(SMALLEST, LARGEST)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

} // namespace
} // namespace qv
