#pragma once

// Integration: the settings the rest of the engine reads, the evaluation of integral
// objects through the per-type rules and the built-in table of integrals, and the
// recognition of differential factors.

#include "math/forward.h"

namespace qv {

// The front notebook's arbitrary-constants option: indefinite integrals carry a constant of
// integration, so two of them are never taken as equal.
extern bool _arbitraryConstants;
// Set when the user declined to build the integral table: the next integral the rules
// leave unsolved stays so without asking again.
extern bool _intTableSkipOnce;
// Set by every unsolved integral made.
extern bool _integralUnsolved;

// The simplifier's rule for integrals: consumes the integral and answers its value, or the
// integral itself when it stays unsolved. A definite integral gives an evaluation bar.
// Throws 66225 when the variable of integration is a constant.
[[nodiscard]] MathObj EvaluateIntegral(MathObj integral);
// The antiderivative of f with respect to x; consumes both (x may be null: then it is taken
// from a trailing d x in f). Asks to build the integral table on the first integral the
// per-type rules leave unsolved.
[[nodiscard]] MathObj IntegrateWrt(MathObj x, MathObj f);
// The unsolved integral of f (consumed) over x (borrowed, may be null: no d x then).
[[nodiscard]] MathObj MakeUnsolvedIntegral(MathObj x, MathObj f);
// A two-factor product d y with y a variable of class below 5.
[[nodiscard]] bool IsDifferentialFactor(MathObj obj);
// The variable of the differential d x that ends a product in obj (integrals are not
// entered; children are searched from the last), or null. Borrowed.
[[nodiscard]] MathObj FindIntegrationVar(MathObj obj);
// The derivative of f (borrowed) with respect to x, simplified twice; null when it is 0.
[[nodiscard]] MathObj DerivativeWrt(MathObj f, MathObj x);
// Whether obj holds exp applied to something.
[[nodiscard]] bool HoldsExp(MathObj obj);
// obj (consumed) with every exp(u) written as e^u, e (borrowed) the e symbol to use: the
// spelling the integral table's rules use and the simplifier combines.
[[nodiscard]] MathObj WriteExpAsPowerOfE(MathObj obj, MathObj e);
// Forgets the integration state kept between commands (the declined build, the last
// integrand that cannot be integrated); the table itself stays.
void ResetIntegrationState() noexcept;

} // namespace qv
