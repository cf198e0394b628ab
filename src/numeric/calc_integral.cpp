#include "numeric/calc_integral.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/engine_settings.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_derivative.h"
#include "numeric/calc_stack.h"
#include "numeric/non_finite.h"

namespace qv {

int64_t _integrandEvaluations = 0;

namespace {

// sqrt(3/5) / 2: the outer Gauss points sit this fraction of the width from the middle.
constexpr double GAUSS_OFFSET = 0.3872983346207417;
constexpr double OUTER_WEIGHT = 0.2777777777777778;
constexpr double MIDDLE_WEIGHT = 0.4444444444444444;
// Where a range whose integral came out undefined is split for the one retry.
constexpr double SPLIT_LOW = 0.512345;
constexpr double SPLIT_HIGH = 0.487655;
constexpr double MIN_TOLERANCE = 1e-20;
constexpr double MIN_RELATIVE_TOLERANCE = 1e-13;
// A panel's error is taken as at least this part of its parent's: a panel whose two rules
// agree by chance (an integrand that oscillates faster than the points can follow) is not
// believed at once where its parent was far from settled.
constexpr double PARENT_ERROR_SHARE = 1.0 / 64;
// Narrower than this many units of the last place of its ends, a panel's points no longer
// stand apart: refining it further says nothing.
constexpr double NARROWEST_PANEL_ULPS = 128;
constexpr int32_t DEFAULT_DEPTH_LIMIT = 43;
// Where an infinite range changes from the plain to the mapped variable.
constexpr double INFINITE_SPLIT = 3;

// The integral being computed.
struct IntegContext {
    MathObj integrand = nullptr;
    MathObj variable = nullptr;
    double tolerance = 0;
    double differential = 1;
    bool transform = false;
    int32_t depthLimit = DEFAULT_DEPTH_LIMIT;
    int64_t evaluations = 0;
};

// 1 for the outermost integral, one more for each integrand being evaluated around it.
int32_t integralNesting = 1;

struct Panel {
    double a = 0;
    double b = 0;
    ComplexValue f1;
    ComplexValue fm;
    ComplexValue f3;
};

ComplexValue Add(ComplexValue a, ComplexValue b) {
    return {a.re + b.re, a.im + b.im};
}

ComplexValue IntegrandAt(IntegContext& ctx, double x) {
    if (++ctx.evaluations > _integrandEvaluationBudget) {
        return {NOT_A_NUMBER, NOT_A_NUMBER};
    }
    ++_integrandEvaluations;
    struct Scope {
        IntegContext& ctx;
        bool savedEstimate;
        explicit Scope(IntegContext& c)
            : ctx(c)
            , savedEstimate(_estimateFromBounds) {
            ++integralNesting;
            _estimateFromBounds = true;
        }
        ~Scope() {
            _estimateFromBounds = savedEstimate;
            --integralNesting;
            try {
                UnbindVar(ctx.variable);
            } catch (const QvError&) {
                // Nothing to undo: the binding was never made.
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope(Scope&&) = delete;
        Scope& operator=(Scope&&) = delete;
    };
    ComplexValue value;
    {
        const Scope scope(ctx);
        BindVarReal(ctx.variable, ctx.transform ? 1 / x : x);
        Calc(ctx.integrand);
        value = PopComplex();
    }
    xCheckAbort();
    value.re /= ctx.differential;
    value.im /= ctx.differential;
    if (ctx.transform) {
        value.re /= -(x * x);
        value.im /= -(x * x);
    }
    return value;
}

double Mid(double a, double b) {
    return (a + b) / 2;
}
double X1(const Panel& p) {
    return Mid(p.a, p.b) - GAUSS_OFFSET * (p.b - p.a);
}
double X3(const Panel& p) {
    return Mid(p.a, p.b) + GAUSS_OFFSET * (p.b - p.a);
}

// A panel over [a, b] whose middle value is known: evaluates the two outer points.
Panel MakePanel(IntegContext& ctx, double a, double b, ComplexValue fm) {
    Panel p{a, b, {}, fm, {}};
    p.f1 = IntegrandAt(ctx, X1(p));
    p.f3 = IntegrandAt(ctx, X3(p));
    return p;
}

ComplexValue PanelQuad(const Panel& p) {
    const double w = p.b - p.a;
    return {w * ((p.f1.re + p.f3.re) * OUTER_WEIGHT + p.fm.re * MIDDLE_WEIGHT),
            w * ((p.f1.im + p.f3.im) * OUTER_WEIGHT + p.fm.im * MIDDLE_WEIGHT)};
}

// Three sub-panels around the panel's known points: six new evaluations.
std::array<Panel, 3> Split(IntegContext& ctx, const Panel& p) {
    const double x1 = X1(p);
    const double x3 = X3(p);
    const double left = 2 * x1 - p.a;
    const double right = 2 * x3 - p.b;
    return {MakePanel(ctx, p.a, left, p.f1), MakePanel(ctx, left, right, p.fm),
            MakePanel(ctx, right, p.b, p.f3)};
}

// A panel with its three sub-panels evaluated: the refined value, extrapolated from the two
// rules, the size of their difference, and the error it stands for.
struct Refined {
    std::array<Panel, 3> parts;
    ComplexValue value;
    double difference = 0;
    double error = 0;
    int32_t depth = 0;
};

Refined RefinePanel(IntegContext& ctx, const Panel& p, int32_t depth, double parentDifference) {
    Refined r{Split(ctx, p), {}, 0, 0, depth};
    const ComplexValue w = PanelQuad(p);
    const ComplexValue s =
        Add(Add(PanelQuad(r.parts[0]), PanelQuad(r.parts[1])), PanelQuad(r.parts[2]));
    r.value = {(3 * s.re - w.re) / 2, (3 * s.im - w.im) / 2};
    r.difference = std::fabs(s.re - w.re) + std::fabs(s.im - w.im);
    r.error = std::max(r.difference, PARENT_ERROR_SHARE * parentDifference);
    return r;
}

bool TooNarrow(const Refined& r) {
    const double a = r.parts[0].a;
    const double b = r.parts[2].b;
    return std::fabs(b - a) <= NARROWEST_PANEL_ULPS * std::numeric_limits<double>::epsilon() *
                                   std::max(std::fabs(a), std::fabs(b));
}

// The sum of the panels' values, of their sizes and of their errors.
struct Totals {
    ComplexValue value;
    double size = 0;
    double error = 0;

    void add(const Refined& r, double sign) {
        value = {value.re + sign * r.value.re, value.im + sign * r.value.im};
        size += sign * std::hypot(r.value.re, r.value.im);
        error += sign * r.error;
    }
};

Totals Sum(const std::vector<Refined>& heap) {
    Totals sum;
    for (const Refined& r : heap) {
        sum.add(r, 1);
    }
    return sum;
}

bool IsFinite(const Totals& t) {
    return std::isfinite(t.value.re) && std::isfinite(t.value.im) && std::isfinite(t.error);
}

// The integral over the panel, refining always the panel whose error is largest until every
// panel's error is within the tolerance of the integral's size. The tolerance so follows the
// integrand wherever it turns out to be large (e^-x over [0, 1000] is found at the left end
// however small it is at the first points), while each panel is judged by itself: a part the
// rule cannot resolve (cos(2/t) near 0, the tail of an oscillating integrand mapped by
// t = 1/x) settles once its panels are too small to matter, where the errors' sum could only
// be met by resolving it. Undefined past the depth limit, the evaluation budget or the
// narrowest panel, and where a value or an error is not finite: an integrand infinite at a
// point, or a pole the panels close in on, has no integral to give.
ComplexValue GlobalAdaptive(IntegContext& ctx, const Panel& p) {
    const auto byError = [](const Refined& u, const Refined& v) {
        return u.error < v.error;
    };
    std::vector<Refined> heap{RefinePanel(ctx, p, 0, 0)};
    Totals totals = Sum(heap);
    while (true) {
        if (!IsFinite(totals)) {
            return {NOT_A_NUMBER, NOT_A_NUMBER};
        }
        // The running size is taken afresh before it is believed.
        if (heap.front().error <= ctx.tolerance * totals.size) {
            totals = Sum(heap);
            if (heap.front().error <= ctx.tolerance * totals.size) {
                return totals.value;
            }
        }
        std::pop_heap(heap.begin(), heap.end(), byError);
        const Refined worst = heap.back();
        heap.pop_back();
        totals.add(worst, -1);
        if (worst.depth >= ctx.depthLimit || TooNarrow(worst)) {
            return {NOT_A_NUMBER, NOT_A_NUMBER};
        }
        for (const Panel& part : worst.parts) {
            heap.push_back(RefinePanel(ctx, part, worst.depth + 1, worst.difference));
            totals.add(heap.back(), 1);
            std::push_heap(heap.begin(), heap.end(), byError);
        }
    }
}

struct Tolerances {
    double base = MIN_TOLERANCE;
    int32_t depthLimit = DEFAULT_DEPTH_LIMIT;
};

// The notebook's tolerance for this nesting level and its depth limit.
Tolerances SettingsTolerances() {
    const std::optional<NumericIntegralSettings> settings =
        seam<EngineSettings>().numericIntegral();
    if (!settings) {
        return {};
    }
    const double t = integralNesting <= 1   ? settings->epsilon
                     : integralNesting == 2 ? settings->epsilon2
                                            : settings->epsilonN;
    const int32_t levels = settings->levels;
    return {std::max(t, MIN_TOLERANCE), levels > 0 ? levels : DEFAULT_DEPTH_LIMIT};
}

double Inverse(double x) {
    return std::isinf(x) ? 0 : 1 / x;
}

ComplexValue AdaptiveIntegrate(IntegContext& ctx, bool transform, double a, double b) {
    ctx.transform = transform;
    ctx.evaluations = 0;
    {
        const ScopedValue<bool> fromBounds(_estimateFromBounds, true);
        CalcVarValue(ctx.variable);
    }
    ctx.differential = PopReal();
    if (transform) {
        a = Inverse(a);
        b = Inverse(b);
    }
    const ComplexValue fm = IntegrandAt(ctx, Mid(a, b));
    const Panel p = MakePanel(ctx, a, b, fm);
    const Tolerances settings = SettingsTolerances();
    // Relative to the integral's size: never finer than the arithmetic can give.
    ctx.tolerance = std::max(settings.base, MIN_RELATIVE_TOLERANCE);
    ctx.depthLimit = settings.depthLimit;
    return GlobalAdaptive(ctx, p);
}

void IntegrateRange(IntegContext& ctx, bool transform, double a, double b) {
    const ComplexValue v = AdaptiveIntegrate(ctx, transform, a, b);
    if (!std::isnan(v.re) && !std::isnan(v.im)) {
        PushComplex(v.re, v.im);
        return;
    }
    const double m =
        transform ? 1 / (SPLIT_LOW / a + SPLIT_HIGH / b) : SPLIT_LOW * a + SPLIT_HIGH * b;
    const ComplexValue lower = AdaptiveIntegrate(ctx, transform, a, m);
    PushComplex(lower.re, lower.im);
    const ComplexValue upper = AdaptiveIntegrate(ctx, transform, m, b);
    PushComplex(upper.re, upper.im);
    AddTop();
}

} // namespace

void CalcIntegral(MathObj integral) {
    MathObj integrand = SubObjCount(integral) > 0 ? GetSubObj(integral, 0) : nullptr;
    IntegContext ctx;
    ctx.integrand = integrand;
    ctx.variable = FindIntegrationVar(integrand);
    if (integrand == nullptr || ctx.variable == nullptr) {
        ThrowErrorObj(NoDifferentialError, integral);
    }
    if (SubObjCount(integral) != 3 || GetSubObj(integral, 1) == nullptr ||
        GetSubObj(integral, 2) == nullptr) {
        ThrowErrorObj(TooAbstractError, integral);
    }
    Calc(GetSubObj(integral, 2));
    double hi = PopReal();
    Calc(GetSubObj(integral, 1));
    double lo = PopReal();
    const bool exchanged = lo > hi;
    if (exchanged) {
        std::swap(lo, hi);
    }
    const double inf = std::numeric_limits<double>::infinity();
    if (std::isnan(lo) || std::isnan(hi)) {
        PushReal(NOT_A_NUMBER);
    } else if (lo == inf || hi == -inf) {
        // Both ends at the same infinity.
        PushInt(0);
    } else if (std::isfinite(lo) && std::isfinite(hi)) {
        IntegrateRange(ctx, false, lo, hi);
    } else if (std::isfinite(lo)) {
        const double c = lo == 0 ? INFINITE_SPLIT : 2 * std::fabs(lo);
        IntegrateRange(ctx, false, lo, c);
        IntegrateRange(ctx, true, c, inf);
        AddTop();
    } else if (std::isfinite(hi)) {
        const double c = hi == 0 ? -INFINITE_SPLIT : -2 * std::fabs(hi);
        IntegrateRange(ctx, true, -inf, c);
        IntegrateRange(ctx, false, c, hi);
        AddTop();
    } else {
        IntegrateRange(ctx, true, -inf, -INFINITE_SPLIT);
        IntegrateRange(ctx, false, -INFINITE_SPLIT, INFINITE_SPLIT);
        AddTop();
        IntegrateRange(ctx, true, INFINITE_SPLIT, inf);
        AddTop();
    }
    if (exchanged) {
        NegateTop();
    }
}

} // namespace qv
