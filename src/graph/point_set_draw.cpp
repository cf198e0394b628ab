/*
 * Computes and draws the markers of a point set. ComputePointSet walks the set's ranges and fills
 * the element's sample buffer with one point and one mark size in pixels per grid point;
 * DrawPointSet runs it first and then has DrawPointMark paint the samples by index. The buffer is
 * the only link between the two halves, so its sample count must match the grid.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "graph/curve_draw.h"
#include "graph/element_draw.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "graph/plot_sampler.h"
#include "graph/point_grid_walk.h"
#include "graph/point_marks.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "numeric/compiled_eval.h"
#include "numeric/evaluate.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr double SIZE_PER_POINT = 0.0625;
// Keeps the size within the 16-bit sample parameter that carries it.
constexpr double LARGEST_MARK = 32767;

// A point set without ranges marks the one point its expression gives; errors propagate as
// the sampler's do.
void ConstantPoint(MathObj point, PlotPoint& p) {
    const int32_t dimension = _graphGeom.is3D ? 3 : 2;
    std::array<double, 3> v{0, 0, 0};
    // Anything but a matrix with enough components gives NaN coordinates instead of reading
    // elements that are not there.
    if (point == nullptr || ObjType(point) != OBJ_MATRIX ||
        SubObjCount(point) - FirstSubObjIndex(point) < dimension) {
        v.fill(std::numeric_limits<double>::quiet_NaN());
    } else {
        for (int32_t i = 0; i < dimension; ++i) {
            v[static_cast<size_t>(i)] = CalcReal(GetSubObj(point, FirstSubObjIndex(point) + i));
        }
    }
    StorePlotPoint(v[0], v[1], v[2], p);
}

} // namespace

void ComputePointSet(MathObj set) {
    MathObj point = Child(set, 1);
    MathObj size = Child(set, 3);
    PointGridRanges grid = SetupPointRanges(Child(set, 2));
    // A step of 1 samples whole numbers only: a range from 0.5 to 3.2 gives the three points 1, 2
    // and 3.
    AllocPointGrid(grid, 1);
    ObjHandle* buffer = ElemBuffer(set);
    // The buffer is replaced only when it is too small, and the pointer must then be fetched again
    // because the old one belongs to the replaced buffer.
    if (CurveSampleCount(buffer) < grid.total) {
        ReplaceElemBuffer(set, NewCurveSamples(static_cast<int32_t>(grid.total)));
        buffer = ElemBuffer(set);
    }
    // A larger buffer may be reused, so its count is brought to the grid's total; DrawPointSet
    // loops over that count and would otherwise draw leftover samples.
    ResizeCurveSamples(buffer, static_cast<int32_t>(grid.total));
    PlotSampler sampler(point, grid.variables, _graphGeom.is3D ? 3 : 2);
    std::unique_ptr<CompiledExpr> sizes;
    if (!grid.variables.empty()) {
        sizes = CompiledExpr::ForSampling(size, grid.variables, 1);
    }
    const int32_t resolution = _curPort->resolution;
    WalkPointGrid(grid, [&](int64_t index, std::span<const double> values) {
        const auto i = static_cast<int32_t>(index);
        CurveSample s;
        s.point.at = {NO_COORDINATE, NO_COORDINATE, NO_COORDINATE};
        if (grid.variables.empty()) {
            ConstantPoint(point, s.point);
        } else {
            sampler.evaluate(values, s.point);
        }
        std::array<double, CompiledExpr::MAX_VARIABLES> in{};
        std::copy(values.begin(), values.end(), in.begin());
        double out[CompiledExpr::MAX_DIMENSION] = {0, 0, 0};
        if (sizes != nullptr) {
            sizes->evaluate(in.data(), out);
        } else {
            // This also works for a set with ranges, because the walk has bound the range
            // variables before each visit.
            out[0] = CalcReal(size);
        }
        // A size without a value becomes 0, and the sign of a size is ignored.
        double pixels = std::isnan(out[0]) ? 0 : std::fabs(out[0]);
        // One sixteenth of the resolution per unit of size: at resolution 96, size 2 gives 12
        // pixels. An infinite size ends up at the cap.
        pixels = std::min(resolution * pixels * SIZE_PER_POINT, LARGEST_MARK);
        // The fraction is dropped, so a mark smaller than one pixel becomes 0 and DrawPointMark
        // skips it.
        s.parameter = static_cast<uint16_t>(pixels);
        SetCurveSample(buffer, i, s);
        xCheckAbort();
    });
}

void DrawPointMark(MathObj set, int32_t i) {
    const ElemOptions* options = ElemOptionsOf(set);
    const CurveSample s = GetCurveSample(ElemBuffer(set), i);
    int32_t x = 0;
    int32_t y = 0;
    if (s.parameter == 0 || !PlotPointToPixel(s.point, x, y, -1)) {
        return;
    }
    const oColor colour = ColourOf(options->colour);
    const MarkShape shape = MarkerShape(options->popups[OPT_MARKER].value, s.parameter, x, y);
    // Only the filled kinds set the zone; for dots and strokes it is all zeros and unused.
    const oZone zone{shape.zone[0], shape.zone[1], shape.zone[2], shape.zone[3], 0, 0};
    switch (shape.kind) {
    case MarkKind::NONE:
        return;
    case MarkKind::DOT:
        _curPort->startDeluxeLine(_dispMetrics[M_MARK_PEN], &colour, LineStyle::DASH_SOLID,
                                  TransferMode::TM_COPY);
        _curPort->dotAt(x, y);
        _curPort->endLine();
        return;
    case MarkKind::DISC:
        _curPort->setColors(&colour, &_curPort->backColor);
        _curPort->paintCircle(zone);
        _curPort->setColors(nullptr, &_curPort->backColor);
        return;
    case MarkKind::BLOCK:
        _curPort->paintZone(zone, &colour);
        return;
    case MarkKind::STROKES:
        _curPort->startDeluxeLine(shape.width, &colour, LineStyle::DASH_SOLID,
                                  TransferMode::TM_COPY);
        for (const auto& run : shape.runs) {
            // The first point of a run moves the pen without drawing, which keeps separate
            // strokes, such as the two arms of a cross, unconnected.
            for (size_t k = 0; k < run.size(); ++k) {
                if (k == 0) {
                    _curPort->moveTo(run[k][0], run[k][1]);
                } else {
                    _curPort->lineTo(run[k][0], run[k][1]);
                }
            }
        }
        _curPort->endLine();
        return;
    }
}

void DrawPointSet(MathObj set) {
    // ComputePointSet reads children 1 to 3 and DrawPointMark uses the options unchecked, so both
    // are tested before any work starts.
    if (ElemOptionsOf(set) == nullptr || SubObjCount(set) < 4) {
        return;
    }
    ComputePointSet(set);
    const int32_t n = CurveSampleCount(ElemBuffer(set));
    for (int32_t i = 0; i < n; ++i) {
        DrawPointMark(set, i);
    }
}

} // namespace qv
