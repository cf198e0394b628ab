#pragma once

// Numeric values of definite integrals: adaptive three-point Gauss-Legendre quadrature
// whose panels reuse their known points, with infinite tails mapped by t = 1/x.

#include <cstdint>

#include "math/forward.h"
#include "math/numeric_values.h"

namespace qv {

// Integrand evaluations so far (tests read it to pin the work an integral takes).
extern int64_t _integrandEvaluations;
// One adaptive integration gives up (NaN) after this many integrand evaluations, unless its
// caller set a smaller budget (_integrandEvaluationBudget).
constexpr int64_t MAX_INTEGRAND_EVALUATIONS = DEFAULT_INTEGRAND_EVALUATIONS;

// Pushes the value of a definite integral (integrand f d x, lower, upper). Throws 66223
// without a differential and 66238 for an integral without limits.
void CalcIntegral(MathObj integral);

} // namespace qv
