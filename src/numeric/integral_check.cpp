#include "numeric/integral_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "framework/scoped_value.h"
#include "math/numeric_values.h"
#include "math/store.h"
#include "numeric/calc_stack.h"
#include "numeric/integral_balls.h"
#include "numeric/integral_judge.h"
#include "numeric/integral_panels.h"
#include "numeric/integral_segments.h"
#include "numeric/integrand_frequency.h"
#include "numeric/integrand_terms.h"
#include "numeric/library_quadrature.h"
#include "numeric/non_finite.h"
#include "numeric/odd_integrand.h"
#include "numeric/oscillating_factor.h"
#include "numeric/shown_points.h"
#include "numeric/trial_value.h"
#include "numeric/zero_integrand.h"

namespace qv {

namespace {

// The library's rules stop (no estimate) where they ask for more than this, or for more than
// a caller's smaller budget: the first rule, asked before the panels, and each one after.
constexpr int64_t FIRST_CHECK_BUDGET = 150'000;
constexpr int64_t LIBRARY_BUDGET = 150'000;
// What one integral may cost in all, and what it may cost where it ends with no value.
constexpr int64_t WHOLE_BUDGET = 1'000'000;
constexpr int64_t NO_VALUE_BUDGET = 300'000;
// The panels' first pass: what a "?" may cost with both of the library's rules after it.
constexpr int64_t QUICK_BUDGET = 150'000;
// What the panels leave of the million for the library's second rule.
constexpr int64_t SECOND_CHECK_RESERVE = 50'000;
// Panels that follow an oscillation of k radians a unit over a span s, where they needed more
// than a "?" may cost, took 6 to 17 times k s evaluations in all (measured over the drawn
// oscillations): where this many times k s is beyond what the million leaves, they would not
// settle within it (sin(46349 x)^2 over [0, pi]), and the "?" comes within its own budget.
constexpr double EVALUATIONS_PER_RADIAN = 5;
// The relative tolerance the library's rules are asked for: well within the value's.
constexpr double LIBRARY_TOLERANCE = 1e-9;
// A phase the arithmetic gives to this many radians at the range's farthest point is beyond
// what doubles resolve: no rule can follow the oscillation.
constexpr double LARGEST_PHASE_ERROR = 1e-3;

struct LibraryBudget {
    int64_t spent = 0;
    int64_t most = 0;
};

// The real or imaginary part of the integrand for the library's rules: each value counted
// with the panels' and polled for an interruption (IntegrandAt), within the library's budget.
LibraryFunction LibraryPart(IntegContext& ctx, LibraryBudget& budget, bool imaginary,
                            bool& sawImaginary) {
    return [&ctx, &budget, imaginary, &sawImaginary](double x) {
        if (++budget.spent > budget.most) {
            throw LibraryBudgetSpent{};
        }
        ctx.evaluations = 0;
        const ComplexValue v = IntegrandAt(ctx, x);
        sawImaginary = sawImaginary || v.im != 0;
        return imaginary ? v.im : v.re;
    };
}

// One estimate by the library's rules of one kind, the imaginary part too where the
// integrand has one.
IntegralEstimate LibraryCheckWhole(const IntegContext& panels, double lo, double hi, RuleKind kind,
                                   LibraryBudget& budget, const OscillatingSplit* split) {
    IntegContext ctx = panels;
    ctx.transform = false;
    ctx.budget = std::numeric_limits<int64_t>::max();
    ctx.differential = DifferentialValue(ctx);
    IntegContext rest = ctx;
    if (split != nullptr) {
        rest.integrand = split->rest.get();
    }
    bool sawImaginary = false;
    const auto part = [&](bool imaginary) {
        std::optional<OscillatingFactor> factor;
        if (split != nullptr) {
            factor = OscillatingFactor{LibraryPart(rest, budget, imaginary, sawImaginary),
                                       split->sine, split->k, split->phase, split->sign};
        }
        return LibraryIntegral(LibraryPart(ctx, budget, imaginary, sawImaginary), factor,
                               {lo, hi, panels.hardest, panels.smooth ? panels.frequency : 0,
                                static_cast<double>(budget.most - budget.spent)},
                               LIBRARY_TOLERANCE, kind);
    };
    const LibraryEstimate re = part(false);
    LibraryEstimate im{0, 0, 0, true};
    if (sawImaginary && re.ok) {
        im = part(true);
    }
    return {{re.value, im.value}, re.error + im.error, re.l1 + im.l1, re.ok && im.ok};
}

// Over an infinite range, the estimates of a sum's terms, each by the rules made for it (its
// own oscillating factor for Ooura's rules), added; the whole integrand's where it is no sum
// or the range is finite (where a term's tiny oscillation, 1e-20 cos(1e8 x) beside 1, would
// ask for digits the whole does not need).
IntegralEstimate LibraryCheck(const IntegContext& panels, double lo, double hi, RuleKind kind,
                              LibraryBudget& budget, const OscillatingSplit* split) {
    const bool infinite = !std::isfinite(lo) || !std::isfinite(hi);
    const std::vector<OwnedObj> terms =
        infinite ? SumTermIntegrands(panels.integrand) : std::vector<OwnedObj>{};
    if (terms.empty()) {
        return LibraryCheckWhole(panels, lo, hi, kind, budget, split);
    }
    IntegralEstimate total{{0, 0}, 0, 0, true};
    for (const OwnedObj& term : terms) {
        IntegContext ctx = panels;
        ctx.integrand = term.get();
        ctx.frequency = FastestFrequency(ctx.integrand, ctx.variable, lo, hi);
        const std::optional<OscillatingSplit> own =
            infinite ? SplitOscillatingFactor(ctx.integrand, ctx.variable, ctx.frequency)
                     : std::nullopt;
        const IntegralEstimate e =
            LibraryCheckWhole(ctx, lo, hi, kind, budget, own ? &*own : nullptr);
        total = {{total.value.re + e.value.re, total.value.im + e.value.im},
                 total.error + e.error,
                 total.l1 + e.l1,
                 total.settled && e.settled};
        if (!total.settled) {
            break;
        }
    }
    return total;
}

// An oscillation whose phase the arithmetic cannot give over the range.
bool BeyondTheArithmetic(const IntegContext& ctx, double lo, double hi) {
    return !std::isfinite(ctx.frequency) ||
           ctx.frequency * FiniteExtent(lo, hi) * std::numeric_limits<double>::epsilon() >
               LARGEST_PHASE_ERROR;
}

// The library's rules for one integral: the oscillating factor of an infinite range, the
// kinds in the order they are asked, and the evaluations left to them.
struct Checker {
    std::optional<OscillatingSplit> split;
    RuleKind firstKind = RuleKind::DOUBLE_EXPONENTIAL;
    RuleKind secondKind = RuleKind::GAUSS_KRONROD;
    LibraryBudget budget;

    IntegralEstimate check(const IntegContext& ctx, double lo, double hi, RuleKind kind) {
        return LibraryCheck(ctx, lo, hi, kind, budget, split ? &*split : nullptr);
    }
};

// spent: the evaluations the balls took before, which a "?" counts too.
Checker MakeChecker(const IntegContext& ctx, double lo, double hi, int64_t spent) {
    Checker c;
    const bool infinite = !std::isfinite(lo) || !std::isfinite(hi);
    if (infinite) {
        c.split = SplitOscillatingFactor(ctx.integrand, ctx.variable, ctx.frequency);
    }
    // Gauss-Kronrod (in pieces over a finite range or an infinite range's middle) for an
    // integrand that oscillates, the double-exponential rules for singular ends, half-lines and
    // the line.
    if (ctx.frequency > 0) {
        std::swap(c.firstKind, c.secondKind);
    }
    // The readings' trials and what the balls took are spent already: the first rule gets
    // what is left, so that a "?" comes within its budget.
    const int64_t used = TrialsMade() + spent;
    const int64_t left = std::max<int64_t>(NO_VALUE_BUDGET - SECOND_CHECK_RESERVE - used, 0);
    c.budget = {used, used + std::min({FIRST_CHECK_BUDGET, _integrandEvaluationBudget, left})};
    return c;
}

// Whether an estimate of the library is confident: settled with its error within the
// tolerance of its value.
bool Confident(const IntegralEstimate& e, double tolerance) {
    return e.settled && e.error <= tolerance * std::hypot(e.value.re, e.value.im);
}

// The panels' estimate confirmed by the library's rules: the first kind's, else the second's,
// else the first again with the range split where the panels found the integrand hardest.
Verdict ConfirmEstimate(IntegContext& ctx, Checker& checker, const IntegralEstimate& panels,
                        const IntegralEstimate& first, double lo, double hi) {
    Verdict verdict = JudgeTwo(panels, first, ctx.valueTolerance, FirstError::IGNORED);
    if (verdict != Verdict::UNDECIDED) {
        return verdict;
    }
    // Panels settled within what a "?" may cost leave the checks the rest of it, so that a "?"
    // comes within it; panels that took more (where the first rule was confident before them)
    // are checked in full.
    const int64_t spent = std::max<int64_t>(ctx.total, 0) + checker.budget.spent;
    const int64_t left = spent < NO_VALUE_BUDGET ? NO_VALUE_BUDGET - spent : LIBRARY_BUDGET;
    checker.budget.most =
        checker.budget.spent + std::min({LIBRARY_BUDGET, _integrandEvaluationBudget, left});
    verdict = JudgeTwo(panels, checker.check(ctx, lo, hi, checker.secondKind), ctx.valueTolerance,
                       FirstError::IGNORED);
    if (verdict == Verdict::UNDECIDED && std::isfinite(ctx.hardest)) {
        verdict = JudgeTwo(panels, checker.check(ctx, lo, hi, checker.firstKind),
                           ctx.valueTolerance, FirstError::IGNORED);
    }
    return verdict;
}

// No rule of either method saw a value other than 0: the integrand may live between all
// their points (a narrow peak far out), so they say nothing; the integral is 0 only where the
// expression shows the integrand is 0 throughout (where the rules may also have met a point
// with no value, 0/x^2 where x^2 rounds to 0).
std::optional<Verdict> WhereNothingWasSeen(const IntegContext& ctx) {
    if (ctx.valuesNotZero == nullptr || *ctx.valuesNotZero > 0) {
        return std::nullopt;
    }
    return ctx.zeroByStep || ZeroAsWritten(ctx.integrand) ? Verdict::ZERO : Verdict::NONE;
}

// The panels' estimate within a budget of evaluations, afresh.
IntegralEstimate PanelsWithin(IntegContext& ctx, double lo, double hi, int64_t budget) {
    ClearPanelsPass(ctx, budget);
    return PanelsEstimate(ctx, lo, hi);
}

// What the evaluations spent so far leave of what an integral with no value may cost.
int64_t LeftOfNoValueBudget(const IntegContext& ctx, const Checker& checker) {
    return std::max<int64_t>(
        NO_VALUE_BUDGET - std::max<int64_t>(ctx.total, 0) - checker.budget.spent, 0);
}

// Whether the integral over [m, hi], half of a range symmetric about m, has a value of its own
// that both methods give.
bool HalfHasValue(IntegContext& ctx, Checker& checker, double m, double hi) {
    IntegContext half = ctx;
    half.deepest = 0;
    half.hardest = NOT_A_NUMBER;
    const int64_t share = LeftOfNoValueBudget(ctx, checker) / 2;
    const IntegralEstimate panels = PanelsWithin(half, m, hi, share);
    ctx.total = std::max<int64_t>(ctx.total, 0) + std::max<int64_t>(half.total, 0);
    if (!panels.settled) {
        return false;
    }
    Verdict verdict = Verdict::UNDECIDED;
    for (const RuleKind kind : {checker.firstKind, checker.secondKind}) {
        checker.budget.most =
            checker.budget.spent + std::min({LIBRARY_BUDGET, _integrandEvaluationBudget,
                                             LeftOfNoValueBudget(ctx, checker)});
        verdict = JudgeTwo(panels, checker.check(half, m, hi, kind), ctx.valueTolerance,
                           FirstError::IGNORED);
        if (verdict != Verdict::UNDECIDED) {
            break;
        }
    }
    return verdict == Verdict::VALUE || verdict == Verdict::ZERO;
}

// Both methods place their points symmetric about the middle of a finite range, and about 0 on
// the line, so both give an integrand odd about it 0 whether its integral exists (x e^(-x^2)
// over the line) or not (x cos x over the line, a pole no reading found): the 0 stands where
// half the range has a value of its own.
Verdict OddZeroChecked(IntegContext& ctx, Checker& checker, Verdict verdict, double lo, double hi) {
    if (verdict != Verdict::ZERO) {
        return verdict;
    }
    const std::optional<double> centre = OddCentre(ctx, lo, hi);
    if (!centre) {
        return verdict;
    }
    return HalfHasValue(ctx, checker, *centre, hi) ? Verdict::ZERO : Verdict::NONE;
}

Verdict Confirm(IntegContext& ctx, Checker& checker, const IntegralEstimate& panels,
                const IntegralEstimate& first, double lo, double hi) {
    return OddZeroChecked(ctx, checker, ConfirmEstimate(ctx, checker, panels, first, lo, hi), lo,
                          hi);
}

void PushVerdict(const IntegContext& ctx, Verdict verdict, ComplexValue value) {
    verdict = WhereNothingWasSeen(ctx).value_or(verdict);
    if (verdict == Verdict::VALUE) {
        PushComplex(value.re, value.im);
    } else if (verdict == Verdict::ZERO) {
        PushReal(0);
    } else {
        PushReal(NOT_A_NUMBER);
    }
}

// Where the panels could not settle: rules of the two kinds that agree give the value, else
// the panels go again with what is left of the integral's million where they ran out of
// evaluations on their first pass and the library's first rule is confident.
void PushUnsettled(IntegContext& ctx, Checker& checker, const IntegralEstimate& first,
                   std::optional<IntegralEstimate> second, double lo, double hi, bool mayRerun) {
    const int64_t spent = std::max<int64_t>(ctx.total, 0) + checker.budget.spent;
    if (!second) {
        // Should the second rule not confirm the first, the integral has no value: what it
        // takes must leave the "?" within its budget.
        const int64_t left = NO_VALUE_BUDGET - spent;
        checker.budget.most =
            checker.budget.spent +
            std::max<int64_t>(std::min({LIBRARY_BUDGET, _integrandEvaluationBudget, left}), 0);
        second = checker.check(ctx, lo, hi, checker.secondKind);
    }
    Verdict verdict = JudgeTwo(first, *second, ctx.valueTolerance, FirstError::COUNTED);
    if (verdict == Verdict::ZERO && (std::isinf(lo) || std::isinf(hi))) {
        // Rules whose points lie symmetric about 0 give an odd integrand 0 over the line,
        // whether its integral exists (x e^(-x^2)) or not (x cos(x)): only the panels tell.
        verdict = Verdict::NONE;
    }
    verdict = OddZeroChecked(ctx, checker, verdict, lo, hi);
    if (verdict != Verdict::NONE || !mayRerun) {
        PushVerdict(ctx, verdict, first.value);
        return;
    }
    const IntegralEstimate panels =
        PanelsWithin(ctx, lo, hi, WHOLE_BUDGET - spent - checker.budget.spent);
    PushVerdict(ctx,
                panels.settled ? JudgeTwo(panels, first, ctx.valueTolerance, FirstError::IGNORED)
                               : Verdict::NONE,
                panels.value);
}

// The library's two rules for an oscillating integrand, asked before the panels: where the
// first is confident over a finite range and the second can neither confirm nor refute it,
// the panels may take the integral's million to confirm it; otherwise only what keeps a "?"
// within NO_VALUE_BUDGET.
struct EarlyChecks {
    std::optional<IntegralEstimate> first;
    std::optional<IntegralEstimate> second;
    int64_t panelBudget = 0;
};

EarlyChecks CheckFirst(const IntegContext& ctx, Checker& checker, double lo, double hi) {
    EarlyChecks early;
    early.panelBudget = QUICK_BUDGET;
    if (!(ctx.frequency > 0)) {
        return early;
    }
    early.first = checker.check(ctx, lo, hi, checker.firstKind);
    // Should the panels fail after the checks, the "?" comes within its budget.
    early.panelBudget =
        std::min(QUICK_BUDGET, LeftOfNoValueBudget(ctx, checker) - SECOND_CHECK_RESERVE);
    if (!Confident(*early.first, ctx.valueTolerance)) {
        early.panelBudget = QUICK_BUDGET;
        return early;
    }
    checker.budget.most = checker.budget.spent + SECOND_CHECK_RESERVE;
    early.second = checker.check(ctx, lo, hi, checker.secondKind);
    // Where the two rules agree, their value stands should the panels fail: the panels need
    // no more than their first budget. Where the second cannot settle (tanh-sinh over many
    // periods of a finite range), only the panels can confirm the first.
    const Verdict verdict =
        JudgeTwo(*early.first, *early.second, ctx.valueTolerance, FirstError::COUNTED);
    if (verdict == Verdict::UNDECIDED && std::isfinite(lo) && std::isfinite(hi) &&
        FastestFrequencyOfPowers(ctx.integrand, ctx.variable, lo, hi) * (hi - lo) *
                EVALUATIONS_PER_RADIAN <=
            static_cast<double>(WHOLE_BUDGET - checker.budget.spent)) {
        early.panelBudget = WHOLE_BUDGET - checker.budget.spent;
    }
    return early;
}

// The value the methods over samples agree on, 0, or none. The panels' estimate stands where a
// rule of the library confirms it; where the panels cannot settle, rules of the library's two
// kinds that agree give the value.
void JudgeBySamples(IntegContext& ctx, double lo, double hi, const ShownPoints& shown,
                    int64_t ballsSpent) {
    if (shown.unbounded) {
        // More pieces than the rules may take: no value, and no sample need be taken to say so.
        PushReal(NOT_A_NUMBER);
        return;
    }
    if (BeyondTheArithmetic(ctx, lo, hi)) {
        PushReal(NOT_A_NUMBER);
        return;
    }
    const ScopedValue<bool> zeroByStep(ctx.zeroByStep, shown.zeroByStep);
    int64_t valuesNotZero = 0;
    const ScopedValue<int64_t*> counted(ctx.valuesNotZero, &valuesNotZero);
    // The range split at the points the expression shows, each piece judged on its own.
    if (PushInSegments(ctx, lo, hi, shown) == SegmentsOutcome::PUSHED) {
        return;
    }
    // What the pieces saw is no sample of the methods over the whole range.
    valuesNotZero = 0;
    Checker checker = MakeChecker(ctx, lo, hi, ballsSpent);
    ctx.meanZeroTail =
        checker.split && FastestFrequency(checker.split->rest.get(), ctx.variable, lo, hi) == 0;
    EarlyChecks early = CheckFirst(ctx, checker, lo, hi);
    ctx.budget = early.panelBudget;
    const bool canFollow = PanelsCanFollow(ctx, lo, hi);
    IntegralEstimate panels;
    if (canFollow) {
        panels = PanelsWithin(ctx, lo, hi, early.panelBudget);
    }
    const bool sawNothing = panels.value.re == 0 && panels.value.im == 0 && panels.error == 0;
    if (!panels.settled && canFollow && !ctx.gaveUp && !sawNothing) {
        // The panels met what has no integral (a pole, a value not finite).
        PushReal(NOT_A_NUMBER);
        return;
    }
    if (!early.first) {
        early.first = checker.check(ctx, lo, hi, checker.firstKind);
    }
    if (panels.settled) {
        PushVerdict(ctx, Confirm(ctx, checker, panels, *early.first, lo, hi), panels.value);
        return;
    }
    const bool mayRerun = canFollow && ctx.gaveUp && !ctx.slowTail &&
                          early.panelBudget == QUICK_BUDGET &&
                          Confident(*early.first, ctx.valueTolerance) &&
                          ctx.frequency * FiniteExtent(lo, hi) * EVALUATIONS_PER_RADIAN <=
                              static_cast<double>(WHOLE_BUDGET);
    PushUnsettled(ctx, checker, *early.first, early.second, lo, hi, mayRerun);
}

} // namespace

// The certified value where the balls give one; else the value the methods over samples agree
// on, kept only where it lies inside the balls' enclosure (where they found one).
void JudgeAndPush(IntegContext& ctx, double lo, double hi) {
    const ShownPoints shown = ReadShownPoints(ctx.integrand, ctx.variable, lo, hi);
    const std::optional<BallProgram> program = IntegrandBalls(ctx);
    const PointsByBalls checked = CheckPointsByBalls(program, shown, lo, hi);
    if (checked.provenPole || checked.shown.diverges) {
        // A pole the integral cannot pass: no value, and no sample need be taken to say so.
        PushReal(NOT_A_NUMBER);
        return;
    }
    const BallVerdict balls = JudgeByBalls(ctx, lo, hi, checked.shown, program);
    if (balls.kind == BallVerdictKind::VALUE) {
        PushComplex(balls.value.re, balls.value.im);
        return;
    }
    if (balls.kind == BallVerdictKind::ZERO) {
        PushReal(0);
        return;
    }
    if (shown.diverges) {
        // The readers' pole, which the balls could not refute with a value.
        PushReal(NOT_A_NUMBER);
        return;
    }
    JudgeBySamples(ctx, lo, hi, shown, balls.spent);
    if (balls.enclosure) {
        const ComplexValue v = PopComplex();
        const bool inside = std::hypot(v.re - balls.enclosure->midRe,
                                       v.im - balls.enclosure->midIm) <= balls.enclosure->radius;
        PushComplex(inside ? v.re : NOT_A_NUMBER, inside ? v.im : NOT_A_NUMBER);
    }
}

} // namespace qv
