#include "graph/curve_draw.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "framework/undo_on_throw.h"
#include "graph/curve_trace.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "graph/plot_sampler.h"
#include "graph/point_marks.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr double PARAMETER_END = CURVE_PARAMETER_END;
constexpr int32_t ANGLE_LIMIT = 90;
constexpr double GEOMETRIC_SPAN = 100;
constexpr int32_t FAMILY_MEMBERS_PER_EXPONENT = 6;
constexpr int32_t POINTS_PER_EXPONENT = 80;

CurveRange lastRange;

// Scratch of the refinement, kept between curves so that points cost no allocation.
struct TraceScratch {
    std::vector<CurveSample> samples;
    std::vector<TracePoint> first;
    std::vector<TracePoint> refined;
    std::vector<CurveSample> added;
};
TraceScratch traceScratch;

bool ContainsVariable(MathObj obj, MathObj var) {
    if (obj == nullptr) {
        return false;
    }
    // A range may run over a subscripted variable (y_1 = bottom...top) as well.
    if ((ObjType(obj) == OBJ_VAR || ObjType(obj) == OBJ_SUBSCRIPT) && SameObj(obj, var)) {
        return true;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (ContainsVariable(GetSubObj(obj, i), var)) {
            return true;
        }
    }
    return false;
}

int32_t PointDimension() {
    return _graphGeom.is3D ? 3 : 2;
}

int32_t ResolutionFactor(MathObj point) {
    return 1 << std::clamp(GraphDrawMode(GraphOf(point)), 0, MAX_GRAPH_EXPONENT);
}

double ParameterValue(const CurveRange& r, uint16_t parameter) {
    return r.start + parameter * ((r.end - r.start) / PARAMETER_END);
}

TracePoint Traced(const CurveSample& s) {
    TracePoint t;
    t.parameter = s.parameter;
    t.visible = PlotPointToPixel(s.point, t.x, t.y, -1);
    return t;
}

// 10^a written with an integer base: the ends of a logarithmic axis' range.
bool IsPowerOfInteger(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_POWER && ObjType(Child(obj, 0)) == OBJ_INT;
}

// Spreads the first pass geometrically over a range of at least a factor 100.
void RespaceGeometrically(ObjHandle* buffer, MathObj equation) {
    MathObj span = Child(equation, 1);
    if (!IsPowerOfInteger(Child(span, 0)) || !IsPowerOfInteger(Child(span, 1))) {
        return;
    }
    const double s = CalcReal(Child(span, 0));
    const double t = CalcReal(Child(span, 1));
    if (!(s > 0 && t > 0 && t / s >= GEOMETRIC_SPAN)) {
        return;
    }
    const int32_t n = CurveSampleCount(buffer);
    int32_t previous = -1;
    for (int32_t i = 0; i < n; ++i) {
        const double q = n > 1 ? static_cast<double>(i) / (n - 1) : 0;
        auto p = static_cast<int32_t>(
            std::floor(s * PARAMETER_END / (t - s) * (std::pow(t / s, q) - 1) + 0.5));
        p = std::clamp(std::max(p, previous + 1), 0, CURVE_PARAMETER_END);
        CurveSample sample = GetCurveSample(buffer, i);
        sample.parameter = static_cast<uint16_t>(p);
        SetCurveSample(buffer, i, sample);
        previous = p;
    }
}

// Evaluates every sample of the buffer, then refines them (AdaptSamples).
void AdaptSamples(ObjHandle* buffer, PlotSampler& sampler, const CurveRange& r, int32_t f,
                  bool constant) {
    xCheckAbort();
    const int32_t n = CurveSampleCount(buffer);
    auto& samples = traceScratch.samples;
    samples.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        CurveSample s = GetCurveSample(buffer, i);
        const double value = ParameterValue(r, s.parameter);
        sampler.evaluate(std::span<const double>(&value, 1), s.point);
        samples[static_cast<size_t>(i)] = s;
        SetCurveSample(buffer, i, s);
    }
    if (n < 2 || (_graphGeom.is3D && constant)) {
        return;
    }
    auto& first = traceScratch.first;
    first.clear();
    for (const CurveSample& s : samples) {
        first.push_back(Traced(s));
    }
    auto& added = traceScratch.added;
    added.clear();
    const EvaluateTracePoint evaluate = [&](uint16_t parameter) {
        CurveSample s;
        s.parameter = parameter;
        s.point.at = {NO_COORDINATE, NO_COORDINATE, NO_COORDINATE};
        const double value = ParameterValue(r, parameter);
        sampler.evaluate(std::span<const double>(&value, 1), s.point);
        added.push_back(s);
        return Traced(s);
    };
    RefineCurve(first, ANGLE_LIMIT / f, evaluate, traceScratch.refined);
    // The kept samples, old and new, in the order of the refined polyline.
    samples.insert(samples.end(), added.begin(), added.end());
    std::sort(samples.begin(), samples.end(),
              [](const CurveSample& a, const CurveSample& b) { return a.parameter < b.parameter; });
    const auto count = static_cast<int32_t>(traceScratch.refined.size());
    ResizeCurveSamples(buffer, count);
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t parameter = traceScratch.refined[static_cast<size_t>(i)].parameter;
        const auto at =
            std::lower_bound(samples.begin(), samples.end(), parameter,
                             [](const CurveSample& s, uint16_t p) { return s.parameter < p; });
        SetCurveSample(buffer, i, *at);
    }
}

// Draws the buffer as a polyline; true when the pen was lifted somewhere.
bool DrawSamples(ObjHandle* buffer, PlotSampler& sampler, const CurveRange& r) {
    bool lifted = true;
    bool gap = false;
    const int32_t n = CurveSampleCount(buffer);
    for (int32_t i = 0; i < n; ++i) {
        CurveSample s = GetCurveSample(buffer, i);
        if ((s.point.flags & POINT_COMPUTED) == 0) {
            const double value = ParameterValue(r, s.parameter);
            sampler.evaluate(std::span<const double>(&value, 1), s.point);
            SetCurveSample(buffer, i, s);
        }
        int32_t x = 0;
        int32_t y = 0;
        if (!PlotPointToPixel(s.point, x, y, -1)) {
            lifted = true;
            gap = true;
            continue;
        }
        if (lifted) {
            _curPort->moveTo(x, y);
            lifted = false;
        } else {
            _curPort->lineTo(x, y);
        }
    }
    return gap;
}

bool IsConstantBuffer(ObjHandle* buffer) {
    return CurveSamplesState(buffer) == SAMPLES_CONSTANT;
}

// The independence row that lists var, or null when none (or no knowledge yet).
MathObj IndependenceOf(MathObj var) {
    try {
        const ErrorFrame frame;
        return KnIndependenceRow(var);
    } catch (const QvError&) {
        return nullptr;
    }
}

bool IndependentOfAll(MathObj row) {
    return row != nullptr && IndependenceLabel(row).item == IndependenceAllVariables;
}

// A constant point cannot follow its range: the range variable may not be declared
// independent of every variable, and the point must have a coordinate that is not a variable
// declared independent of the range variable.
void CheckConstantPoint(MathObj point, MathObj rangeVar) {
    MathObj rangeRow = IndependenceOf(rangeVar);
    if (IndependentOfAll(rangeRow)) {
        ThrowErrorObj(GraphRangeVarIndepError, rangeVar);
    }
    MathObj shown = point;
    while (shown != nullptr && ObjType(shown) == OBJ_PAREN) {
        shown = GetSubObj(shown, 0);
    }
    const bool listed =
        shown != nullptr && (ObjType(shown) == OBJ_LIST || ObjType(shown) == OBJ_MATRIX);
    const int32_t first = listed ? FirstSubObjIndex(shown) : 0;
    const int32_t count = listed ? SubObjCount(shown) : 1;
    if (listed && count <= first) {
        ThrowErrorObj(GraphDepVarIndepError, point);
    }
    for (int32_t i = first; i < count; ++i) {
        MathObj element = listed ? GetSubObj(shown, i) : shown;
        if (element == nullptr || ObjType(element) != OBJ_VAR || SameObj(element, rangeVar)) {
            return;
        }
        MathObj row = IndependenceOf(element);
        if (!IndependentOfAll(row) && (row == nullptr || row != rangeRow)) {
            return;
        }
    }
    ThrowErrorObj(GraphDepVarIndepError, point);
}

// Sets up a buffer that is not set up yet; answers whether the curve is constant.
bool SetUpSamples(ObjHandle* buffer, MathObj point, MathObj equation, const CurveRange& r,
                  int32_t f) {
    if (CurveSamplesState(buffer) != SAMPLES_NOT_SET_UP) {
        return IsConstantBuffer(buffer);
    }
    const bool constant = !ContainsVariable(point, r.variable);
    if (constant) {
        CheckConstantPoint(point, r.variable);
    }
    const int32_t n = constant ? (_graphGeom.is3D ? f / 2 + 2 : 2) : 4 * f;
    ResizeCurveSamples(buffer, n);
    ResetCurveSamples(buffer);
    SetCurveSamplesState(buffer, constant ? SAMPLES_CONSTANT : SAMPLES_ALONG_RANGE);
    if (!constant) {
        RespaceGeometrically(buffer, equation);
    }
    return constant;
}

// Every sample of the buffer has its value: the curve was computed (on screen) already.
bool AllSamplesComputed(const ObjHandle* buffer) {
    const int32_t n = CurveSampleCount(buffer);
    if (CurveSamplesState(buffer) == SAMPLES_NOT_SET_UP || n == 0) {
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        if ((GetCurveSample(buffer, i).point.flags & POINT_COMPUTED) == 0) {
            return false;
        }
    }
    return true;
}

void Prepare(ObjHandle* buffer, MathObj point, MathObj equation, PlotSampler& sampler,
             const CurveRange& r) {
    // An export draws the samples the screen computed: refining them for the export's finer
    // pixels would compute points again for a picture of what the screen shows.
    if (_graphExporting && AllSamplesComputed(buffer)) {
        return;
    }
    const int32_t f = ResolutionFactor(point);
    const bool constant = SetUpSamples(buffer, point, equation, r, f);
    AdaptSamples(buffer, sampler, r, f, constant);
}

} // namespace

oColor ColourOf(const ColourOption& option) {
    return oColor{option.rgba[0], option.rgba[1], option.rgba[2], 0xFF};
}

void StartCurvePen(const oColor& colour, int32_t style) {
    const auto& m = _dispMetrics;
    const int32_t h = m[M_HALF_PEN];
    int32_t width = h;
    LineStyle dash = LineStyle::DASH_SOLID;
    switch (style) {
    case CURVE_STYLE_NORMAL:
        break;
    case CURVE_STYLE_HEAVY:
    case CURVE_STYLE_ONLY_POINTS:
        width = 2 * h;
        break;
    case CURVE_STYLE_DOTTED:
        dash = LineStyle::DASH_DOTTED;
        break;
    case CURVE_STYLE_DASHED:
        dash = LineStyle::DASH_DASHED;
        break;
    case CURVE_STYLE_MINOR_GRID:
        width = h < 2 ? h : (h + 1) / 2;
        dash = LineStyle::DASH_DOTTED;
        break;
    case CURVE_STYLE_MINOR_GRID_MONO:
        dash = h == m[M_UNIT] ? LineStyle::DASH_DOTTED : LineStyle::DASH_SOLID;
        break;
    case CURVE_STYLE_LIGHT_GRID:
        width = m[M_MARK_PEN];
        break;
    case CURVE_STYLE_EXTRA_HEAVY:
        width = 4 * h;
        break;
    default:
        QV_CHECK(false, "gStartCurve");
        return;
    }
    _curPort->startDeluxeLine(std::max(width, 1), &colour, dash, TransferMode::TM_COPY);
}

CurveRange ReadCurveRange(MathObj equation) {
    if (equation == nullptr || ObjType(equation) != OBJ_EQUAL) {
        ThrowErrorObj(BadRangeSpecError, equation);
    }
    MathObj var = Child(equation, 0);
    MathObj span = Child(equation, 1);
    if (var == nullptr || !IsVarObj(var) || span == nullptr || ObjType(span) != OBJ_RANGE) {
        ThrowErrorObj(BadRangeSpecError, equation);
    }
    CurveRange r;
    r.variable = var;
    r.start = CalcReal(Child(span, 0));
    r.end = CalcReal(Child(span, 1));
    return r;
}

void PrepareCurve(ObjHandle* buffer, MathObj point, MathObj equation) {
    const CurveRange r = ReadCurveRange(equation);
    lastRange = r;
    PlotSampler sampler(point, std::span<const MathObj>(&r.variable, 1), PointDimension());
    Prepare(buffer, point, equation, sampler, r);
}

CurveRange GetCurveRange() {
    return lastRange;
}

void TraceCurve(ObjHandle* buffer, MathObj point, MathObj equation, const oColor& colour,
                int32_t style) {
    if (buffer == nullptr) {
        return;
    }
    const CurveRange r = ReadCurveRange(equation);
    lastRange = r;
    PlotSampler sampler(point, std::span<const MathObj>(&r.variable, 1), PointDimension());
    Prepare(buffer, point, equation, sampler, r);
    StartCurvePen(colour, style);
    {
        // The pen is put down so the port is fit for the next drawing.
        const UndoOnThrow penUp([] {
            try {
                _curPort->endLine();
            } catch (...) {
                // Ending the line writes and polls (a PostScript port writes to its file):
                // what fails there now (the same full disk, a second Escape) is already said
                // by the error on its way to the command.
            }
        });
        const bool gap = DrawSamples(buffer, sampler, r);
        if (gap && IsConstantBuffer(buffer)) {
            // A constant point that leaves the plot somewhere is sampled like any curve.
            const int32_t f = ResolutionFactor(point);
            _curPort->endLine();
            ResizeCurveSamples(buffer, 4 * f);
            ResetCurveSamples(buffer);
            SetCurveSamplesState(buffer, SAMPLES_ALONG_RANGE);
            AdaptSamples(buffer, sampler, r, f, false);
            StartCurvePen(colour, style);
            (void)DrawSamples(buffer, sampler, r);
        }
    }
    // On the way out without an error, a failed write or Escape here reaches the command.
    _curPort->endLine();
}

namespace {

// A curve drawn as squares at N + 1 points along its range.
void DrawOnlyPoints(MathObj elem, MathObj point, MathObj equation, const oColor& colour) {
    const CurveRange r = ReadCurveRange(equation);
    lastRange = r;
    const int32_t n = POINTS_PER_EXPONENT * std::max(GraphDrawMode(GraphOf(elem)), 1);
    PlotSampler sampler(point, std::span<const MathObj>(&r.variable, 1), PointDimension());
    const int32_t size = 2 * _dispMetrics[M_UNIT];
    _curPort->setColors(&colour, nullptr);
    for (int32_t k = 0; k <= n; ++k) {
        PlotPoint p;
        const double value = r.start + k * (r.end - r.start) / n;
        sampler.evaluate(std::span<const double>(&value, 1), p);
        int32_t x = 0;
        int32_t y = 0;
        if (!PlotPointToPixel(p, x, y, -1)) {
            continue;
        }
        const MarkShape shape = MarkerShape(MARKER_BLOCK, size, x, y);
        const oZone z{shape.zone[0], shape.zone[1], shape.zone[2], shape.zone[3], 0, 0};
        _curPort->paintZone(z, &colour);
    }
    _curPort->setColors(nullptr, nullptr);
}

// A family u = a : b * v = c : d: 6e members, v fixed for each.
void DrawFamily(MathObj elem, ObjHandle* buffer, MathObj point, MathObj family,
                const oColor& colour, int32_t style) {
    MathObj along = Child(family, 0);
    MathObj across = Child(family, 1);
    const CurveRange v = ReadCurveRange(across);
    const int32_t members = FAMILY_MEMBERS_PER_EXPONENT * std::max(GraphDrawMode(GraphOf(elem)), 1);
    struct Unbind {
        MathObj var;
        ~Unbind() {
            try {
                UnbindVar(var);
            } catch (const QvError&) {
                // Nothing was bound.
            }
        }
    };
    for (int32_t i = 0; i < members; ++i) {
        BindVarReal(v.variable, v.start + i * (v.end - v.start) / members);
        const Unbind unbind{v.variable};
        ResetCurveSamples(buffer);
        TraceCurve(buffer, point, along, colour, style);
    }
}

} // namespace

void DrawLineElem(MathObj elem) {
    const ElemOptions* options = ElemOptionsOf(elem);
    if (options == nullptr || SubObjCount(elem) < 3) {
        return;
    }
    MathObj point = Child(elem, 1);
    MathObj range = Child(elem, 2);
    const int32_t style = options->popups[OPT_STYLE].value;
    const oColor colour = ColourOf(options->colour);
    if (range != nullptr && ObjType(range) == OBJ_PRODUCT && SubObjCount(range) == 2) {
        if (style != CURVE_STYLE_ONLY_POINTS) {
            DrawFamily(elem, ElemBuffer(elem), point, range, colour, style);
        }
        return;
    }
    if (style == CURVE_STYLE_ONLY_POINTS) {
        DrawOnlyPoints(elem, point, range, colour);
        return;
    }
    TraceCurve(ElemBuffer(elem), point, range, colour, style);
}

} // namespace qv
