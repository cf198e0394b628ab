#pragma once

// Poles, integrable singular points and removable points: zeros of a denominator or of the base of
// a negative power, and their order, read from an integrand's expression.

#include "math/forward.h"
#include "numeric/shown_points.h"

namespace qv {

// Adds to shown what the expression shows of its kind over [lo, hi].
void ReadPoles(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown);

} // namespace qv
