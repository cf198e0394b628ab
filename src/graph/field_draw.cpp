/*
 * Samples a vector field over a grid of points and draws an arrow at each one. The compute pass
 * evaluates position, tip and raw vector per grid point, gathers the magnitudes in a histogram,
 * then turns the components into bytes on one common scale. Those results go into the element's
 * sample buffer, and the arrow pass reads only that buffer and the element's options. The compute
 * pass must therefore finish first, and the scratch data it uses is shared by all fields, one at a
 * time.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "graph/curve_draw.h"
#include "graph/element_draw.h"
#include "graph/field_scale.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "graph/plot_sampler.h"
#include "graph/point_grid_walk.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/graph_objects.h"

namespace qv {
namespace {

// The arms option is tested bit by bit, so unit length and centring can be combined: a value of 6
// gives both.
constexpr int32_t ARMS_UNIT_BIT = 4;
constexpr int32_t ARMS_CENTRED_BIT = 2;
constexpr int32_t HEAD_SHOWN = 1;
constexpr int32_t SIZE_TRUE = 5;
constexpr int32_t DENSE = 4;
constexpr int32_t COMPONENT_BIAS = 128;
constexpr int32_t BYTE_SHIFT = 8;
constexpr int32_t UNIT_LENGTH = 64;
// 11/16 is 0.6875, slightly under 1/√2, so this fraction of |d| + |e| estimates the length of a
// diagonal vector without a square root.
constexpr int32_t DIAGONAL_NUMERATOR = 11;
constexpr int32_t DIAGONAL_DENOMINATOR = 16;
constexpr int32_t SHIFT_BASE = 3;
constexpr int32_t MIN_HEAD_DIVISOR = 3;
constexpr int32_t HEAD_EXTENT_FACTOR = 8;

// Components stay as doubles here because the scale is known only after every point has been
// evaluated.
struct FieldScratch {
    std::vector<std::array<double, 2>> components;
    MagnitudeHistogram histogram;
};
FieldScratch fieldScratch;

// Halves with ties going up, not away from zero: 5 gives 3 and -5 gives -2.
int32_t HalfRoundUp(int32_t n) {
    return n >= 0 ? (n + 1) / 2 : n / 2;
}

void ComputeField(MathObj field) {
    const ElemOptions& o = *ElemOptionsOf(field);
    MathObj position = Child(field, 1);
    MathObj vector = Child(field, 2);
    PointGridRanges grid = SetupPointRanges(Child(field, 3));
    const double step = FieldGridStep(static_cast<int32_t>(grid.equations.size()), grid.meanWidth,
                                      o.popups[OPT_DENSITY].value);
    AllocPointGrid(grid, step);
    ObjHandle* buffer = ElemBuffer(field);
    // The buffer is replaced only when it is too small, and the handle must then be fetched again.
    // Resizing afterwards sets the count to this grid, so samples left from a denser grid are not
    // drawn.
    if (CurveSampleCount(buffer) < grid.total) {
        ReplaceElemBuffer(field, NewCurveSamples(static_cast<int32_t>(grid.total)));
        buffer = ElemBuffer(field);
    }
    ResizeCurveSamples(buffer, static_cast<int32_t>(grid.total));
    // The tip is the expression position + vector, built from duplicates so that the field keeps
    // its own children.
    const OwnedObj tip(NewSumObj(DupObj(position), DupObj(vector)));
    PlotSampler positions(position, grid.variables, 2);
    PlotSampler tips(tip.get(), grid.variables, 2);
    PlotSampler vectors(vector, grid.variables, 2);
    auto& components = fieldScratch.components;
    components.assign(static_cast<size_t>(grid.total), {0, 0});
    fieldScratch.histogram.clear();
    WalkPointGrid(grid, [&](int64_t index, std::span<const double> values) {
        CurveSample s;
        s.point.at = {NO_COORDINATE, NO_COORDINATE, NO_COORDINATE};
        PlotPoint t;
        t.at = s.point.at;
        tips.evaluate(values, t);
        positions.evaluate(values, s.point);
        s.point.tip = t.at;
        std::array<double, 3> v{};
        vectors.values(values, v);
        components[static_cast<size_t>(index)] = {v[0], v[1]};
        // Both components feed one histogram, so they share one scale and the arrow keeps its
        // direction.
        fieldScratch.histogram.note(v[0]);
        fieldScratch.histogram.note(v[1]);
        SetCurveSample(buffer, static_cast<int32_t>(index), s);
    });
    double scale = 0;
    // Without a usable scale both components become ZERO_COMPONENT.
    const bool scaled = FieldScale(fieldScratch.histogram, grid.total, scale);
    for (int32_t i = 0; i < static_cast<int32_t>(grid.total); ++i) {
        CurveSample s = GetCurveSample(buffer, i);
        const auto& c = components[static_cast<size_t>(i)];
        for (size_t k = 0; k < 2; ++k) {
            s.point.data[k] = scaled ? ComponentByte(c[k], scale) : ZERO_COMPONENT;
        }
        s.point.data[2] = ZERO_COMPONENT;
        SetCurveSample(buffer, i, s);
    }
}

void DrawFieldArrow(MathObj field, int32_t i) {
    const ElemOptions& o = *ElemOptionsOf(field);
    const CurveSample s = GetCurveSample(ElemBuffer(field), i);
    int32_t px = 0;
    int32_t py = 0;
    if (!PlotPointToPixel(s.point, px, py, -1)) {
        return;
    }
    const int32_t size = o.popups[OPT_SIZE].value;
    const int32_t arms = o.popups[OPT_ARMS].value;
    const int32_t density = o.popups[OPT_DENSITY].value;
    int32_t tx = 0;
    int32_t ty = 0;
    if (size == SIZE_TRUE) {
        // The tip borrows the base point's sample but takes its own coordinates and fresh flags,
        // so the base point's state does not carry over to its projection.
        PlotPoint tip = s.point;
        tip.at = s.point.tip;
        tip.flags = POINT_COMPUTED;
        if (tip.at[0] == NO_COORDINATE || tip.at[1] == NO_COORDINATE ||
            !PlotPointToPixel(tip, tx, ty, -1)) {
            return;
        }
    }
    // A zero byte in either component means no arrow; a zero component is stored as the bias, 128.
    if (s.point.data[0] == 0 || s.point.data[1] == 0) {
        return;
    }
    int32_t d = s.point.data[0] - COMPONENT_BIAS;
    int32_t e = s.point.data[1] - COMPONENT_BIAS;
    // Here l is half the estimated length, so the result is about 128 long whatever the magnitude.
    // With d = 60 and e = 80 the estimate is 96, l is 48, and the pair becomes 80 and 106. Vectors
    // too short to give l > 0 stay as they are.
    if ((arms & ARMS_UNIT_BIT) != 0) {
        const int32_t l =
            std::max({std::abs(d), std::abs(e),
                      DIAGONAL_NUMERATOR * (std::abs(d) + std::abs(e)) / DIAGONAL_DENOMINATOR}) /
            2;
        if (l > 0) {
            d = d * UNIT_LENGTH / l;
            e = e * UNIT_LENGTH / l;
        }
    }
    const int32_t unit = _dispMetrics[M_HALF_PEN];
    int32_t shift = 0;
    int32_t width = 0;
    if (size == SIZE_TRUE) {
        shift = SIZE_TRUE;
        width = 2 * unit;
    } else {
        // Each step of size doubles the arrow and each step of density halves it, as the points
        // lie closer. Size 3 at density 2 gives shift 4, so components are divided by 16.
        shift = size - density + SHIFT_BASE;
        width = density < DENSE ? unit : std::max(unit / 2, 1);
    }
    // Arrows are measured in the port's resolution units: at the line scale an arrow of a
    // normal field would be a pixel or two long.
    const int32_t w = std::max(_dispMetrics[M_SCALE], 1);
    const auto scaled = [&](int32_t c) {
        const int32_t amount = BYTE_SHIFT - shift;
        // A shift above 8 turns the division into a multiplication, since shifting by a negative
        // amount is undefined.
        return amount >= 0 ? (w * c) >> amount : (w * c) << -amount;
    };
    const int32_t a = HalfRoundUp(scaled(d));
    // Negated because pixel rows grow downwards while the field's second component points up.
    const int32_t b = -HalfRoundUp(scaled(e));
    const oColor colour = ColourOf(o.colour);
    _curPort->startDeluxeLine(std::max(width, 1), &colour, LineStyle::DASH_SOLID,
                              TransferMode::TM_COPY);
    int32_t endX = 0;
    int32_t endY = 0;
    if ((arms & ARMS_CENTRED_BIT) != 0) {
        _curPort->moveTo(px - a, py - b);
        endX = px + a;
        endY = py + b;
    } else {
        _curPort->moveTo(px, py);
        endX = size == SIZE_TRUE ? tx : px + a;
        endY = size == SIZE_TRUE ? ty : py + b;
    }
    _curPort->lineTo(endX, endY);
    if (o.popups[OPT_HEAD].value == HEAD_SHOWN) {
        int32_t ha = a;
        int32_t hb = b;
        if (size == SIZE_TRUE) {
            const oZone& area = _graphGeom.drawnArea;
            const int32_t dx = tx - px;
            const int32_t dy = ty - py;
            const int32_t extent = std::max(area.width(), area.height());
            // The divisor passes 3 only once the arrow spans half the drawn area, which stops the
            // head growing. In an area 400 wide, dx = 100 gives divisor 3 and ha = 66, while 200
            // and 300 both give 100.
            const int32_t divisor = std::max(
                MIN_HEAD_DIVISOR,
                extent > 0 ? HEAD_EXTENT_FACTOR * std::max(std::abs(dx), std::abs(dy)) / extent
                           : MIN_HEAD_DIVISOR);
            ha = dx * 2 / divisor;
            hb = dy * 2 / divisor;
        }
        const int32_t halfA = HalfRoundUp(ha);
        const int32_t halfB = HalfRoundUp(hb);
        const int32_t quarterA = HalfRoundUp(halfA);
        const int32_t quarterB = HalfRoundUp(halfB);
        _curPort->moveTo(endX, endY);
        // Each barb runs back half the head vector and sideways a quarter of it. For ha = 16 and
        // hb = 0 the barbs end 8 pixels behind the tip, 4 to either side.
        _curPort->lineTo(endX - halfA - quarterB, endY - halfB + quarterA);
        _curPort->moveTo(endX, endY);
        _curPort->lineTo(endX - halfA + quarterB, endY - halfB - quarterA);
    }
    _curPort->endLine();
}

} // namespace

// Needs the element's options and children 1 to 3; otherwise nothing is drawn. Samples are
// computed anew on every call.
void DrawField(MathObj field) {
    if (ElemOptionsOf(field) == nullptr || SubObjCount(field) < 4) {
        return;
    }
    ComputeField(field);
    // Read the buffer only now, since computing may have replaced it.
    const int32_t n = CurveSampleCount(ElemBuffer(field));
    for (int32_t i = 0; i < n; ++i) {
        DrawFieldArrow(field, i);
    }
}

} // namespace qv
