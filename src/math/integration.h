#pragma once

// Integration: the settings the rest of the engine reads, the evaluation of integral
// objects, and the recognition of differential factors.

#include "math/forward.h"

namespace qv {

// The front notebook's arbitrary-constants option: indefinite integrals carry a constant of
// integration, so two of them are never taken as equal.
extern bool _arbitraryConstants;

// The simplifier's rule for integrals: consumes the integral and answers its value, or the
// integral itself when it stays unsolved.
[[nodiscard]] MathObj EvaluateIntegral(MathObj integral);
// A two-factor product d y with y a variable of class below 5.
[[nodiscard]] bool IsDifferentialFactor(MathObj obj);
// The variable of the differential d x that ends a product in obj (integrals are not
// entered; children are searched from the last), or null. Borrowed.
[[nodiscard]] MathObj FindIntegrationVar(MathObj obj);

} // namespace qv
