/*
 * Turns a graph's stored settings into the numbers its drawing uses, and finds the graph a command
 * acts on. SetGraphGeometry places the frame and plot area in _graphGeom from the current display
 * metrics. SetGraphScales calls it first, then adds the axis scales and, for a 3-D graph, the
 * rotation, perspective and zoom. GetRangeEnds widens a range that is too narrow and marks it in
 * _graphGeom, and SetGraphScales raises the error once everything is filled in. The search
 * functions are separate from this: they walk the selection and the notebook's tree.
 */
#include "graph/graph_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/error_codes.h"
#include "display/disp_metrics.h"
#include "math/current_notebook.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/calc.h"

namespace qv {

// Holds one graph at a time. It matches only the last graph set and the display metrics current
// then, so a change of either needs a new call.
GraphGeometry _graphGeom;

namespace {

// Stored frame coordinates and margins are sixteenths of M_SCALE: a stored 160 at scale 12 gives
// 120 device units.
constexpr int32_t GEOMETRY_SIXTEENTHS = 16;
constexpr int32_t CROPPINGS = 7;
// One row per cropping setting from 1 to 7, each in the order top, left, bottom, right, as
// SetGraphGeometry reads them.
constexpr std::array<std::array<int32_t, 4>, CROPPINGS> MARGINS = {{{3, 13, 9, 7},
                                                                    {7, 27, 16, 13},
                                                                    {10, 40, 25, 20},
                                                                    {24, 54, 37, 40},
                                                                    {36, 66, 50, 60},
                                                                    {50, 80, 65, 80},
                                                                    {180, 180, 255, 255}}};
// Indexed by the perspective setting less one. The last entry, 0, leaves the zoom uncorrected, as
// does a setting outside the table.
constexpr std::array<int32_t, CROPPINGS> PERSPECTIVES = {2, 4, 8, 16, 32, 64, 0};
constexpr std::array<int32_t, CROPPINGS> ZOOMS = {25, 20, 16, 13, 10, 8, 6};
constexpr double FIXED_ONE = 4096.0;
// The largest size that fits 16 bits with 12 fraction bits: 7.99975 * 4096 rounds to 32767. Valid
// values reach down only to -32767, so FIXED_NONE cannot be mistaken for one.
constexpr double FIXED_LIMIT = 7.99975;
constexpr int16_t FIXED_NONE = -32768;
constexpr int32_t PERSPECTIVE_OFFSET = 4;
constexpr int32_t PERSPECTIVE_DIVISOR = 20;
constexpr double TRUE_ASPECT_WIDTHS = 3.0;

// Settings outside the table take its nearest end: 0 gives index 0 and 9 gives index 6.
int32_t TableIndex(int32_t value) {
    return std::clamp(value, 1, CROPPINGS) - 1;
}

// Rounds to the nearest 1/4096, so 0.5 becomes 2048. Infinite, NaN and too large values become
// FIXED_NONE.
int16_t ToFixed(double v) {
    if (!std::isfinite(v) || std::fabs(v) > FIXED_LIMIT) {
        return FIXED_NONE;
    }
    return static_cast<int16_t>(std::floor(v * FIXED_ONE + 0.5));
}

// The orientation code from the matrix's third row: which axis points most at the viewer.
int32_t Orientation(const std::array<double, 9>& r) {
    // Codes 0 and 1 stand for the first axis, 2 and 3 for the second, 4 and 5 for the third, the
    // odd one when the entry is negative. A third row of 0.2, -0.9, 0.4 gives 3. The first axis
    // must beat both others strictly, and the second wins a tie with the third.
    const double a = std::fabs(r[6]);
    const double b = std::fabs(r[7]);
    const double c = std::fabs(r[8]);
    if (a > b) {
        if (a > c) {
            return r[6] < 0 ? 1 : 0;
        }
        return r[8] < 0 ? 5 : 4;
    }
    if (b < c) {
        return r[8] < 0 ? 5 : 4;
    }
    return r[7] < 0 ? 3 : 2;
}

// The factor maps the range onto -1 to 1 around its centre: for 2 to 6 the width is 4, the centre
// 4 and the factor 0.5, so 6 maps to 1. The division relies on GetRangeEnds having moved equal
// ends apart.
void ScaleAxis(MathObj graph, int32_t offset, GraphAxisScale& axis) {
    GetRangeEnds(GetSubObj(graph, GraphSettingsIndex(graph) + offset), axis.low, axis.high);
    axis.width = axis.high - axis.low;
    axis.centre = (axis.low + axis.high) / 2;
    axis.factor = 2 / axis.width;
}

} // namespace

// A cropping outside 1 to 7 gives no margins, so the plot area fills the frame. The 3-D zoom
// treats such a value differently and clamps it.
std::array<int32_t, 4> GraphMargins(int32_t cropping) {
    if (cropping < 1 || cropping > CROPPINGS) {
        return {0, 0, 0, 0};
    }
    return MARGINS[static_cast<size_t>(cropping - 1)];
}

void SetGraphGeometry(MathObj graph) {
    const GraphFields* fields = GraphFieldsOf(graph);
    // A graph without fields, or a null graph, is given default fields instead of failing.
    const GraphFields f = fields != nullptr ? *fields : GraphFields{};
    const auto& m = _dispMetrics;
    const int32_t resolution = m[M_SCALE];
    _graphGeom.graph = graph;
    _graphGeom.is3D = graph != nullptr && ObjType(graph) == OBJ_GRAPH_3D;
    oZone& frame = _graphGeom.frame;
    frame = f.frame;
    frame.left = frame.left * resolution / GEOMETRY_SIXTEENTHS + m[M_ABS_LEFT];
    frame.top = frame.top * resolution / GEOMETRY_SIXTEENTHS + m[M_ABS_TOP];
    frame.right = frame.right * resolution / GEOMETRY_SIXTEENTHS + m[M_ABS_LEFT];
    frame.bottom = frame.bottom * resolution / GEOMETRY_SIXTEENTHS + m[M_ABS_TOP];
    oZone& plot = _graphGeom.plotArea;
    plot = frame;
    const int32_t u = resolution;
    if (_graphGeom.is3D) {
        // A 3-D plot has the same margin of one and a quarter scale units on all sides, 20 at
        // scale 16, because its cropping setting selects the zoom instead.
        const int32_t inset = u + u / 4;
        plot.left += inset;
        plot.top += inset;
        plot.right -= inset;
        plot.bottom -= inset;
    } else {
        const std::array<int32_t, 4> r = GraphMargins(f.cropping.value);
        plot.left += u * r[1] / GEOMETRY_SIXTEENTHS;
        plot.top += u * r[0] / GEOMETRY_SIXTEENTHS;
        plot.right -= u * r[3] / GEOMETRY_SIXTEENTHS;
        plot.bottom -= u * r[2] / GEOMETRY_SIXTEENTHS;
    }
    // The drawn area starts as the whole plot area. SetGraphScales shrinks it for a 2-D graph with
    // true aspect, so it is final only after that call.
    _graphGeom.drawnArea = plot;
}

// Throws for anything but a range with two finite ends. Ends that are equal or nearly so are moved
// apart and the range is marked, so the caller still gets usable numbers.
void GetRangeEnds(MathObj range, double& low, double& high) {
    if (range == nullptr || ObjType(range) != OBJ_RANGE || SubObjCount(range) < 2) {
        ThrowErrorObj(BadRangeError, range);
    }
    low = CalcReal(GetSubObj(range, 0));
    high = CalcReal(GetSubObj(range, 1));
    if (!std::isfinite(low) || !std::isfinite(high)) {
        ThrowErrorObj(UndefinedValueError, range);
    }
    const double sum = std::fabs(low) + std::fabs(high);
    // The gap is compared relative to the size of the ends. The inequality is tested first, which
    // also keeps the sum from being zero in the division.
    if (low != high && std::fabs(low - high) / sum >= _calcEpsilon) {
        return;
    }
    double h = _calcEpsilon * sum;
    // Both ends are zero here, so a relative step would not move them.
    if (h == 0) {
        h = _calcEpsilon;
    }
    // Equal ends get a whole unit more on each side: 5 to 5 becomes about 4 to 6, wider by ten
    // times _calcEpsilon at each end.
    if (low == high) {
        h += 1;
    }
    high += h;
    low -= h;
    _graphGeom.widenedRange = range;
}

void SetGraphScales(MathObj graph) {
    SetGraphGeometry(graph);
    // Cleared before any axis is read, so that a mark left by an earlier graph does not raise an
    // error for this one.
    _graphGeom.widenedRange = nullptr;
    const GraphFields* fields = GraphFieldsOf(graph);
    const GraphFields f = fields != nullptr ? *fields : GraphFields{};
    const bool trueAspect = f.aspect.value == ASPECT_TRUE;
    auto& axes = _graphGeom.axes;
    if (!_graphGeom.is3D) {
        ScaleAxis(graph, GRAPH_X_RANGE, axes[0]);
        ScaleAxis(graph, GRAPH_Y_RANGE, axes[1]);
        const oZone& plot = _graphGeom.plotArea;
        // At least one pixel is assumed, since the margins can use up the whole width of a small
        // frame.
        axes[0].perPixel = axes[0].width / std::max(1, plot.right - plot.left);
        axes[1].perPixel = axes[1].width / std::max(1, plot.bottom - plot.top);
        if (trueAspect) {
            // The coarser of the two scales is used for both axes, so both ranges fit. A plot of
            // 128 by 32 pixels with ranges 16 and 8 wide has 0.125 and 0.25 per pixel; at 0.25 the
            // drawn area is 64 by 32, centred with 32 pixels free at left and right.
            const double e = std::max(axes[0].perPixel, axes[1].perPixel);
            axes[0].perPixel = e;
            axes[1].perPixel = e;
            const auto w = static_cast<int32_t>(axes[0].width / e);
            const auto h = static_cast<int32_t>(axes[1].width / e);
            oZone& drawn = _graphGeom.drawnArea;
            drawn.left = (plot.right + plot.left - w) / 2;
            drawn.right = drawn.left + w;
            drawn.top = (plot.bottom + plot.top - h) / 2;
            drawn.bottom = drawn.top + h;
        }
    } else {
        for (int32_t i = 0; i < 3; ++i) {
            ScaleAxis(graph, i, axes[static_cast<size_t>(i)]);
        }
        if (trueAspect) {
            // One over a factor is half that axis's width, so the common factor is 3 over the sum
            // of the half widths. Widths 2, 4 and 6 give 3 / 6 = 0.5 for all three axes.
            const double common =
                TRUE_ASPECT_WIDTHS / (1 / axes[0].factor + 1 / axes[1].factor + 1 / axes[2].factor);
            for (GraphAxisScale& axis : axes) {
                axis.factor = common;
            }
        }
        for (size_t i = 0; i < f.rotation.size(); ++i) {
            _graphGeom.rotation[i] = f.rotation[i];
            _graphGeom.rotation412[i] = ToFixed(f.rotation[i]);
        }
        _graphGeom.orientation = Orientation(_graphGeom.rotation);
        const int32_t p = f.perspective.value >= 1 && f.perspective.value <= CROPPINGS
                              ? PERSPECTIVES[static_cast<size_t>(f.perspective.value - 1)]
                              : 0;
        int32_t z = ZOOMS[static_cast<size_t>(TableIndex(f.cropping.value))];
        if (p != 0) {
            // A stronger or weaker perspective changes the zoom: with p = 16 a zoom of 13 stays
            // 13, and with p = 64 it becomes 68 * 13 / 20 = 44.
            z = (p + PERSPECTIVE_OFFSET) * z / PERSPECTIVE_DIVISOR;
        }
        _graphGeom.perspective = p;
        _graphGeom.perspective412 = p * static_cast<int32_t>(FIXED_ONE);
        _graphGeom.zoom = z;
        const oZone& d = _graphGeom.drawnArea;
        // Half the mean of the drawn area's width and height: 200 by 100 gives 75.
        _graphGeom.projectionScale = (d.bottom + d.right - d.top - d.left) / 4;
    }
    // Raised last, so the geometry is complete when the error is drawn. If several ranges were
    // widened, the error names the last one.
    if (_graphGeom.widenedRange != nullptr) {
        ThrowErrorObj(GraphRangeZeroError, _graphGeom.widenedRange);
    }
}

// Searches in row order and enters a group where it stands, so a graph inside an early group is
// found before a later one at the top level. Returns null when the parent is not a theory.
MathObj FindGraphBelow(MathObj parent) {
    if (parent == nullptr || !IsTheoryObj(parent)) {
        return nullptr;
    }
    for (int32_t i = FirstProp(parent); i < SubObjCount(parent); ++i) {
        MathObj row = GetSubObj(parent, i);
        if (row == nullptr) {
            continue;
        }
        if (IsGraphObj(row)) {
            return row;
        }
        if (ObjType(row) == OBJ_SUB_THEORY) {
            if (MathObj found = FindGraphBelow(row)) {
                return found;
            }
        }
    }
    return nullptr;
}

MathObj SelectedGraph() {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return nullptr;
    }
    // All entries are tried for a graph around them before any neighbouring rows are considered.
    for (const SelRec& entry : CurrentSelection()) {
        if (MathObj graph = GraphOf(entry.obj)) {
            return graph;
        }
    }
    // No entry lies in a graph: the first graph after an entry's row in its theory, else the
    // nearest before it (a line added from a statement below a graph goes into that graph,
    // not into the theory's first).
    for (const SelRec& entry : CurrentSelection()) {
        MathObj from = entry.obj;
        MathObj holder = ParentOf(from);
        // Climbs until the holder is a theory, which leaves in from the row that stands directly
        // in it.
        while (holder != nullptr && !IsTheoryObj(holder)) {
            from = holder;
            holder = ParentOf(holder);
        }
        // No theory lies above the entry, so the topmost object is itself scanned from its first
        // row.
        if (holder == nullptr) {
            holder = from;
            from = nullptr;
        }
        const int32_t first = FirstProp(holder);
        const int32_t at = from != nullptr ? IndexInParent(from) : first;
        const int32_t count = SubObjCount(holder);
        for (int32_t j = at; j < count; ++j) {
            MathObj row = GetSubObj(holder, j);
            if (row != nullptr && IsGraphObj(row)) {
                return row;
            }
        }
        // Reached only when no graph follows, so a later graph wins even when an earlier one is
        // closer: from row 3, a graph in row 9 is taken before one in row 1. Groups among the rows
        // are not opened.
        for (int32_t j = std::min(at, count) - 1; j >= first; --j) {
            MathObj row = GetSubObj(holder, j);
            if (row != nullptr && IsGraphObj(row)) {
                return row;
            }
        }
    }
    return nullptr;
}

MathObj CurrentGraph() {
    if (MathObj graph = SelectedGraph()) {
        return graph;
    }
    // Without a graph near the selection, the notebook's first graph is used. The result is null
    // when there is no notebook or it holds no graph.
    return CurrentNotebook() != nullptr ? FindGraphBelow(CurrentNotebook()->root) : nullptr;
}

} // namespace qv
