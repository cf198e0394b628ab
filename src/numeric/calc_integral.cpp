#include "numeric/calc_integral.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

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
    if (++ctx.evaluations > MAX_INTEGRAND_EVALUATIONS) {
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

ComplexValue AdaptiveStep(IntegContext& ctx, const Panel& p, int32_t depth);

ComplexValue Refine(IntegContext& ctx, const Panel& p, const std::array<Panel, 3>& parts,
                    int32_t depth) {
    const ComplexValue w = PanelQuad(p);
    const ComplexValue s = Add(Add(PanelQuad(parts[0]), PanelQuad(parts[1])), PanelQuad(parts[2]));
    if (std::isnan(s.re) || std::isnan(s.im)) {
        return s;
    }
    if (depth >= ctx.depthLimit) {
        return {NOT_A_NUMBER, NOT_A_NUMBER};
    }
    if (std::fabs(s.re - w.re) + std::fabs(s.im - w.im) <= ctx.tolerance) {
        return {(3 * s.re - w.re) / 2, (3 * s.im - w.im) / 2};
    }
    const ComplexValue middle = AdaptiveStep(ctx, parts[1], depth + 1);
    const ComplexValue left = AdaptiveStep(ctx, parts[0], depth + 2);
    const ComplexValue right = AdaptiveStep(ctx, parts[2], depth + 2);
    return Add(Add(left, middle), right);
}

ComplexValue AdaptiveStep(IntegContext& ctx, const Panel& p, int32_t depth) {
    return Refine(ctx, p, Split(ctx, p), depth);
}

// The integrand's magnitude: of the real and imaginary parts' magnitudes (non-finite ones
// as 0) in ascending order, the one halfway between the first positive one and the last.
template <size_t N>
double Scale(std::array<double, N> parts) {
    for (double& v : parts) {
        v = std::isfinite(v) ? std::fabs(v) : 0;
    }
    std::sort(parts.begin(), parts.end());
    for (size_t i = 0; i < N; ++i) {
        if (parts[i] > 0) {
            return parts[(i + N - 1) / 2];
        }
    }
    return 0;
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
    const double base = settings.base;
    ctx.depthLimit = settings.depthLimit;
    double scale = Scale<6>({p.f1.re, p.f1.im, p.fm.re, p.fm.im, p.f3.re, p.f3.im});
    if (scale != 0) {
        ctx.tolerance = scale * base;
        return AdaptiveStep(ctx, p, 0);
    }
    // An integrand that vanishes at the first three points takes its scale from the nine
    // points of the first refinement, so that its tolerance is not 0.
    const std::array<Panel, 3> parts = Split(ctx, p);
    std::array<double, 18> values{};
    size_t k = 0;
    for (const Panel& part : parts) {
        for (const ComplexValue& f : {part.f1, part.fm, part.f3}) {
            values[k++] = f.re;
            values[k++] = f.im;
        }
    }
    scale = Scale<18>(values);
    ctx.tolerance = scale * base;
    return Refine(ctx, p, parts, 0);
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
