#pragma once

// The points of a range where an integrand is hard to follow, read from its expression before
// any sample is taken: sampling alone misses a peak narrower than its spacing, a jump between
// two samples, or a pole both rules step over symmetrically.

#include <vector>

#include "math/forward.h"

namespace qv {

enum class ShownKind {
    NON_INTEGRABLE, // |x - c| |f(x)| does not tend to 0: the integral diverges
    SINGULAR,       // f unbounded near c, yet integrable (1/sqrt(x), ln|x - c|)
    REMOVABLE,      // f has no value at c but a finite limit (x/x, sin(x)/x)
    JUMP,           // a step of floor, ceiling, round, mod, frac or sign
    KINK,           // a corner of abs, min or max
    PEAK,           // the centre of a narrow peak; width holds its half-width
};

struct ShownPoint {
    double x = 0;
    ShownKind kind = ShownKind::KINK;
    // For a peak: how far from x its factor stays above 1e-17 of its top.
    double width = 0;
};

// What the expression shows over [lo, hi] (an end may be infinite).
struct ShownPoints {
    // Sorted by x, each inside the range or at a finite end, no two at one x.
    std::vector<ShownPoint> points;
    // A non-integrable point inside the range or at a finite end.
    bool diverges = false;
    // Jumps that could not be counted or bounded (more pieces than a rule may take): no value.
    bool unbounded = false;
    // A factor of the integrand is a step whose value is 0 throughout the range
    // (floor(x/10) over [0, 5]): the integral is 0 though no sample need say so.
    bool zeroByStep = false;
};

// Every kind of point the readers find; an expression a reader cannot follow adds nothing of
// its kind. The variable is unbound afterwards.
[[nodiscard]] ShownPoints ReadShownPoints(MathObj integrand, MathObj variable, double lo,
                                          double hi);

} // namespace qv
