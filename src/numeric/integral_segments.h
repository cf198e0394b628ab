#pragma once

// A definite integral split at the points its expression shows (jumps, corners, the segments
// around a narrow peak): each segment by both of the independent methods, the values added.

#include <cstdint>

#include "numeric/forward.h"
#include "numeric/shown_points.h"

namespace qv {

enum class SegmentsOutcome {
    NOT_SPLIT, // no point splits the range: nothing pushed
    PUSHED,    // the value both methods agree on segment by segment, 0, or NaN for none
    // No value from the segments, whose points (singular, removable, corners) the methods over
    // the whole range also follow, and little spent: nothing pushed, the whole range may try.
    WHOLE_MAY_TRY,
};

// Where the points split [lo, hi] (lo < hi, an end may be infinite), judges the segments.
// spent: the evaluations the integral took before (the balls'), which its budget counts too.
[[nodiscard]] SegmentsOutcome PushInSegments(IntegContext& ctx, double lo, double hi,
                                             const ShownPoints& shown, int64_t spent);

} // namespace qv
