#pragma once

// The centres and widths of narrow peaks: e^(p(x)) with p at its maximum, 1/((x - c)^2 + e^2), read
// from an integrand's expression.

#include "math/forward.h"
#include "numeric/shown_points.h"

namespace qv {

// Adds to shown what the expression shows of its kind over [lo, hi].
void ReadPeaks(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown);

} // namespace qv
