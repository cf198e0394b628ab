#pragma once

// Features of an integrand narrower than samples in doubles can resolve: between two
// neighbouring doubles a peak of width 1e-41 at x = 20 is all there is, so the methods over
// samples see either nothing or one value standing for a width they cannot know. Where such a
// feature lies within reach of the range and the balls could not certify the integral, a value
// from samples is a guess, whatever enclosure it lies in.

#include "math/forward.h"
#include "numeric/shown_points.h"

namespace qv {

// Whether the integrand shows a feature within reach of [lo, hi] that samples cannot resolve: a
// narrow centre or peak whose scale is within a few thousand spacings of doubles at it, or, at a
// point the readers took for a pole, a value among the neighbouring doubles far above those a
// few steps away on both sides (a Lorentzian of width 1e-68, which readings at set distances
// take for a removable point). The variable is unbound afterwards.
[[nodiscard]] bool UnresolvedFeature(MathObj integrand, MathObj variable, const ShownPoints& shown,
                                     double lo, double hi);

} // namespace qv
