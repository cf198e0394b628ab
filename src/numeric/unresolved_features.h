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
// narrow centre or peak whose scale is within a few thousand spacings of doubles at it, or a
// point the readers took for a pole that the balls proved bounded (read: before the balls
// looked; checked: after), whose width no reading can tell. The variable is unbound afterwards.
[[nodiscard]] bool UnresolvedFeature(MathObj integrand, MathObj variable, const ShownPoints& read,
                                     const ShownPoints& checked, double lo, double hi);

} // namespace qv
