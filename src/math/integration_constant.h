#pragma once

// The constants of integration in an antiderivative whose bar is taken. A constant added to
// an antiderivative, or to a part of it that a factor free of the variable multiplies, adds
// the same amount at both ends of a bar: the bar is that of the antiderivative without it.
// Taken at each end apart (an end's limit at infinity) the two copies would stay in the
// answer, to cancel only by value.

#include "math/forward.h"

namespace qv {

// Whether obj (borrowed) is a constant of integration: a name with the stem the notebook
// gives generated real constants, subscripted by a whole number, that does not vary with var.
[[nodiscard]] bool IsIntegrationConstant(MathObj obj, MathObj var);

// expr (borrowed) with each constant of integration in it put to 0 where it is only added,
// times factors free of var and of it (expr = G + k c with k free of var), simplified; a new
// object, or null when expr holds no such constant. expr's bar in var between any two limits
// is that of what this gives.
[[nodiscard]] MathObj WithoutAddedConstants(MathObj expr, MathObj var);

} // namespace qv
