#pragma once

// Whether balls prove an expression 0 all through a finite range: a step (floor, round, ...) or
// a ramp (min, max) whose value is 0 on the whole range though no sample need say so. Where it
// is not proven, nothing is taken as 0.

#include "math/forward.h"

namespace qv {

// The expression (a factor of an integrand, without the differential) is 0 at every point of
// [lo, hi]: the range bisected until each piece's ball is exactly 0, within a bounded number of
// evaluations. An infinite end is taken as far as the doubles reach (what lies beyond is left to
// samples, as every tail is). False where the expression has no ball form.
[[nodiscard]] bool BallsProveZero(MathObj expression, MathObj variable, double lo, double hi);

} // namespace qv
