#include "numeric/trial_value.h"

#include "numeric/calc.h"

namespace qv {

std::optional<ComplexValue> TrialValue(MathObj expr, MathObj variable, double x) {
    return GuardedTrial([&]() -> std::optional<ComplexValue> {
        BindVarReal(variable, x);
        Calc(expr);
        return PopComplex();
    });
}

} // namespace qv
