/*
 * Computes a surface's grid of points and colours and paints it cell by cell. One walk goes row by
 * row, stores each finished point back into the element's buffer and, when drawing, paints the
 * cell that ends there, so the other three corners are ready by then. Cells whose corners are
 * already turned and projected come in by a second entry. Both entries give each corner its facet
 * slot before the shared painter runs, since that may shade the facet.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "graph/curve_draw.h"
#include "graph/element_draw.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "graph/plot_sampler.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr double GRID_NUDGE = 0.0001;
constexpr int32_t MESH_ON = 2;
constexpr int32_t OPTICAL_LIT = 4;
constexpr int32_t OPTICAL_OPAQUE = 3;
constexpr int32_t OPTICAL_TRANSLUCENT = 2;
constexpr int32_t FILL_COMPLEX = 0;
constexpr int32_t FILL_CONVEX = 3;
constexpr int32_t FILL_NON_CONVEX = 2;
constexpr oColor BLACK{0, 0, 0, 0xFF};
constexpr oColor WHITE{0xFF, 0xFF, 0xFF, 0xFF};

// Unbinds its variable when the scope ends, by an exception too. The error is caught here because
// one leaving a destructor would end the process.
struct Binding {
    MathObj var;
    ~Binding() {
        try {
            UnbindVar(var);
        } catch (const QvError&) {
            // Never bound.
        }
    }
};

} // namespace

namespace {

// Corners arrive in order around the cell, as a polygon needs them; the slots swap the last two,
// so slot 2 gets the corner one row back and slot 3 the diagonal one.
constexpr std::array<int32_t, 4> FACET_SLOTS{0, 1, 3, 2};

void PaintCell(const std::array<oPoint, 4>& at, const PlotPoint& own, bool mesh, int32_t optical) {
    Rgb rgb{own.data[0], own.data[1], own.data[2]};
    // The colour was copied out of the point, so shading leaves the stored one unchanged.
    if (optical >= OPTICAL_LIT) {
        ShadeFacet(rgb, optical);
    }
    const int32_t shape = optical >= OPTICAL_OPAQUE        ? FILL_COMPLEX
                          : optical == OPTICAL_TRANSLUCENT ? FILL_CONVEX
                                                           : FILL_NON_CONVEX;
    const oColor fill{rgb[0], rgb[1], rgb[2], 0xFF};
    _curPort->setColors(&BLACK, &WHITE);
    const bool coloured = (own.flags & POINT_NO_COLOUR) == 0;
    // A point without colour passes no fill but keeps its mesh line, at least 1 wide even if the
    // metric is 0.
    _curPort->paintPolygon(at, coloured ? &fill : nullptr, TransferMode::TM_COPY,
                           mesh ? std::max(_dispMetrics[M_MARK_PEN], 1) : 0, shape);
}

} // namespace

void DrawDataCell(const std::array<PlotPoint, 4>& corners, bool mesh, int32_t optical) {
    std::array<oPoint, 4> at{};
    for (size_t k = 0; k < corners.size(); ++k) {
        int32_t x = 0;
        int32_t y = 0;
        // One corner that can't be placed drops the whole cell.
        if (!PlotPointToPixel(corners[k], x, y, FACET_SLOTS[k])) {
            return;
        }
        at[k] = oPoint{x, y};
    }
    PaintCell(at, corners[0], mesh, optical);
}

void DrawTurnedCell(const PlotPoint& own, const std::array<const TurnedPoint*, 4>& corners,
                    bool mesh, int32_t optical) {
    std::array<oPoint, 4> at{};
    for (size_t k = 0; k < corners.size(); ++k) {
        const TurnedPoint& p = *corners[k];
        if (!p.shown) {
            return;
        }
        SetFacetPoint(FACET_SLOTS[k], p);
        at[k] = oPoint{p.px, p.py};
    }
    PaintCell(at, own, mesh, optical);
}

namespace {

// Computes the grid's points where they are not computed yet, drawing each cell as its last
// corner is reached when `draw` is set.
void WalkDataSurface(MathObj surface, bool draw) {
    const ElemOptions* options = ElemOptionsOf(surface);
    // Children 1 to 4 are read below, hence at least five.
    if (options == nullptr || SubObjCount(surface) < 5) {
        return;
    }
    ObjHandle* grid = ElemBuffer(surface);
    MathObj point = Child(surface, 1);
    MathObj value = Child(surface, 4);
    bool ranged = false;
    double low = 0;
    double high = 0;
    // A value of the form "expression = low..high" carries its own colour range; only the left
    // side is then evaluated.
    if (value != nullptr && ObjType(value) == OBJ_EQUAL && ObjType(Child(value, 1)) == OBJ_RANGE) {
        low = CalcReal(Child(Child(value, 1), 0));
        high = CalcReal(Child(Child(value, 1), 1));
        ranged = true;
        value = Child(value, 0);
    }
    const CurveRange first = ReadCurveRange(Child(surface, 2));
    const CurveRange second = ReadCurveRange(Child(surface, 3));
    const std::array<MathObj, 2> vars{first.variable, second.variable};
    PlotSampler sampler(point, vars, _graphGeom.is3D ? 3 : 2);
    const int32_t rows = PlotGridRows(grid);
    const int32_t columns = PlotGridColumns(grid);
    // A single row or column has no step, and dividing by zero is avoided.
    const double du = rows > 1 ? (first.end - first.start) / (rows - 1) : 0;
    const double dv = columns > 1 ? (second.end - second.start) / (columns - 1) : 0;
    const bool mesh = options->popups[OPT_MESH].value == MESH_ON;
    const int32_t optical = options->popups[OPT_OPTICAL].value;
    for (int32_t i = 0; i < rows; ++i) {
        // For a range 0 to 1 in 3 rows, du is 0.5 and u takes 0.00005, 0.50005 and 1.00005, the
        // last just past the end.
        const double u = first.start + (i + GRID_NUDGE) * du;
        for (int32_t j = 0; j < columns; ++j) {
            const double v = second.start + (j + GRID_NUDGE) * dv;
            const int32_t cell = i * columns + j;
            PlotPoint p = GetGridPoint(grid, cell);
            if ((p.flags & POINT_COLOUR_COMPUTED) == 0) {
                // The colour of the quadrilateral that ends here, from its centre.
                BindVarReal(first.variable, u - du / 2);
                const Binding b1{first.variable};
                BindVarReal(second.variable, v - dv / 2);
                const Binding b2{second.variable};
                SurfacePointColor(surface, value, p, ranged, low, high);
                p.flags |= POINT_COLOUR_COMPUTED;
            }
            const std::array<double, 2> at{u, v};
            sampler.evaluate(at, p);
            // Colour and flag reach the grid only here, so an error before this leaves the stored
            // point as it was.
            SetGridPoint(grid, cell, p);
            if (draw && i > 0 && j > 0) {
                // With 4 columns, cell 6 (row 1, column 2) is drawn from points 6, 5, 1 and 2.
                DrawDataCell({p, GetGridPoint(grid, cell - 1),
                              GetGridPoint(grid, cell - columns - 1),
                              GetGridPoint(grid, cell - columns)},
                             mesh, optical);
            }
        }
        xCheckAbort();
    }
}

} // namespace

void DrawDataSurface2D(MathObj surface) {
    WalkDataSurface(surface, true);
    // The painter leaves its black and white set on the port.
    _curPort->setColors(nullptr, nullptr);
}

void ComputeDataSurface(MathObj surface) {
    WalkDataSurface(surface, false);
}

} // namespace qv
