/*
 * Draws an axis as a traced curve with marks, numbers and a name hung on it. DrawAxis first traces
 * the line into the element's buffer; DrawAxisTicks then finds each tick value between two of
 * those samples, so it needs a buffer already traced. The place found carries a normal in pixels,
 * and the mark, the number and the name lie at growing multiples of it, whatever the slope of the
 * axis.
 */
#include "graph/axis_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "framework/graph_port.h"
#include "framework/scoped_value.h"
#include "graph/curve_draw.h"
#include "graph/curve_trace.h"
#include "graph/plot_coords.h"
#include "graph/ticks.h"
#include "math/placeholder.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/nice_step.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"

namespace qv {
namespace {

constexpr int32_t SIDE_OTHER = 2;
// The larger component of the normal. It pairs with the later division by 3: 4 / 3 gives 1 and 2 /
// 3 gives 0, so the same normal also yields an alignment of -1, 0 or 1.
constexpr int32_t NORMAL_LENGTH = 4;
constexpr int32_t LOG_WEIGHT = 10000;
constexpr int32_t EXTRA_DIGITS = 2;
constexpr int32_t LOG_BASE = 10;

int32_t NumberFont() {
    return _textFonts[2];
}

struct TickPlace {
    int32_t x = 0;
    int32_t y = 0;
    int32_t nx = 0;
    int32_t ny = 0;
    bool found = false;
};

// Where the tick of `value` lies on the traced axis, and the axis normal there.
TickPlace TickPosition(ObjHandle* buffer, double value, const CurveRange& r, bool logarithmic) {
    TickPlace place;
    const int32_t n = CurveSampleCount(buffer);
    if (n < 2 || r.end == r.start) {
        return place;
    }
    // The value as a rounded curve parameter, the unit of the samples: on a range from 2 to 6,
    // value 3 lies a quarter of the way.
    const double t = std::floor((value - r.start) / (r.end - r.start) * CURVE_PARAMETER_END + 0.5);
    // Ends on the first sample past t, or on the last sample, so k - 1 and k are a valid pair even
    // at the ends.
    int32_t k = 1;
    while (k < n - 1 && GetCurveSample(buffer, k).parameter <= t) {
        ++k;
    }
    const CurveSample a = GetCurveSample(buffer, k - 1);
    const CurveSample b = GetCurveSample(buffer, k);
    int32_t ax = 0;
    int32_t ay = 0;
    int32_t bx = 0;
    int32_t by = 0;
    if (!PlotPointToPixel(a.point, ax, ay, -1) || !PlotPointToPixel(b.point, bx, by, -1)) {
        return place;
    }
    const int64_t dx = static_cast<int64_t>(bx) - ax;
    const int64_t dy = static_cast<int64_t>(by) - ay;
    // At least 1, as both samples can share a pixel; the normal is then zero. For dx 30 and dy -10
    // it is (1, 4).
    const int64_t m = std::max<int64_t>({std::llabs(dx), std::llabs(dy), 1});
    place.nx = static_cast<int32_t>(-dy * NORMAL_LENGTH / m);
    place.ny = static_cast<int32_t>(dx * NORMAL_LENGTH / m);
    double w = 0;
    // A logarithmic axis is divided by ratio: between samples at 10 and 1000, value 100 gives left
    // 1, right 1 and w 0.5, where a linear share would be about 0.09. A logarithm that is not
    // finite leaves the tick on the first sample.
    if (logarithmic) {
        const double step = (r.end - r.start) / CURVE_PARAMETER_END;
        const double before = r.start + a.parameter * step;
        const double after = r.start + b.parameter * step;
        const double left = std::log10(value / before);
        const double right = std::log10(after / value);
        const double total = left + right;
        w = total > 0 && std::isfinite(total) ? std::round(left / total * LOG_WEIGHT) / LOG_WEIGHT
                                              : 0;
    } else if (b.parameter != a.parameter) {
        w = (t - a.parameter) / (b.parameter - a.parameter);
    }
    w = std::clamp(w, 0.0, 1.0);
    place.x = static_cast<int32_t>(std::lround(ax + w * static_cast<double>(dx)));
    place.y = static_cast<int32_t>(std::lround(ay + w * static_cast<double>(dy)));
    place.found = true;
    return place;
}

// The mark reaches one scaled normal to both sides and the number starts two out. Reversing the
// normal for the alignment makes the text grow away from the axis: ny 4 gives -1, the top of the
// number.
void DrawTick(double label, double width, const TickPlace& p, const oColor& colour, bool other,
              int32_t digits) {
    const int32_t s = std::max(_dispMetrics[M_UNIT], 1);
    const int32_t nx = other ? -p.nx : p.nx;
    const int32_t ny = other ? -p.ny : p.ny;
    _curPort->startDeluxeLine(_dispMetrics[M_MARK_PEN], &colour, LineStyle::DASH_SOLID,
                              TransferMode::TM_COPY);
    _curPort->moveTo(p.x + s * nx, p.y + s * ny);
    _curPort->lineTo(p.x - s * nx, p.y - s * ny);
    _curPort->endLine();
    DrawNumber(TickLabelValue(label, width), p.x + 2 * s * nx, p.y + 2 * s * ny, -nx / 3, -ny / 3,
               digits);
}

// The axis name laid out as a formula, placed away from the axis at its middle.
void DrawAxisName(MathObj label, const TickPlace& p, bool other) {
    const int32_t s = std::max(_dispMetrics[M_UNIT], 1);
    const int32_t nx = other ? -p.nx : p.nx;
    const int32_t ny = other ? -p.ny : p.ny;
    // Layout and offsetting change the boxes of the object, so they work on a duplicate and not on
    // the axis's own label.
    const OwnedObj copy(DupObj(label));
    const ScopedValue metrics(_dispMetrics);
    const ScopedValue update(_updateBox);
    const ScopedValue offset(_drawOffset);
    ResizeObj(copy.get(), 0);
    const ObjBlock& b = Blk(copy.get());
    oZone z{0, 0, b.box[BOX_RIGHT] - b.box[BOX_LEFT], b.box[BOX_BOTTOM] - b.box[BOX_TOP], 0, 0};
    AlignBox(z, p.x + 4 * s * nx, p.y + 4 * s * ny, -nx / 3, -ny / 3);
    OffsetObj(copy.get(), z.left - b.box[BOX_LEFT], z.top - b.box[BOX_TOP]);
    _updateBox = _curPort->bounds;
    DrawObjAtOrigin(copy.get());
}

// Frees the tick variable on each way out of DrawAxisTicks once it is set up, errors included. An
// exception leaving a destructor would end the program, hence the catch.
struct Unbinder {
    MathObj var = nullptr;
    ~Unbinder() {
        if (var == nullptr) {
            return;
        }
        try {
            UnbindVar(var);
        } catch (const QvError&) {
            // Never bound.
        }
    }
};

} // namespace

// Only the size of z is used, not its place. Width 20 at x 100 gives left 100, 90 or 80 for h -1,
// 0 or 1.
void AlignBox(oZone& z, int32_t x, int32_t y, int32_t h, int32_t v) {
    const int32_t width = z.right - z.left;
    const int32_t height = z.bottom - z.top;
    z.left = x - (h + 1) * width / 2;
    z.top = y - (v + 1) * height / 2;
    z.right = z.left + width;
    z.bottom = z.top + height;
}

void DrawNumber(double v, int32_t x, int32_t y, int32_t h, int32_t vert, int32_t digits) {
    const TickNumberText text = FormatTickNumber(v, digits);
    const int32_t font = NumberFont();
    oZone m;
    const int32_t ascent = _curPort->measureString(text.digits, font, m);
    const int32_t width = _curPort->stringWidth(text.digits, font);
    const int32_t raise = ascent / 2;
    const int32_t expWidth = text.exponent.empty() ? 0 : _curPort->stringWidth(text.exponent, font);
    // One pixel of margin above and below, plus room for an exponent raised by half the ascent:
    // text 12 high with ascent 9 gives a raise of 4 and a height of 18.
    const int32_t height = m.bottom - m.top + (text.exponent.empty() ? 2 : 2 + raise);
    oZone box{0, 0, width + expWidth + 2, height, 0, 0};
    AlignBox(box, x, y, h, vert);
    _curPort->eraseZone(box);
    // Text height less ascent is the descent, 3 in that example, so the baseline lies 4 above the
    // bottom of the box.
    const int32_t baseline = box.bottom - 1 - (m.bottom - m.top - ascent);
    _curPort->drawString(text.digits, font, box.left + 1, baseline);
    if (!text.exponent.empty()) {
        _curPort->drawString(text.exponent, font, box.left + 1 + width, baseline - raise);
    }
}

namespace {

// An axis' parts as drawn: a logarithmic axis is traced over the values its exponents stand
// for, through its own equation.
struct AxisParts {
    MathObj point = nullptr;
    MathObj equation = nullptr;
    MathObj label = nullptr;
    oColor colour{};
    bool other = false;
    bool logarithmic = false;
    // Owns the equation built for a logarithmic axis. The pointer below borrows it or the axis's
    // own equation, so it must not outlive this struct.
    OwnedObj traced;
    MathObj along = nullptr;
};

bool ReadAxis(MathObj axis, AxisParts& a) {
    const ElemOptions* options = ElemOptionsOf(axis);
    if (options == nullptr || SubObjCount(axis) < 4) {
        return false;
    }
    a.point = Child(axis, 1);
    a.equation = Child(axis, 2);
    a.label = Child(axis, 3);
    if (HasPlaceholder(a.point) || HasPlaceholder(a.equation) || HasPlaceholder(a.label)) {
        return false;
    }
    a.colour = ColourOf(options->colour);
    a.other = options->popups[OPT_SIDE].value == SIDE_OTHER;
    MathObj left = ObjType(a.equation) == OBJ_EQUAL ? Child(a.equation, 0) : nullptr;
    a.logarithmic = left != nullptr && ObjType(left) == OBJ_APPLY;
    a.along = a.equation;
    if (a.logarithmic && ObjType(Child(a.equation, 1)) == OBJ_RANGE) {
        MathObj span = Child(a.equation, 1);
        // Exponents -1 to 3 become a range from 10^-1 to 10^3 for the function's argument. The
        // parts are duplicated because the new equation is freed with AxisParts while the axis
        // keeps its own.
        OwnedObj low(NewPowerObj(NewIntObj(LOG_BASE), DupObj(Child(span, 0))));
        OwnedObj high(NewPowerObj(NewIntObj(LOG_BASE), DupObj(Child(span, 1))));
        OwnedObj range(NewRangeObj(low.release(), high.release()));
        a.traced.reset(NewEqualObj(DupObj(Child(left, 1)), range.release()));
        a.along = a.traced.get();
    }
    return true;
}

} // namespace

void DrawAxisTicks(MathObj axis, int32_t only) {
    AxisParts a;
    if (!ReadAxis(axis, a)) {
        return;
    }
    // Positions are measured on the range as traced, while the ticks below come from the axis's
    // own equation.
    const CurveRange r = ReadCurveRange(a.along);
    TickIter it;
    TickSetup(a.equation, it, 0);
    Unbinder unbind{it.variable};
    const int32_t digits = DigitsForRange(it.step, r.start, r.end) + EXTRA_DIGITS;
    const double width = a.logarithmic ? 0 : std::fabs(r.end - r.start);
    if (only != AXIS_NAME) {
        for (int32_t i = 0; TickInRange(it, i); ++i) {
            if (only != AXIS_ALL_PARTS && only != i) {
                continue;
            }
            const double value = TickValue(it, i);
            // Evaluated after TickValue, so that the label sees this tick. The mark is placed by
            // the tick's value but numbered by the label.
            const double shown = CalcReal(a.label);
            const TickPlace p = TickPosition(ElemBuffer(axis), value, r, a.logarithmic);
            if (p.found) {
                DrawTick(shown, width, p, a.colour, a.other, digits);
            }
        }
    }
    // The name is left out when the setup gave a negative count or when a single tick was asked
    // for.
    if (it.count < 0 || (only != AXIS_ALL_PARTS && only != AXIS_NAME)) {
        return;
    }
    const double middle = TickValue(it, TICK_HALFWAY);
    const TickPlace p = TickPosition(ElemBuffer(axis), middle, r, a.logarithmic);
    if (p.found) {
        DrawAxisName(a.label, p, a.other);
    }
}

void DrawAxis(MathObj axis) {
    AxisParts a;
    if (!ReadAxis(axis, a)) {
        return;
    }
    TraceCurve(ElemBuffer(axis), a.point, a.along, a.colour, CURVE_STYLE_NORMAL);
    DrawAxisTicks(axis, AXIS_ALL_PARTS);
}

} // namespace qv
