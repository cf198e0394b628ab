#pragma once

// The bound symbols of graphs (left, right, bottom, top, east, west, south, north, radius)
// as values: the ends of the ranges of the graph enclosing the current theory.

#include <cstdint>

#include "math/forward.h"

namespace qv {

constexpr int32_t FIRST_GRAPH_BOUND_CODE = 64;
constexpr int32_t LAST_GRAPH_BOUND_CODE = 72;

// The value of bound `code` (64 to 72): the first graph found from the current theory
// outwards gives it, each range end evaluated by `valueOf`; NaN without one, for a bound its
// kind lacks, or for a range end that needs bounds of its own more than a few levels deep.
[[nodiscard]] double GraphBoundValue(int32_t code, double (*valueOf)(MathObj));

} // namespace qv
