#pragma once

// The centres of narrow features no peak reader reads: a function applied to a steep linear
// argument (sech((x - c)/w), tanh, 1/(1 + ((x - c)/w)^2) written through a function) changes
// within a few w of c, and e^(-(x - c)^2/w^2) inside a function (min, round) within a few w of
// c, where samples spaced wider than w step over it.

#include <vector>

#include "math/forward.h"

namespace qv {

struct NarrowCentre {
    double x = 0;
    // 1 / |slope| of the argument: the feature's scale.
    double width = 0;
};

// The centres of the integrand's applied functions whose argument is linear in the variable,
// and of its exponentials whose exponent is a quadratic with a top, each with a scale well
// below the centre's own size (at least 1); the variable is unbound afterwards.
[[nodiscard]] std::vector<NarrowCentre> ReadNarrowCentres(MathObj integrand, MathObj variable);

} // namespace qv
