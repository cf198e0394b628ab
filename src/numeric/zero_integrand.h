#pragma once

// Whether an integrand is 0 as written: what the engine's own simplification makes of it,
// asking the user nothing.

#include "math/forward.h"

namespace qv {

// The integrand (borrowed) simplifies to 0: 0 x, sin x - sin x, 0/(x^2 + 0).
[[nodiscard]] bool ZeroAsWritten(MathObj integrand);

} // namespace qv
