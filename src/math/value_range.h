#pragma once

// What the knowledge tells about the values an expression can take, for rewrites that hold
// on part of the domain only: an inverse function cancelling its function, exponents of
// powers multiplying, roots of products splitting. Every answer errs towards "not known".
// Scalar variables and declared constants are taken as real; a variable's bounds come from
// the knowledge.

#include <limits>
#include <optional>

#include "math/forward.h"

namespace qv {

// The values lie between lo and hi; an open end is excluded.
struct ValueInterval {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    bool loOpen = true;
    bool hiOpen = true;
};

// Real for every value its variables may take: numbers, real constants, scalar variables,
// and sums, products, quotients, whole powers, absolute values and real functions of such.
[[nodiscard]] bool IsKnownReal(MathObj obj);
// Real and never below 0.
[[nodiscard]] bool IsKnownNonNegative(MathObj obj);
// Real with its values inside the interval the knowledge gives; null when not known real.
[[nodiscard]] std::optional<ValueInterval> KnownInterval(MathObj obj);
// Known real with every value inside [lo, hi] (an end excluded when it is open).
[[nodiscard]] bool IsKnownWithin(MathObj obj, const ValueInterval& range);
// Never 0 while var (a scalar variable) ranges over `range` and every other name over what the
// knowledge gives it: a denominator a + cos x on [0, pi/2] with a > 2 known.
[[nodiscard]] bool IsKnownNonZeroOver(MathObj obj, MathObj var, const ValueInterval& range);

} // namespace qv
