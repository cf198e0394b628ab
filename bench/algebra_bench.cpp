// Expand, Collect, Factor and a chain of derivatives, each measured against GiNaC on the same
// input in one run: the counters give both times per iteration and their ratio (project time
// over GiNaC time).

#include <chrono>
#include <cstdint>
#include <ginac/ginac.h>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "math/collect.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/types.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// Coefficients run from 1 to 9 over and over. 10,000 terms make 1,111 full rounds of sum 45 and
// one last 1, so the like terms add up to 49,996 x y.
constexpr int32_t LIKE_TERMS = 10'000;
constexpr int32_t LIKE_COEFFICIENTS = 9;
constexpr int32_t FACTOR_POWER = 20;
constexpr int32_t DERIVATIVE_STEPS = 4;

// The notebook of the benchmarks with y and z declared too.
class AlgebraNotebook {
public:
    // The member notebook is built before this body runs, so its root exists and x is already
    // declared. Knowledge is rebuilt because the first build came before y and z. The flags below
    // are globals that this class does not reset, so they outlive the notebook.
    AlgebraNotebook() {
        DeclareVar("y", CLASS_VARIABLE, notebook.root());
        DeclareVar("z", CLASS_VARIABLE, notebook.root());
        RebuildKnowledge(notebook.root());
        _autoReSimplify = true;
        // The size question is answered "go ahead" once and for all.
        _bigExpandAnswer = 1;
        _cubicAnswer = 1;
        _quarticAnswer = 1;
    }

private:
    bench::BenchNotebook notebook;
};

// Binding looks the name up among the declarations, so an AlgebraNotebook has to exist first. Each
// call makes a new object, so one tree can hold the same name in several places.
MathObj Var(const char* name) {
    MathObj v = NewNameObj(name);
    BindNumberOrName(v);
    return v;
}

// (x + y + z + 1)^k
MathObj PowerOfSum(int32_t k) {
    // Expanding gives one term for each monomial of degree k or less in three names,
    // (k+1)(k+2)(k+3)/6 of them: 286 for k = 10, 1,771 for 20 and 5,456 for 30.
    MathObj sum = NewNaryObj(OBJ_SUM, 4);
    SetSubObj(sum, 0, Var("x"));
    SetSubObj(sum, 1, Var("y"));
    SetSubObj(sum, 2, Var("z"));
    SetSubObj(sum, 3, NewOneObj());
    return NewPowerObj(sum, NewIntObj(k));
}

// c_1 x y + c_2 x y + ... with small varying coefficients.
MathObj LikeTerms() {
    MathObj sum = NewNaryObj(OBJ_SUM, LIKE_TERMS);
    for (int32_t i = 0; i < LIKE_TERMS; ++i) {
        SetSubObj(sum, i, NewProduct3Obj(NewIntObj(i % LIKE_COEFFICIENTS + 1), Var("x"), Var("y")));
    }
    return sum;
}

// Runs both sides once per iteration and reports their times.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, Ours&& ours, Theirs&& theirs) {
    // The two sides run back to back in each iteration, so a drift in machine speed tends to touch
    // both. Their results are locals of the callables and die before the next clock reading, so
    // freeing them counts in the time.
    double oursSeconds = 0;
    double theirsSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        theirs();
        const auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["quorvane_s"] =
        benchmark::Counter(oursSeconds, benchmark::Counter::kAvgIterations);
    state.counters["ginac_s"] =
        benchmark::Counter(theirsSeconds, benchmark::Counter::kAvgIterations);
    // Both totals cover the same iterations, so their quotient needs no averaging: 0.2 s against
    // 0.4 s gives 0.5, and below 1 the project is faster. A zero GiNaC total gives 0 instead of a
    // division by zero.
    state.counters["ratio"] = theirsSeconds > 0 ? oursSeconds / theirsSeconds : 0;
}

void BM_ExpandPowerOfSum(benchmark::State& state) {
    // Declared first so that it is destroyed last, after the trees built from its names.
    const AlgebraNotebook notebook;
    const auto k = static_cast<int32_t>(state.range(0));
    const OwnedObj model(PowerOfSum(k));
    const GiNaC::symbol x("x");
    const GiNaC::symbol y("y");
    const GiNaC::symbol z("z");
    const GiNaC::ex theirsModel = GiNaC::pow(x + y + z + 1, k);
    int32_t terms = 0;
    size_t theirTerms = 0;
    Compare(
        state,
        [&] {
            // ExpandOne gets a copy to work on, so the model stays the same for every iteration;
            // the copying counts in the project's time.
            const OwnedObj result(ExpandOne(DupObj(model.get())));
            terms = ObjType(result.get()) == OBJ_SUM ? SubObjCount(result.get()) : 1;
            benchmark::DoNotOptimize(result.get());
        },
        [&] {
            const GiNaC::ex result = theirsModel.expand();
            theirTerms = result.nops();
            benchmark::DoNotOptimize(result);
        });
    state.counters["terms"] = terms;
    state.counters["ginac_terms"] = static_cast<double>(theirTerms);
}
BENCHMARK(BM_ExpandPowerOfSum)
    ->Arg(10)
    ->Arg(20)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CollectLikeTerms(benchmark::State& state) {
    const AlgebraNotebook notebook;
    const OwnedObj model(LikeTerms());
    // The collect call below must get the same symbol object the parts were built from, as GiNaC
    // tells symbols apart by identity and not by name.
    const GiNaC::symbol x("x");
    const GiNaC::symbol y("y");
    GiNaC::exvector parts;
    parts.reserve(LIKE_TERMS);
    for (int32_t i = 0; i < LIKE_TERMS; ++i) {
        parts.push_back((i % LIKE_COEFFICIENTS + 1) * x * y);
    }
    std::string ours;
    Compare(
        state,
        [&] {
            const OwnedObj result(CollectObj(DupObj(model.get())));
            benchmark::DoNotOptimize(result.get());
        },
        [&] {
            // GiNaC gathers like terms as the sum is built; collect then orders by x.
            const GiNaC::ex result = GiNaC::add(parts).collect(x);
            benchmark::DoNotOptimize(result);
        });
}
BENCHMARK(BM_CollectLikeTerms)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FactorExpandedPower(benchmark::State& state) {
    const AlgebraNotebook notebook;
    MathObj power = NewPowerObj(NewSumObj(Var("x"), NewOneObj()), NewIntObj(FACTOR_POWER));
    // Expanded to its 21 terms outside the timed part, so only the factoring is measured.
    const OwnedObj model(ExpandOne(power));
    const GiNaC::symbol x("x");
    const GiNaC::ex theirsModel = GiNaC::pow(x + 1, FACTOR_POWER).expand();
    int32_t factors = 0;
    Compare(
        state,
        [&] {
            const OwnedObj result(FactorObj(DupObj(model.get())));
            // A single power such as (x + 1)^20 counts as one factor. Any other answer counts its
            // top-level parts, so a sum left unfactored would show its number of terms.
            factors = ObjType(result.get()) == OBJ_POWER ? 1 : SubObjCount(result.get());
            benchmark::DoNotOptimize(result.get());
        },
        [&] {
            const GiNaC::ex result = GiNaC::factor(theirsModel);
            benchmark::DoNotOptimize(result);
        });
    state.counters["factors"] = factors;
}
BENCHMARK(BM_FactorExpandedPower)->Unit(benchmark::kMillisecond)->Iterations(3);

// x^3 sin(x) e^x
MathObj ProductOfThree() {
    return NewProduct3Obj(NewPowerObj(Var("x"), NewThreeObj()),
                          NewFunctionCallObj(SIN_CODE, Var("x")),
                          NewFunctionCallObj(EXP_CODE, Var("x")));
}

// The fourth derivative of a product, simplified after every step, against GiNaC's diff
// followed by normal at every step.
void BM_DerivativeChain(benchmark::State& state) {
    const AlgebraNotebook notebook;
    const OwnedObj model(Simplify(ProductOfThree()));
    const GiNaC::symbol x("x");
    const GiNaC::ex theirsModel = GiNaC::pow(x, 3) * GiNaC::sin(x) * GiNaC::exp(x);
    int32_t terms = 0;
    Compare(
        state,
        [&] {
            MathObj f = DupObj(model.get());
            for (int32_t k = 0; k < DERIVATIVE_STEPS; ++k) {
                // The request is the operator d/dx times f. It takes in the f of the step before,
                // and f is then pointed at the simplified answer, so only the last one is left for
                // OwnedObj to free.
                MathObj request = NewProductObj(NewDerivOpObj(Var("x"), DERIV_KIND_D_OVER_DX), f);
                f = Simplify(DerivativeObj(request));
            }
            const OwnedObj result(f);
            terms = ObjType(f) == OBJ_SUM ? SubObjCount(f) : 1;
            benchmark::DoNotOptimize(result.get());
        },
        [&] {
            GiNaC::ex f = theirsModel;
            for (int32_t k = 0; k < DERIVATIVE_STEPS; ++k) {
                f = f.diff(x).normal();
            }
            benchmark::DoNotOptimize(f);
        });
    state.counters["terms"] = terms;
}
BENCHMARK(BM_DerivativeChain)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace qv
