#pragma once

// The corners of abs, min and max, read from an integrand's expression.

#include "math/forward.h"
#include "numeric/shown_points.h"

namespace qv {

// Adds to shown what the expression shows of its kind over [lo, hi].
void ReadKinks(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown);

} // namespace qv
