#pragma once

// Walking the grid of a point set or vector field: the ranges (none, one, or the factors of
// a product or matrix) snapped to the grid step, the number of points of each fixed before
// the walk, and every grid point visited in order, the last range fastest, with the range
// variables bound to the point's values.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "math/forward.h"

namespace qv {

struct PointGridRanges {
    std::vector<MathObj> equations;
    std::vector<MathObj> variables;
    std::vector<int64_t> points;
    double step = 1;
    // Mean of |end - start| over the ranges; 1 without a range.
    double meanWidth = 1;
    int64_t total = 0;
};

// The ranges of a ranges slot, unsnapped widths measured (SetupPointRanges).
[[nodiscard]] PointGridRanges SetupPointRanges(MathObj ranges);
// Snaps every range to multiples of step and fixes the points (AllocPointGrid); 66171 when
// the grid would hold more than 10^7 points.
void AllocPointGrid(PointGridRanges& grid, double step);
// Visits every grid point (index, values of the range variables); 66171 naming a range
// whose number of points changed with the earlier ranges' values.
using PointGridVisit = std::function<void(int64_t index, std::span<const double> values)>;
void WalkPointGrid(const PointGridRanges& grid, const PointGridVisit& visit);

} // namespace qv
