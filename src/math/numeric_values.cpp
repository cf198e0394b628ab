/*
 * Forwards the engine's numeric requests to the NumericValues the seam supplies, keeping no
 * results itself.
 */
#include "math/numeric_values.h"

namespace qv {

// A plain global: a lowered value left unrestored makes later integrations give up early.
int64_t _integrandEvaluationBudget = DEFAULT_INTEGRAND_EVALUATIONS;

MathObj TryNumericObj(MathObj obj, NumericForm form, NumericStep step) {
    return seam<NumericValues>().tryObj(obj, form, step);
}

MathObj TryNumericPower(MathObj base, MathObj exponent, NumericForm form) {
    return seam<NumericValues>().tryPower(base, exponent, form);
}

std::optional<NumericScalar> TryNumericScalar(MathObj obj) {
    return seam<NumericValues>().tryScalar(obj);
}

std::optional<NumericScalar> TryCalculatedScalar(MathObj obj) {
    return seam<NumericValues>().tryCalculated(obj);
}

// Unlike the Try calls, this lets evaluation errors reach the caller.
bool NumericConditionHolds(MathObj condition) {
    return seam<NumericValues>().conditionHolds(condition);
}

} // namespace qv
