#pragma once

// The fastest oscillation of an integrand that a quadrature must follow: the largest k of its
// sin(kx), cos(kx) (and the other circular functions) and e^(ikx) factors whose argument is
// linear in the variable, read from the expression tree.

#include "math/forward.h"

namespace qv {

// The largest angular frequency k of the integrand's factors over [lo, hi] (an end may be
// infinite): 0 where no factor oscillates with an argument linear in the variable. The
// variable is bound while the arguments are tried and unbound afterwards.
[[nodiscard]] double FastestFrequency(MathObj integrand, MathObj variable, double lo, double hi);

// The same, a whole power of an oscillating factor counted at the frequency it reaches
// (sin(kx)^2 holds cos(2kx)): how fast the integrand itself turns, for what following it costs.
[[nodiscard]] double FastestFrequencyOfPowers(MathObj integrand, MathObj variable, double lo,
                                              double hi);

} // namespace qv
