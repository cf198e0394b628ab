#pragma once

// Newton's method as a built-in function: a root of an expression in its one unknown,
// from a start value, after a number of steps.

#include "math/forward.h"

namespace qv {

// Pushes the value of the call of Newton's method on the list (expression, start, steps).
// A call made while another runs gives 1. Throws 66216 when the expression has no unknown.
void CalcNewtonRoot(MathObj call);

} // namespace qv
