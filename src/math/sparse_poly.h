#pragma once

// Products of polynomials with integer coefficients in scalar variables, multiplied out on
// exponent vectors instead of expression trees. Expansion uses it for the common case of
// powers and products of such sums, where building every partial product as a tree and
// sorting it again would dominate the work.

#include "math/forward.h"

namespace qv {

// The multiplied-out sum of the factors of `product` (not consumed), its terms unsorted and
// not yet simplified; null when a factor is not such a polynomial or a coefficient or
// exponent leaves the supported range.
[[nodiscard]] MathObj MultiplyOutPolynomials(MathObj product);

} // namespace qv
