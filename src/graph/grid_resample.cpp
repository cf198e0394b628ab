/*
 * Changes a plot grid's resolution in two steps: an index plan first says which old point lands in
 * each new cell, then the copy step fills a fresh grid from that plan and puts it in place of the
 * element's buffer. Cells the plan marks -1 are not written here.
 */
#include "graph/grid_resample.h"

#include <cstddef>

#include "notebook/graph_objects.h"
#include "x11/process_services.h"

namespace qv {

GridPlan TableResamplePlan(int32_t rows, int32_t columns, int32_t direction) {
    GridPlan plan;
    if (rows < 1 || columns < 1) {
        return plan;
    }
    const bool halving = direction < 0;
    // Halving 5 rows gives 3, taken from old rows 0, 2 and 4; doubling 3 rows gives 5, with the
    // old ones at 0, 2 and 4.
    plan.rows = halving ? rows / 2 + 1 : 2 * rows - 1;
    plan.columns = halving ? columns / 2 + 1 : 2 * columns - 1;
    plan.from.assign(static_cast<size_t>(plan.rows) * static_cast<size_t>(plan.columns), -1);
    // Halving keeps points only when the old grid lines fall on the new ones; then every
    // new point is an old one and nothing needs evaluating.
    const bool aligned = !halving || (rows % 2 == 1 && columns % 2 == 1);
    // With an even count the last new line has no old one: 4 rows halve to 3, and new row 2 would
    // need old row 4.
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

void TableResample(MathObj elem, int32_t direction) {
    ObjHandle* old = ElemBuffer(elem);
    if (old == nullptr) {
        return;
    }
    const GridPlan plan = TableResamplePlan(PlotGridRows(old), PlotGridColumns(old), direction);
    ObjHandle* grid = NewPlotGrid(plan.rows, plan.columns);
    for (int32_t row = 0; row < plan.rows; ++row) {
        for (int32_t column = 0; column < plan.columns; ++column) {
            const int32_t cell = row * plan.columns + column;
            const int32_t from = plan.from[static_cast<size_t>(cell)];
            if (from >= 0) {
                PlotPoint p = GetGridPoint(old, from);
                p.flags &= static_cast<uint8_t>(~POINT_COLOUR_COMPUTED);
                SetGridPoint(grid, cell, p);
            }
        }
        xCheckAbort();
    }
    // The replacement comes last because the loop still reads from the old buffer.
    ReplaceElemBuffer(elem, grid);
}

} // namespace qv
