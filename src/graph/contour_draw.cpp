/*
 * Draws the level lines of a function of two variables. ComputeContour samples points and values
 * over the grid, chooses the levels from the range of values and stores a level code in each grid
 * point; MarchCell then reads those codes back, cell by cell, and draws the segments crossing the
 * cell. Places for level numbers are gathered on the way and drawn last, because each number
 * erases what is behind it. The scratch space is shared, so one drawing must finish before the
 * next begins.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "display/draw.h"
#include "framework/graph_port.h"
#include "graph/axis_draw.h"
#include "graph/contour_levels.h"
#include "graph/curve_draw.h"
#include "graph/element_draw.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "graph/plot_sampler.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "numeric/compiled_eval.h"
#include "numeric/evaluate.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr int32_t LABELS_SHOWN = 1;
constexpr int32_t CONTOUR_BYTE_BITS = 8;
constexpr uint8_t LOW_BYTE_MASK = 0xFF;

// Where the number of one level goes: the start of the first segment of that level in a cell that
// allows labels. Later segments leave it alone.
struct ContourLabelPlace {
    bool claimed = false;
    std::array<int32_t, 2> at{};
};

// The scratch space of one drawing, kept so that cells cost no allocation.
struct ContourScratch {
    std::vector<double> values;
    std::vector<ContourCrossing> crossings;
    std::vector<ContourSegment> segments;
    std::array<ContourLabelPlace, LABEL_LEVELS> labels{};
};
ContourScratch contourScratch;

// The level code lies in the point's data bytes, low byte first: 0x0123 is stored as 0x23, 0x01.
// SetCode must keep the same order.
uint16_t CodeOf(const PlotPoint& p) {
    return static_cast<uint16_t>(p.data[0] | (p.data[1] << CONTOUR_BYTE_BITS));
}

void SetCode(PlotPoint& p, uint16_t code) {
    p.data[0] = static_cast<uint8_t>(code & LOW_BYTE_MASK);
    p.data[1] = static_cast<uint8_t>(code >> CONTOUR_BYTE_BITS);
}

// Evaluates the grid's points and function, and the level code of every cell.
ContourLevels ComputeContour(MathObj contour, ObjHandle* grid) {
    MathObj point = Child(contour, 1);
    MathObj function = Child(contour, 4);
    MathObj fixed = nullptr;
    // A function written as an equation with a range on the right is sampled by its left side; the
    // range then sets the span of the levels.
    if (function != nullptr && ObjType(function) == OBJ_EQUAL &&
        ObjType(Child(function, 1)) == OBJ_RANGE) {
        fixed = Child(function, 1);
        function = Child(function, 0);
    }
    const CurveRange first = ReadCurveRange(Child(contour, 2));
    const CurveRange second = ReadCurveRange(Child(contour, 3));
    const std::array<MathObj, 2> vars{first.variable, second.variable};
    PlotSampler sampler(point, vars, _graphGeom.is3D ? 3 : 2);
    std::unique_ptr<CompiledExpr> values = CompiledExpr::ForSampling(function, vars, 1);
    const int32_t rows = PlotGridRows(grid);
    const int32_t columns = PlotGridColumns(grid);
    auto& kept = contourScratch.values;
    kept.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    // Start values that any finite sample replaces. When no sample is finite they stay infinite,
    // no levels are chosen and each cell gets NO_LEVEL.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int32_t i = 0; i < rows; ++i) {
        // Both ends are sampled: 5 rows over 0 to 10 give 0, 2.5, 5, 7.5 and 10. A single row
        // takes the start, which avoids dividing by zero.
        const double u =
            rows > 1 ? first.start + i * (first.end - first.start) / (rows - 1) : first.start;
        for (int32_t j = 0; j < columns; ++j) {
            const double v = columns > 1
                                 ? second.start + j * (second.end - second.start) / (columns - 1)
                                 : second.start;
            const std::array<double, 2> at{u, v};
            const int32_t cell = i * columns + j;
            PlotPoint p = GetGridPoint(grid, cell);
            sampler.evaluate(at, p);
            std::array<double, CompiledExpr::MAX_VARIABLES> in{u, v, 0};
            std::array<double, CompiledExpr::MAX_DIMENSION> out{};
            values->evaluate(in.data(), out.data());
            kept[static_cast<size_t>(cell)] = out[0];
            if (std::isfinite(out[0])) {
                low = std::min(low, out[0]);
                high = std::max(high, out[0]);
            }
            SetGridPoint(grid, cell, p);
        }
        xCheckAbort();
    }
    const int32_t spacing = ElemOptionsOf(contour)->popups[OPT_SPACING].value;
    // The written range replaces the sampled one, except with zero spacing, where the levels still
    // come from the samples.
    if (fixed != nullptr && spacing != CONTOUR_SPACING_ZERO) {
        low = CalcReal(Child(fixed, 0));
        high = CalcReal(Child(fixed, 1));
    }
    ContourLevels levels{};
    if (std::isfinite(low) && std::isfinite(high)) {
        levels = ChooseContourLevels(low, high, spacing);
    }
    SetPlotGridLevels(grid, levels.base, levels.step);
    for (int32_t cell = 0; cell < rows * columns; ++cell) {
        PlotPoint p = GetGridPoint(grid, cell);
        SetCode(p, std::isfinite(low) ? ContourLevelCode(kept[static_cast<size_t>(cell)], levels)
                                      : NO_LEVEL);
        SetGridPoint(grid, cell, p);
    }
    return levels;
}

// Clears placed when a corner with a level has no pixel position, and never sets it, so one flag
// serves all four corners. A corner without a level is not converted to pixels and does not reject
// the cell here.
ContourCorner Corner(ObjHandle* grid, int32_t cell, int32_t slot, bool& placed) {
    const PlotPoint p = GetGridPoint(grid, cell);
    ContourCorner c;
    c.code = CodeOf(p);
    if (c.code != NO_LEVEL && !PlotPointToPixel(p, c.at[0], c.at[1], slot)) {
        placed = false;
    }
    return c;
}

// Draws the segments of one cell; answers whether it claimed a label.
bool MarchCell(ObjHandle* grid, const std::array<int32_t, 4>& cells, bool label) {
    bool placed = true;
    std::array<ContourCorner, 4> corners{};
    for (size_t k = 0; k < corners.size(); ++k) {
        corners[k] = Corner(grid, cells[k], static_cast<int32_t>(k), placed);
    }
    if (!placed) {
        return false;
    }
    auto& segments = contourScratch.segments;
    segments.clear();
    MarchCellSegments(corners, contourScratch.crossings, segments);
    bool claimed = false;
    for (const ContourSegment& s : segments) {
        _curPort->moveTo(s.from[0], s.from[1]);
        _curPort->lineTo(s.to[0], s.to[1]);
        if (label && !claimed && s.level >= 0 && s.level < LABEL_LEVELS &&
            !contourScratch.labels[static_cast<size_t>(s.level)].claimed) {
            contourScratch.labels[static_cast<size_t>(s.level)] = ContourLabelPlace{true, s.from};
            claimed = true;
        }
    }
    return claimed;
}

} // namespace

void DrawContour(MathObj contour) {
    const ElemOptions* options = ElemOptionsOf(contour);
    if (options == nullptr || SubObjCount(contour) < 5) {
        return;
    }
    ObjHandle* grid = ElemBuffer(contour);
    // The places outlive a drawing, so those of the previous contour must go before any cell is
    // marched.
    contourScratch.labels.fill(ContourLabelPlace{});
    const ContourLevels levels = ComputeContour(contour, grid);
    const int32_t rows = PlotGridRows(grid);
    const int32_t columns = PlotGridColumns(grid);
    const oColor colour = ColourOf(options->colour);
    StartCurvePen(colour, options->popups[OPT_CONTOUR_STYLE].value);
    for (int32_t i = 0; i + 1 < rows; ++i) {
        for (int32_t j = 1; j < columns; ++j) {
            // The corners go round the cell, so neighbours in the list share an edge: with 5
            // columns, i 1 and j 2 give 6, 7, 12, 11.
            const std::array<int32_t, 4> cells{i * columns + j - 1, i * columns + j,
                                               (i + 1) * columns + j, (i + 1) * columns + j - 1};
            (void)MarchCell(grid, cells, ContourLabelAllowed(i, j, rows));
        }
    }
    _curPort->endLine();
    const int32_t spacing = options->popups[OPT_SPACING].value;
    if (spacing == CONTOUR_SPACING_ZERO || options->popups[OPT_LABELS].value != LABELS_SHOWN) {
        return;
    }
    const int32_t digits = ContourLabelDigits(levels);
    // The line pen has ended by now, so the numbers need the contour's colour set on the port; it
    // is reset after the last one.
    _curPort->setColors(&colour, nullptr);
    for (int32_t j = 0; j < LABEL_LEVELS; ++j) {
        const ContourLabelPlace& place = contourScratch.labels[static_cast<size_t>(j)];
        if (place.claimed) {
            DrawNumber(ContourLabelValue(j, levels), place.at[0], place.at[1], 0, 0, digits);
        }
    }
    _curPort->setColors(nullptr, nullptr);
}

} // namespace qv
