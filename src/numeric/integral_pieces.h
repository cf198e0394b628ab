#pragma once

// A definite integral split at the points its expression shows (jumps, corners, the pieces
// around a narrow peak): each piece by both of the independent methods, the values added.

#include "numeric/forward.h"
#include "numeric/shown_points.h"

namespace qv {

// Where the points split [lo, hi] (lo < hi, an end may be infinite), pushes the value both
// methods agree on piece by piece, 0, or NaN for none, and answers true; answers false (nothing
// pushed) where no point splits the range.
[[nodiscard]] bool PushInPieces(IntegContext& ctx, double lo, double hi, const ShownPoints& shown);

} // namespace qv
