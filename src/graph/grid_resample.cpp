#include "graph/grid_resample.h"

#include <cstddef>

namespace qv {

GridPlan TableResamplePlan(int32_t rows, int32_t columns, int32_t direction) {
    GridPlan plan;
    if (rows < 1 || columns < 1) {
        return plan;
    }
    const bool halving = direction < 0;
    plan.rows = halving ? rows / 2 + 1 : 2 * rows - 1;
    plan.columns = halving ? columns / 2 + 1 : 2 * columns - 1;
    plan.from.assign(static_cast<size_t>(plan.rows) * static_cast<size_t>(plan.columns), -1);
    // Halving keeps points only when the old grid lines fall on the new ones; then every
    // new point is an old one and nothing needs evaluating.
    const bool aligned = !halving || (rows % 2 == 1 && columns % 2 == 1);
    if (!aligned) {
        return plan;
    }
    for (int32_t i = 0; i < plan.rows; ++i) {
        for (int32_t j = 0; j < plan.columns; ++j) {
            int32_t oi = 0;
            int32_t oj = 0;
            if (halving) {
                oi = 2 * i;
                oj = 2 * j;
            } else if (i % 2 == 0 && j % 2 == 0) {
                oi = i / 2;
                oj = j / 2;
            } else {
                continue;
            }
            plan.from[static_cast<size_t>(i * plan.columns + j)] = oi * columns + oj;
        }
    }
    return plan;
}

} // namespace qv
