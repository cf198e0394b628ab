// The evaluator's values as the engine reaches them.

#include "math/numeric_values.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "numeric/evaluate.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

class Evaluator final : public NumericValues {
public:
    MathObj tryObj(MathObj obj, NumericForm form, NumericStep step) override {
        return EvalNumericObj(obj, form, step);
    }
    MathObj tryPower(MathObj base, MathObj exponent, NumericForm form) override {
        return EvalNumericPower(base, exponent, form);
    }
    std::optional<NumericScalar> tryScalar(MathObj obj) override { return EvalNumericScalar(obj); }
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
    bool tableInForce(MathObj table) override { return TableFields(table).working; }
    void setTableInForce(MathObj table, bool on) override { TableFields(table).working = on; }
};

} // namespace

NumericValues& SeamDefault<NumericValues>::instance() {
    static Evaluator evaluator;
    return evaluator;
}

} // namespace qv
