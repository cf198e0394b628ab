#pragma once

// Powers and roots: the simplifier's entries for powers, square roots and n-th roots.
// Powers of constants are computed numerically and turned back into exact objects; powers
// of powers merge; rational exponents become a whole power times a root.

#include "math/forward.h"

namespace qv {

// Simplify table entries; each consumes obj and answers the result.
[[nodiscard]] MathObj SimpPower(MathObj obj);
[[nodiscard]] MathObj SimpSqrt(MathObj obj);
[[nodiscard]] MathObj SimpRoot(MathObj obj);
// base ^ exponent of two constants, evaluated and recognised; null (nothing consumed) when
// it cannot be, or when the result would itself be a power.
[[nodiscard]] MathObj PowerNumeric(MathObj base, MathObj exponent);
// 1, 0 and infinity as bases; null (nothing consumed) for other bases.
[[nodiscard]] MathObj PowerOfSpecialBase(MathObj base, MathObj exponent);

} // namespace qv
