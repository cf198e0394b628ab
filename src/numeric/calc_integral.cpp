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
#include "math/declarations.h"
#include "math/engine_settings.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_derivative.h"
#include "numeric/calc_stack.h"
#include "numeric/integral_check.h"
#include "numeric/integral_judge.h"
#include "numeric/integral_panels.h"
#include "numeric/integrand_frequency.h"
#include "numeric/non_finite.h"
#include "numeric/trial_value.h"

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
// A panel's two rules are believed once it spans at most this phase of the integrand's
// fastest oscillation; wider, its points sample the oscillation at random and may agree by
// chance.
constexpr double RESOLVED_PHASE = 3;
// The three sub-panels a panel splits into span 1 - 2 GAUSS_OFFSET, 4 GAUSS_OFFSET - 1 and
// 1 - 2 GAUSS_OFFSET of it. A three-point rule errs by its width to the 7th power times the
// integrand's 6th derivative, so where that term leads, the sub-panels' sum errs by this part
// of the whole panel's rule: 2 (1 - 2 GAUSS_OFFSET)^7 + (4 GAUSS_OFFSET - 1)^7.
constexpr double SUBPANEL_ERROR_RATIO = 0.015127858471547;
// A resolved panel's rules are taken to err by their leading terms once its difference has
// fallen to this part of its parent's: the leading term gives SUBPANEL_ERROR_RATIO for the
// middle sub-panel and far less for the outer ones.
constexpr double ASYMPTOTIC_SHARE = 1.0 / 50;
// What is left of the error of the extrapolated value is the next term, which for an
// integrand that oscillates at k over a panel of width h is about 8e-5 (k h)^2 of the
// difference (measured against 30-digit integrals over phases from 0.1 to 3); taken ten
// times over.
constexpr double EXTRAPOLATED_ERROR_SHARE = 1e-3;
// The difference of a panel's two rules for g(x) cos(kx), g smooth, is about 7.5e-7 (k h)^6
// times its width h times the amplitude (measured over phases from 0.3 to 3); a difference
// beyond this bound comes from something else than the oscillation.
constexpr double OSCILLATION_DIFFERENCE = 2e-6;
// Until then its error is at least this many times its width times its points' largest
// value: all that it may hold.
constexpr double UNRESOLVED_SHARE = 2;
// The tail beyond X of g(x) cos(kx), g decreasing, is at most 2 g(X) / k for each of the real
// and imaginary parts; g(X) is taken from the tail panel's points as if g fell as 1/x^2.
constexpr double TAIL_SHARE = 4;
// The part of the tolerance of the whole value left to the ranges integrated once more.
constexpr double GOAL_MARGIN = 0.5;
// The part of the value's tolerance left to the tail; the rest is the resolved panels'.
constexpr double TAIL_SHARE_OF_TOLERANCE = 0.5;
// An oscillating tail's mapped amplitude |F(t)| = |f(1/t)| / t^2 stays bounded where f falls
// as 1/x^2; grown by more than this between two refinements, it falls slower.
constexpr double SLOW_TAIL_GROWTH = 2;
// Where an infinite range changes from the plain to the mapped variable.
constexpr double INFINITE_SPLIT = 3;
// Errors together within this part of the integral's size leave a value known to the
// arithmetic's reach: a value of 0 (the integral of sin over a period) settles there, where
// the value's own tolerance could never be met.
constexpr double ZERO_GOAL_SHARE = 3e-13;
// A panel settles in about this many evaluations once it follows the oscillation: an
// integrand that would need more panels than the budget allows is not tried.
constexpr double EVALUATIONS_PER_RESOLVED_PANEL = 3;

// The trials the readers of one integral's expression may make (its points, its frequency, its
// oscillating factor), all together: past them the integral has no value. A reading that
// needs more (thousands of jumps of many steps) is beyond what the methods could take anyway.
constexpr int64_t READING_BUDGET = 100'000;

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
    // The mapped panel that reaches x = infinity, its error bounded as an oscillating tail's.
    bool tail = false;
};

double Size(ComplexValue z) {
    return std::fabs(z.re) + std::fabs(z.im);
}

// The phase of the fastest oscillation across the panel, in the variable of the integrand:
// infinite for a mapped panel that reaches t = 0, x = infinity.
double PanelPhase(const IntegContext& ctx, const Panel& p) {
    if (!ctx.transform) {
        return ctx.frequency * std::fabs(p.b - p.a);
    }
    if (p.a == 0 || p.b == 0) {
        return std::numeric_limits<double>::infinity();
    }
    return ctx.frequency * std::fabs(1 / p.a - 1 / p.b);
}

double LargestValue(const std::array<Panel, 3>& parts) {
    double largest = 0;
    for (const Panel& part : parts) {
        largest = std::max({largest, Size(part.f1), Size(part.fm), Size(part.f3)});
    }
    return largest;
}

// The error a panel too wide for the integrand's oscillation is taken to have whatever its
// rules say: what it may hold, or for the mapped tail x >= X = 1/t0 what an oscillating tail
// whose amplitude falls beyond X may hold. Mapped, |f(x)| = |F(t)| t^2, and an amplitude that
// falls as 1/x^2 gives g(X) = |F(t)| t0^2 from any of the panel's points.
struct Unresolved {
    double error = 0;
    bool tail = false;
};

Unresolved UnresolvedError(const IntegContext& ctx, const Panel& p,
                           const std::array<Panel, 3>& parts) {
    if (ctx.frequency == 0 || PanelPhase(ctx, p) <= RESOLVED_PHASE) {
        return {};
    }
    const double width = std::fabs(p.b - p.a);
    const double largest = LargestValue(parts);
    const double held = UNRESOLVED_SHARE * width * largest;
    if (!ctx.transform || (p.a != 0 && p.b != 0) || !ctx.meanZeroTail) {
        return {held, false};
    }
    const double tail = TAIL_SHARE * width * width * largest / ctx.frequency;
    return tail < held ? Unresolved{tail, true} : Unresolved{held, false};
}

// Whether a resolved panel's two rules err by their leading terms, the oscillation's: its
// difference has fallen to ASYMPTOTIC_SHARE of its parent's, and it is no larger than the
// oscillation alone gives at its phase. A panel beside a singular point, whose difference is
// far below its parent's but set by the singular point's nearness, is so left to the plain
// rule.
bool LeadingTermsLead(const IntegContext& ctx, const Panel& p, const Refined& r,
                      double parentDifference) {
    const double phase = PanelPhase(ctx, p);
    const double oscillation =
        OSCILLATION_DIFFERENCE * std::pow(phase, 6) * std::fabs(p.b - p.a) * LargestValue(r.parts);
    return r.difference <= ASYMPTOTIC_SHARE * parentDifference && r.difference <= oscillation;
}

Refined RefinePanel(IntegContext& ctx, const Panel& p, int32_t depth, double parentDifference) {
    Refined r{Split(ctx, p), {}, 0, 0, depth};
    const ComplexValue w = PanelQuad(p);
    const ComplexValue s =
        Add(Add(PanelQuad(r.parts[0]), PanelQuad(r.parts[1])), PanelQuad(r.parts[2]));
    r.value = {(3 * s.re - w.re) / 2, (3 * s.im - w.im) / 2};
    r.difference = Size({s.re - w.re, s.im - w.im});
    const Unresolved unresolved = UnresolvedError(ctx, p, r.parts);
    r.tail = unresolved.tail;
    if (r.tail) {
        const double largest = LargestValue(r.parts);
        ctx.slowTail =
            ctx.slowTail || (ctx.tailLargest > 0 && largest > SLOW_TAIL_GROWTH * ctx.tailLargest);
        ctx.tailLargest = std::max(ctx.tailLargest, largest);
        // A tail's rules sample its oscillation at random: it is taken as 0, within its bound.
        r.value = {};
        r.error = unresolved.error;
        return r;
    }
    // A panel that follows the oscillation cannot agree by chance: its rules are believed.
    const bool resolved = ctx.frequency > 0 && PanelPhase(ctx, p) <= RESOLVED_PHASE;
    if (resolved && ctx.smooth && LeadingTermsLead(ctx, p, r, parentDifference)) {
        // Both rules' errors are their leading terms: the sub-panels' sum errs by
        // SUBPANEL_ERROR_RATIO of the whole panel's rule, so extrapolating takes the leading
        // term out of the value, and what is left is the next term.
        r.value = {(s.re - SUBPANEL_ERROR_RATIO * w.re) / (1 - SUBPANEL_ERROR_RATIO),
                   (s.im - SUBPANEL_ERROR_RATIO * w.im) / (1 - SUBPANEL_ERROR_RATIO)};
        const double phase = PanelPhase(ctx, p);
        r.error = r.difference * std::min(SUBPANEL_ERROR_RATIO / (1 - SUBPANEL_ERROR_RATIO),
                                          EXTRAPOLATED_ERROR_SHARE * phase * phase);
        return r;
    }
    // A panel across a kink may agree by chance however well it follows the oscillation.
    const double floor = resolved && ctx.smooth ? 0 : PARENT_ERROR_SHARE * parentDifference;
    r.error = std::max({r.difference, floor, unresolved.error});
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
    [[nodiscard]] double magnitude() const { return std::hypot(value.re, value.im); }
};

bool IsFinite(const Totals& t) {
    return std::isfinite(t.value.re) && std::isfinite(t.value.im) && std::isfinite(t.error);
}

// The panels of a range: a heap with the largest error in front, and the oscillating tail
// apart. The tail's error is a bound, not the rules' error, so it answers to the whole value's
// tolerance only: held to each panel's, it would drive the resolved part out without end.
class Panels {
public:
    void add(const Refined& r) {
        totals_.add(r, 1);
        if (r.tail) {
            tail_ = r;
            return;
        }
        heap_.push_back(r);
        std::push_heap(heap_.begin(), heap_.end(), ByError);
    }
    // Takes out the panel of the largest error while it is beyond the tolerance of the
    // integral's size, else the tail where it holds more than its share of the value's
    // tolerance, else again the panel of the largest error.
    Refined takeWorst(const IntegContext& ctx) {
        const bool eachSettled =
            heap_.empty() || heap_.front().error <= ctx.tolerance * totals_.size;
        const double tailShare =
            TAIL_SHARE_OF_TOLERANCE *
            (ctx.errorGoal > 0 ? ctx.errorGoal : ctx.valueTolerance * totals_.magnitude());
        if (tail_ && (heap_.empty() || (eachSettled && tail_->error > tailShare))) {
            Refined worst = *tail_;
            tail_.reset();
            totals_.add(worst, -1);
            return worst;
        }
        std::pop_heap(heap_.begin(), heap_.end(), ByError);
        Refined worst = heap_.back();
        heap_.pop_back();
        totals_.add(worst, -1);
        return worst;
    }
    // Every panel but the tail within the tolerance of the integral's size, and the errors
    // together within the tolerance of its value.
    [[nodiscard]] bool settled(const IntegContext& ctx) const {
        const bool each = heap_.empty() || heap_.front().error <= ctx.tolerance * totals_.size;
        const double goal =
            ctx.errorGoal > 0 ? ctx.errorGoal : ctx.valueTolerance * totals_.magnitude();
        return each && (totals_.error <= goal || totals_.error <= ZERO_GOAL_SHARE * totals_.size);
    }
    // The running sums taken afresh.
    void resum() {
        totals_ = {};
        for (const Refined& r : heap_) {
            totals_.add(r, 1);
        }
        if (tail_) {
            totals_.add(*tail_, 1);
        }
    }
    [[nodiscard]] const Totals& totals() const { return totals_; }

private:
    static bool ByError(const Refined& u, const Refined& v) { return u.error < v.error; }

    std::vector<Refined> heap_;
    std::optional<Refined> tail_;
    Totals totals_;
};

// A range's value, the sum of its panels' errors and of their sizes.
struct Estimate {
    ComplexValue value;
    double error = 0;
    double size = 0;
};

constexpr Estimate UNDEFINED{{NOT_A_NUMBER, NOT_A_NUMBER}, 0, 0};

bool IsUndefined(const Estimate& e) {
    return std::isnan(e.value.re) || std::isnan(e.value.im);
}

// The integral over the panel, refining always the panel whose error is largest until every
// panel's error is within the tolerance of the integral's size and the errors together are
// within the tolerance of its value. The tolerance so follows the integrand wherever it turns
// out to be large (e^-x over [0, 1000] is found at the left end however small it is at the
// first points), while each panel is judged by itself: a part the rule cannot resolve
// (cos(2/t) near 0, the tail of an oscillating integrand mapped by t = 1/x) settles once its
// panels are too small to matter. A panel wider than the integrand's oscillation allows counts
// all it may hold as its error. Undefined past the depth limit, the evaluation budget or the
// narrowest panel, and where a value or an error is not finite: an integrand infinite at a
// point, or a pole the panels close in on, has no integral to give.
Estimate GlobalAdaptive(IntegContext& ctx, const Panel& p) {
    Panels panels;
    panels.add(RefinePanel(ctx, p, 0, 0));
    while (true) {
        if (!IsFinite(panels.totals())) {
            return UNDEFINED;
        }
        if (panels.settled(ctx)) {
            panels.resum();
            if (panels.settled(ctx)) {
                return {panels.totals().value, panels.totals().error, panels.totals().size};
            }
        }
        if (ctx.slowTail) {
            ctx.gaveUp = true;
            return UNDEFINED;
        }
        const Refined worst = panels.takeWorst(ctx);
        if (worst.depth >= ctx.depthLimit || TooNarrow(worst)) {
            return UNDEFINED;
        }
        if (!ctx.transform && worst.depth + 1 > ctx.deepest) {
            ctx.deepest = worst.depth + 1;
            ctx.hardest = Mid(worst.parts[0].a, worst.parts[2].b);
        }
        for (const Panel& part : worst.parts) {
            panels.add(RefinePanel(ctx, part, worst.depth + 1, worst.difference));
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

Estimate AdaptiveIntegrate(IntegContext& ctx, bool transform, double a, double b) {
    ctx.transform = transform;
    ctx.evaluations = 0;
    ctx.differential = DifferentialValue(ctx);
    if (transform) {
        a = Inverse(a);
        b = Inverse(b);
    }
    const ComplexValue fm = IntegrandAt(ctx, Mid(a, b));
    const Panel p = MakePanel(ctx, a, b, fm);
    const Tolerances settings = SettingsTolerances();
    // Relative to the integral's size: never finer than the arithmetic can give.
    ctx.tolerance = std::max(settings.base, MIN_RELATIVE_TOLERANCE);
    ctx.valueTolerance = std::max(settings.base, VALUE_TOLERANCE);
    ctx.depthLimit = settings.depthLimit;
    return GlobalAdaptive(ctx, p);
}

// Pushes the range's value and adds its error to the integral's.
void PushEstimate(IntegContext& ctx, const Estimate& e) {
    ctx.error += e.error;
    ctx.size += e.size;
    PushComplex(e.value.re, e.value.im);
}

bool IsExactZero(const Estimate& e) {
    return e.value.re == 0 && e.value.im == 0 && e.error == 0;
}

void IntegrateRange(IntegContext& ctx, bool transform, double a, double b) {
    ctx.largest = 0;
    const Estimate whole = AdaptiveIntegrate(ctx, transform, a, b);
    if (!IsUndefined(whole) || ctx.gaveUp) {
        // Halves of a range that ran out of evaluations or of progress would do no better.
        PushEstimate(ctx, whole);
        return;
    }
    // Halves whose points all miss what the first pass saw (e^(-x^2) over a huge range)
    // would each report 0 with no error: that is no value.
    const bool sawValues = ctx.largest > 0;
    const double m =
        transform ? 1 / (SPLIT_LOW / a + SPLIT_HIGH / b) : SPLIT_LOW * a + SPLIT_HIGH * b;
    const Estimate low = AdaptiveIntegrate(ctx, transform, a, m);
    const Estimate high = AdaptiveIntegrate(ctx, transform, m, b);
    const bool blind = sawValues && IsExactZero(low) && IsExactZero(high);
    PushEstimate(ctx, blind ? UNDEFINED : low);
    PushEstimate(ctx, blind ? UNDEFINED : high);
    AddTop();
}

// The integral over [lo, hi] with lo < hi, an end of which may be infinite, in ranges;
// answers their number.
int32_t PushRanges(IntegContext& ctx, double lo, double hi) {
    const double inf = std::numeric_limits<double>::infinity();
    if (std::isfinite(lo) && std::isfinite(hi)) {
        IntegrateRange(ctx, false, lo, hi);
        return 1;
    }
    if (std::isfinite(lo)) {
        const double c = lo == 0 ? INFINITE_SPLIT : 2 * std::fabs(lo);
        IntegrateRange(ctx, false, lo, c);
        IntegrateRange(ctx, true, c, inf);
        AddTop();
        return 2;
    }
    if (std::isfinite(hi)) {
        const double c = hi == 0 ? -INFINITE_SPLIT : -2 * std::fabs(hi);
        IntegrateRange(ctx, true, -inf, c);
        IntegrateRange(ctx, false, c, hi);
        AddTop();
        return 2;
    }
    IntegrateRange(ctx, true, -inf, -INFINITE_SPLIT);
    IntegrateRange(ctx, false, -INFINITE_SPLIT, INFINITE_SPLIT);
    AddTop();
    IntegrateRange(ctx, true, INFINITE_SPLIT, inf);
    AddTop();
    return 3;
}

bool WithinItsError(const IntegContext& ctx, ComplexValue v, int32_t ranges) {
    return ctx.error <= ctx.valueTolerance * std::hypot(v.re, v.im) ||
           ctx.error <= ZERO_GOAL_SHARE * ranges * ctx.size;
}

// Whether the integrand holds a kink: a panel across one errs by more than its rules' leading
// terms.
bool HasKink(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) == OBJ_ABS || ObjType(obj) == OBJ_PIECEWISE) {
        return true;
    }
    if (ObjType(obj) == OBJ_APPLY && SubObjCount(obj) > 0 && GetSubObj(obj, 0) != nullptr) {
        BindNumberOrName(GetSubObj(obj, 0));
        const int32_t code = SymbolCodeOf(GetSubObj(obj, 0));
        if (code == FLOOR_CODE || code == CEILING_CODE || code == ROUND_CODE || code == MOD_CODE ||
            code == MIN_CODE || code == MAX_CODE) {
            return true;
        }
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (HasKink(GetSubObj(obj, i))) {
            return true;
        }
    }
    return false;
}

// The integral's value, or NaN where the readings of its expression spend their budget.
void PushWithinReadingBudget(IntegContext& ctx, double lo, double hi) {
    uint8_t* const top = _calcStackTop;
    try {
        const ReadingBudget reading(READING_BUDGET);
        ctx.frequency = FastestFrequency(ctx.integrand, ctx.variable, lo, hi);
        ctx.smooth = !HasKink(ctx.integrand);
        JudgeAndPush(ctx, lo, hi);
    } catch (const ReadingBudgetSpent&) {
        // What was pushed on the way is no part of the value.
        _calcStackTop = top;
        PushReal(NOT_A_NUMBER);
    }
}

} // namespace

ComplexValue IntegrandAt(IntegContext& ctx, double x) {
    if (++ctx.evaluations > _integrandEvaluationBudget || ++ctx.total > ctx.budget) {
        ctx.gaveUp = true;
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
    const double size = std::fabs(value.re) + std::fabs(value.im);
    if (std::isfinite(size)) {
        ctx.largest = std::max(ctx.largest, size);
        if (size > 0 && ctx.valuesNotZero != nullptr) {
            ++*ctx.valuesNotZero;
        }
    }
    return value;
}

void ClearPanelsPass(IntegContext& ctx, int64_t budget) {
    ctx.error = 0;
    ctx.size = 0;
    ctx.errorGoal = 0;
    ctx.total = 0;
    ctx.gaveUp = false;
    ctx.tailLargest = 0;
    ctx.budget = budget;
}

// The differential's value, by which every integrand value is divided.
double DifferentialValue(const IntegContext& ctx) {
    {
        const ScopedValue<bool> fromBounds(_estimateFromBounds, true);
        CalcVarValue(ctx.variable);
    }
    return PopReal();
}

// The panels' estimate. The ranges' values are believed together only where their errors
// together are within the tolerance of their sum (or within the arithmetic's reach of 0).
// Ranges that cancel one another (the tails of cos(3x) e^(-x^2/4) against its middle) are
// integrated once more, each to a share of the tolerance of the sum the first time found.
IntegralEstimate PanelsEstimate(IntegContext& ctx, double lo, double hi) {
    const int32_t ranges = PushRanges(ctx, lo, hi);
    ComplexValue v = PopComplex();
    const double goal = std::max(ctx.valueTolerance * std::hypot(v.re, v.im) * GOAL_MARGIN / ranges,
                                 ZERO_GOAL_SHARE * ctx.size);
    // A goal below what the arithmetic can give of the integral's size is never met.
    if (ranges > 1 && !WithinItsError(ctx, v, ranges) && std::isfinite(ctx.error) &&
        goal > MIN_RELATIVE_TOLERANCE * ctx.size && std::isfinite(goal)) {
        ctx.error = 0;
        ctx.size = 0;
        ctx.errorGoal = goal;
        (void)PushRanges(ctx, lo, hi);
        v = PopComplex();
    }
    const bool finite = std::isfinite(v.re) && std::isfinite(v.im) && std::isfinite(ctx.error);
    // Exactly 0 with no error: no point saw the integrand (or all fell on its zeros), which
    // says nothing; the library's rules decide alone.
    const bool blind = v.re == 0 && v.im == 0 && ctx.error == 0;
    return {v, ctx.error, ctx.size, finite && !blind && WithinItsError(ctx, v, ranges)};
}

// How far from 0 the integral's finite panels reach.
double FiniteExtent(double lo, double hi) {
    double extent = INFINITE_SPLIT;
    for (const double end : {lo, hi}) {
        if (std::isfinite(end)) {
            extent = std::max(extent, 2 * std::fabs(end));
        }
    }
    return extent;
}

// Whether the panels can follow the oscillation over the finite part within their budget.
bool PanelsCanFollow(const IntegContext& ctx, double lo, double hi) {
    const double span = std::isfinite(lo) && std::isfinite(hi) ? hi - lo : FiniteExtent(lo, hi);
    return ctx.frequency * span / RESOLVED_PHASE * EVALUATIONS_PER_RESOLVED_PANEL <=
           static_cast<double>(ctx.budget);
}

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
    } else {
        PushWithinReadingBudget(ctx, lo, hi);
    }
    if (exchanged) {
        NegateTop();
    }
}

} // namespace qv
