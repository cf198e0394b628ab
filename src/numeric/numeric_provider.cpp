// The evaluator's values as the engine reaches them.

#include "base/abort_poll.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "numeric/evaluate.h"
#include "numeric/range.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

// Releases the range and unbinds the variable, whatever happens.
struct RangeGuard {
    RangeGuard() = default;
    ~RangeGuard() { RangeFree(range); }
    RangeGuard(const RangeGuard&) = delete;
    RangeGuard& operator=(const RangeGuard&) = delete;
    RangeGuard(RangeGuard&&) = delete;
    RangeGuard& operator=(RangeGuard&&) = delete;
    Range range;
};

// The range has already bound its variable to the current value when visit runs, because setup
// binds the first value and advance() each later one. The object handed over belongs to this loop
// and is freed after the call, so a visitor that keeps it must copy it. An empty range makes no
// call at all.
void VisitValues(Range& range, const RangeVisit& visit) {
    for (bool valid = !RangeIsInvalid(range); valid; valid = range.advance()) {
        xCheckAbort();
        // A list element is handed over as a copy of its expression, not as the number the
        // variable is bound to; a stepped range hands over its current real.
        OwnedObj value(range.list != nullptr && range.index < SubObjCount(range.list)
                           ? DupObj(GetSubObj(range.list, range.index))
                           : NewRealObj(range.current));
        visit(range.variable, value.get());
    }
}

class CalcValues final : public NumericValues {
public:
    MathObj tryObj(MathObj obj, NumericForm form, NumericStep step) override {
        return EvalNumericObj(obj, form, step);
    }
    MathObj tryPower(MathObj base, MathObj exponent, NumericForm form) override {
        return EvalNumericPower(base, exponent, form);
    }
    std::optional<NumericScalar> tryScalar(MathObj obj) override { return EvalNumericScalar(obj); }
    std::optional<NumericScalar> tryCalculated(MathObj obj) override {
        return EvalNumericScalar(obj, /*useDefinitions=*/true);
    }
    bool conditionHolds(MathObj condition) override { return EvalConditionHolds(condition); }
    int32_t integer(MathObj obj) override { return CalcInt(obj); }
    std::pair<int32_t, int32_t> integerRange(MathObj start, MathObj end) override {
        BeginCalc(true);
        const int32_t from = CalcInt(start);
        const int32_t to = CalcInt(end);
        EndCalc();
        return {from, to};
    }
    NumericScalar complex(MathObj obj) override {
        const ComplexValue z = CalcComplex(obj);
        return NumericScalar{z.re, z.im, true};
    }
    MathObj toObj(MathObj obj) override { return CalcToObj(obj); }
    bool checkDefinition(MathObj obj, char slot) override { return CalcCheckDefinition(obj, slot); }
    void visitBoundedIntegers(MathObj variable, int32_t from, int32_t to,
                              const RangeVisit& visit) override {
        // The guard exists before the range is filled, so the variable is unbound even when a
        // visit throws halfway.
        RangeGuard guard;
        guard.range.evalBounds(variable, from, to);
        VisitValues(guard.range, visit);
    }
    void visitRange(MathObj rangeExpr, const RangeVisit& visit) override {
        RangeGuard guard;
        // The steps of 1 count from the start as given, without rounding: 0.5 to 3 visits 0.5, 1.5
        // and 2.5, unless declared bounds of the variable move the ends.
        guard.range.initFromExpr(rangeExpr, 1, RANGE_STEP);
        VisitValues(guard.range, visit);
    }
    bool tableInForce(MathObj table) override { return TableFields(table).working; }
    void setTableInForce(MathObj table, bool on) override { TableFields(table).working = on; }
};

} // namespace

// Built on the first call and shared by every caller afterwards; CalcValues has no fields, so
// nothing carries over in it between calls.
NumericValues& SeamDefault<NumericValues>::instance() {
    static CalcValues evaluator;
    return evaluator;
}

} // namespace qv
