// Integrals of rational functions whose denominators repeat their factors many times, worked
// out by the Expand command: the partial-fraction coefficients form systems of 10, 6 and 12
// unknowns. Each must take under 50 ms; the counters give the time per integral, its share
// of that budget, and whether the conclusion holds no integral any more (the cube of
// x^2 + 2x + 2 keeps its parts unsolved: the table has no rule for them).

#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "bench_notebook.h"
#include "dispatch/dispatch.h"
#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "math/declarations.h"
#include "math/manip_driver.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/selection.h"
#include "x11/alert.h"

namespace qv {
namespace {

constexpr double BUDGET_MS = 50;

MathObj X() {
    MathObj v = NewNameObj("x");
    BindNumberOrName(v);
    return v;
}

MathObj Int(int32_t n) {
    return NewIntObj(n);
}

// x^2 + b x + c
MathObj Quadratic(int32_t b, int32_t c) {
    MathObj sum = NewNaryObj(OBJ_SUM, 3);
    SetSubObj(sum, 0, NewPowerObj(X(), Int(2)));
    SetSubObj(sum, 1, NewProductObj(Int(b), X()));
    SetSubObj(sum, 2, Int(c));
    return sum;
}

// The integral of f d x.
MathObj IntegralOf(MathObj f) {
    MathObj body = NewNaryObj(OBJ_PRODUCT, 3);
    SetSubObj(body, 0, f);
    SetSubObj(body, 1, SpecialSymbolObj(DIFFERENTIAL_CODE));
    SetSubObj(body, 2, X());
    return NewUnaryObj(OBJ_INTEGRAL, body);
}

// x^3 / (1 + x)^10
MathObj CubeOverTenthPower() {
    return IntegralOf(
        NewQuotientObj(NewPowerObj(X(), Int(3)), NewPowerObj(NewSumObj(Int(1), X()), Int(10))));
}

// (x + 1) / (x^2 + 2 x + 2)^3
MathObj OverCubedQuadratic() {
    return IntegralOf(NewQuotientObj(NewSumObj(X(), Int(1)), NewPowerObj(Quadratic(2, 2), Int(3))));
}

// x / ((x + 1)^6 (x^2 + 1)^3)
MathObj OverTwoRepeatedFactors() {
    MathObj below = NewProductObj(NewPowerObj(NewSumObj(X(), Int(1)), Int(6)),
                                  NewPowerObj(NewSumObj(NewPowerObj(X(), Int(2)), Int(1)), Int(3)));
    return IntegralOf(NewQuotientObj(X(), below));
}

// Unsolved parts are reported; here nobody reads it.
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

bool HoldsIntegral(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) == OBJ_INTEGRAL) {
        return true;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (HoldsIntegral(GetSubObj(obj, i))) {
            return true;
        }
    }
    return false;
}

// The integral as a statement, selected whole and expanded by the command into its
// conclusion. The table is built first, as the first integral a user expands would build it.
void ExpandIntegral(benchmark::State& state, MathObj (*make)()) {
    const bench::BenchNotebook notebook;
    const NoAlerts alerts;
    const AutoSimplifyForced reSimplify;
    AllocManipBuffers();
    BuildIntTable();
    FillIntTableSubst();
    double totalMs = 0;
    int64_t runs = 0;
    bool solved = false;
    for (auto _ : state) {
        state.PauseTiming();
        MathObj row = NewStatementObj(make());
        AppendRow(row, notebook.root());
        UnselectAll();
        SelectObj(StatementExpr(row), SEL_WHOLE);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        DoCommand(CMD_EXPAND);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        ++runs;
        state.PauseTiming();
        // The conclusion follows the statement: its right side, without an integral when
        // every part was integrated.
        const int32_t next = IndexInParent(row) + 1;
        solved = next < SubObjCount(notebook.root()) &&
                 !HoldsIntegral(GetSubObj(StatementExpr(GetSubObj(notebook.root(), next)), 1));
        state.ResumeTiming();
    }
    const double ms = totalMs / static_cast<double>(runs);
    state.counters["ms_per_integral"] = ms;
    state.counters["share_of_50ms"] = ms / BUDGET_MS;
    state.counters["solved"] = solved ? 1 : 0;
    ClearMatchBindings();
    FreeIntTable();
}

void CubeOverTenthPowerOfXPlusOne(benchmark::State& state) {
    ExpandIntegral(state, CubeOverTenthPower);
}
BENCHMARK(CubeOverTenthPowerOfXPlusOne)->Unit(benchmark::kMillisecond)->Iterations(20);

void XPlusOneOverCubedQuadratic(benchmark::State& state) {
    ExpandIntegral(state, OverCubedQuadratic);
}
BENCHMARK(XPlusOneOverCubedQuadratic)->Unit(benchmark::kMillisecond)->Iterations(20);

void XOverSixthAndThirdPowers(benchmark::State& state) {
    ExpandIntegral(state, OverTwoRepeatedFactors);
}
BENCHMARK(XOverSixthAndThirdPowers)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace qv
