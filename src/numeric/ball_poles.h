#pragma once

// What balls prove of a point where an integrand may have no value: a pole of order 1 or more
// (so the integral has no value, whatever the readings near it look like), or an integrand
// bounded all around it (so the point is no pole).

#include "numeric/ball_program.h"

namespace qv {

// Whether the integrand has a pole of order 1 or more at a point of [lo, hi] within a small
// neighbourhood of c: a term g / h^p (p >= 1, g bounded away from 0, h real with one simple
// zero there, proven by the sign of h on either side and a slope of h bounded away from 0) beside
// terms bounded there. The order is that of the expression, never read from values at set
// distances. Not guarded: the caller guards against the library's aborts.
[[nodiscard]] bool ProvenPole(const BallProgram& program, double c, double lo, double hi);

// Whether the integrand's ball over a small neighbourhood of c is finite: no pole is there.
[[nodiscard]] bool BoundedAround(const BallProgram& program, double c);

} // namespace qv
