#pragma once

// When the laws of exponents hold. Powers of a negative base take the real branch for an
// exponent p/q with odd q and the complex principal value otherwise, so (x^2)^(1/2) is |x|,
// not x, and sqrt(x) sqrt(y) is not sqrt(x y) when both are negative. A law holds for every
// base the knowledge keeps from being negative; for constant exponents it is checked at one
// negative base, which answers for all of them (both sides scale alike with the base's size).

#include "math/forward.h"

namespace qv {

// (z^a)^b = z^(a b). A null exponent stands for 1.
[[nodiscard]] bool ExponentsMultiply(MathObj z, MathObj a, MathObj b);
// z^p z^q = z^(p + q).
[[nodiscard]] bool ExponentsAdd(MathObj z, MathObj p, MathObj q);
// u^g v^g = (u v)^g.
[[nodiscard]] bool BasesMultiply(MathObj u, MathObj v, MathObj g);
// (u / v)^g = u^g / v^g.
[[nodiscard]] bool BasesDivide(MathObj u, MathObj v, MathObj g);

} // namespace qv
