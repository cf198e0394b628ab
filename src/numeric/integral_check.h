#pragma once

// Whether the panels' estimate of a definite integral stands: the library's rules for
// quadrature, asked before and after the panels, confirm it, refute it or stand in for it.

#include "numeric/forward.h"

namespace qv {

// Pushes the value the panels' and the library's estimates agree on over [lo, hi] (lo < hi, an
// end of which may be infinite), 0, or NaN for none.
void JudgeAndPush(IntegContext& ctx, double lo, double hi);

} // namespace qv
