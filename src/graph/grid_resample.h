#pragma once

// Changing the resolution of a data surface's grid: which old grid point each point of the
// halved or doubled grid takes over, so that resampling evaluates only the new points.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

struct GridPlan {
    int32_t rows = 0;
    int32_t columns = 0;
    // For each new point, row by row: the index of the old point it takes over, or -1.
    std::vector<int32_t> from;
};

// direction < 0 halves the grid (R/2 + 1 by C/2 + 1), else doubles it (2R - 1 by 2C - 1).
[[nodiscard]] GridPlan TableResamplePlan(int32_t rows, int32_t columns, int32_t direction);
// Halves (direction < 0) or doubles the grid of a data surface or contour: the points kept
// are taken over with their colour to be computed again, the others start reset.
void TableResample(MathObj elem, int32_t direction);

} // namespace qv
