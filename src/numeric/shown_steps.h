#pragma once

// The jumps of floor, ceiling, round, mod, frac and sign where their argument's crossings can be
// solved, read from an integrand's expression.

#include "math/forward.h"
#include "numeric/shown_points.h"

namespace qv {

// Adds to shown what the expression shows of its kind over [lo, hi].
void ReadSteps(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown);

} // namespace qv
