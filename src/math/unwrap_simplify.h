#pragma once

// Unwrapping that also tidies: what UnwrapTrivial strips, plus a sum of several terms
// simplified and a square root whose argument is unwrapped in turn.

#include "math/forward.h"

namespace qv {

// Takes ownership of obj. An empty sum gives 0, a sum of two or more terms gives its
// simplification (x + x -> 2 x), a square root keeps its sign around the unwrapped argument
// (sqrt((y)) -> sqrt y); everything else as UnwrapTrivial.
[[nodiscard]] MathObj UnwrapAndSimplify(MathObj obj);

} // namespace qv
