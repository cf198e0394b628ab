#include "numeric/integral_segments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "math/numeric_values.h"
#include "numeric/calc_integral.h"
#include "numeric/calc_stack.h"
#include "numeric/integral_judge.h"
#include "numeric/integral_panels.h"
#include "numeric/library_quadrature.h"
#include "numeric/non_finite.h"
#include "numeric/trial_value.h"
#include "numeric/zero_integrand.h"

namespace qv {

namespace {

// All segments together, both methods: a value or a "?" within this many evaluations.
constexpr int64_t SEGMENTS_BUDGET = 300'000;
// More segments than this are not integrated: no value.
constexpr size_t MOST_SEGMENTS = 2'000;
// A peak splits the range only where it is this many times narrower than a finite range;
// over an infinite range, than the middle the panels start from, or where it lies beyond it.
constexpr double NARROW_PEAK = 8;
constexpr double PANELS_MIDDLE = 3;
// The relative tolerance the library's rules are asked for: well within the value's.
constexpr double SEGMENT_TOLERANCE = 1e-9;
// Segments with no value that took at most this many evaluations leave the rest of what a "?" may
// cost to the methods over the whole range.
constexpr int64_t WHOLE_AFTER_SEGMENTS = 30'000;
// A segment narrower than this share of its ends leaves a rule no room between them for its points.
constexpr double THINNEST_SEGMENT = 1e-12;

struct Segment {
    double a = 0;
    double b = 0;
    IntegralEstimate first;  // the panels', or Gauss-Kronrod's where the panels fell short
    IntegralEstimate second; // the double-exponential rules', else Gauss-Kronrod's
    bool secondIsKronrod = false;
    bool sawValues = false;
};

bool PeakSplits(const ShownPoint& p, double lo, double hi) {
    if (std::isfinite(lo) && std::isfinite(hi)) {
        return NARROW_PEAK * p.width < hi - lo;
    }
    return NARROW_PEAK * p.width < 2 * PANELS_MIDDLE || std::fabs(p.x) - p.width > PANELS_MIDDLE;
}

// The points, and around each peak its first segments. A wide peak splits the range only where
// another point does: a half-line segment must not hold the bulk of the integrand far from its
// finite end, where the double-exponential rule for it does not look.
// A segment too thin for a rule's points: within rounding of its ends, or of the range's own
// size (a zero of x^3 solved to 1e-108 beside 0).
bool ThinSegment(double a, double b, double scale) {
    return std::isfinite(a) && std::isfinite(b) &&
           b - a <= THINNEST_SEGMENT * std::max({std::fabs(a), std::fabs(b), scale,
                                                 std::numeric_limits<double>::min()});
}

// Points the panels' refinement and the library's split at the panels' hardest point follow
// over the whole range as well: a segment that ends on a singular point can be harder for the
// panels than the whole range across it.
bool WholeRangeFollows(const ShownPoints& shown, double lo, double hi) {
    return std::all_of(shown.points.begin(), shown.points.end(), [lo, hi](const ShownPoint& p) {
        if (p.kind == ShownKind::PEAK) {
            return !PeakSplits(p, lo, hi);
        }
        return !(p.x > lo && p.x < hi) || p.kind == ShownKind::SINGULAR ||
               p.kind == ShownKind::REMOVABLE || p.kind == ShownKind::KINK;
    });
}

std::vector<double> SplitPoints(const ShownPoints& shown, double lo, double hi) {
    std::vector<double> at;
    const bool split =
        std::any_of(shown.points.begin(), shown.points.end(), [lo, hi](const ShownPoint& p) {
            return (p.kind != ShownKind::PEAK || PeakSplits(p, lo, hi)) && p.x > lo && p.x < hi;
        });
    const bool infinite = !std::isfinite(lo) || !std::isfinite(hi);
    for (const ShownPoint& p : shown.points) {
        if (p.kind == ShownKind::REMOVABLE && infinite) {
            // Over an infinite range a segment loses the tail rules that follow an oscillating
            // factor (sin(x)/x); the whole range's rules step over a single point with no value.
            continue;
        }
        if (p.kind == ShownKind::PEAK) {
            if (split || PeakSplits(p, lo, hi)) {
                at.insert(at.end(), {p.x - p.width, p.x, p.x + p.width});
            }
        } else {
            at.push_back(p.x);
        }
    }
    std::erase_if(at, [lo, hi](double x) { return !(x > lo && x < hi); });
    std::sort(at.begin(), at.end());
    // A point a rounding away from the last split or from an end would leave a segment too thin
    // for any rule's points: the segment beside it takes that sliver.
    double scale = 0;
    for (const double end : {lo, hi}) {
        scale = std::isfinite(end) ? std::max(scale, std::fabs(end)) : scale;
    }
    std::vector<double> kept;
    double last = lo;
    for (const double x : at) {
        if (!ThinSegment(last, x, scale)) {
            kept.push_back(x);
            last = x;
        }
    }
    while (!kept.empty() && ThinSegment(kept.back(), hi, scale)) {
        kept.pop_back();
    }
    return kept;
}

// The panels over one segment, afresh, within a budget.
IntegralEstimate PanelsOver(IntegContext& ctx, double a, double b, int64_t budget) {
    IntegContext p = ctx;
    ClearPanelsPass(p, std::max<int64_t>(budget, 1));
    p.slowTail = false;
    p.hardest = NOT_A_NUMBER;
    p.deepest = 0;
    IntegralEstimate e = PanelsEstimate(p, a, b);
    ctx.valueTolerance = p.valueTolerance;
    if (p.gaveUp) {
        e.settled = false;
        e.value = {NOT_A_NUMBER, NOT_A_NUMBER};
    }
    return e;
}

// The library's rules of one kind over one segment, real integrands only (an imaginary component
// seen spoils the estimate).
IntegralEstimate LibraryOver(const IntegContext& ctx, double a, double b, RuleKind kind,
                             int64_t budget) {
    IntegContext c = ctx;
    c.transform = false;
    c.budget = std::numeric_limits<int64_t>::max();
    c.differential = DifferentialValue(c);
    int64_t spent = 0;
    bool imaginary = false;
    const LibraryFunction f = [&](double x) {
        if (++spent > budget) {
            throw LibraryBudgetSpent{};
        }
        c.evaluations = 0;
        const ComplexValue v = IntegrandAt(c, x);
        imaginary = imaginary || v.im != 0;
        return v.re;
    };
    const LibraryEstimate e = LibraryIntegral(
        f, std::nullopt, {a, b, NOT_A_NUMBER, ctx.frequency, static_cast<double>(budget)},
        SEGMENT_TOLERANCE, kind);
    return {{e.value, 0}, e.error, e.l1, e.ok && !imaginary};
}

bool FiniteEstimate(const IntegralEstimate& e) {
    return std::isfinite(e.value.re) && std::isfinite(e.value.im) && std::isfinite(e.error);
}

// Both methods over each segment, within what is left of the budget shared out among the segments
// still to come. False where a segment's estimate could not be made.
bool EstimateSegments(IntegContext& ctx, std::vector<Segment>& segments) {
    const int64_t start = _integrandEvaluations - TrialsMade();
    for (size_t i = 0; i < segments.size(); ++i) {
        Segment& segment = segments[i];
        const int64_t left = SEGMENTS_BUDGET - (_integrandEvaluations - start);
        const int64_t share = left / static_cast<int64_t>(segments.size() - i);
        if (share <= 0) {
            return false;
        }
        segment.first = PanelsOver(ctx, segment.a, segment.b, share / 2);
        const int64_t after = SEGMENTS_BUDGET - (_integrandEvaluations - start);
        segment.second = LibraryOver(ctx, segment.a, segment.b, RuleKind::DOUBLE_EXPONENTIAL,
                                     std::min(after, share));
        if (!segment.second.settled && FiniteEstimate(segment.first)) {
            // A bump inside a long segment can keep the double-exponential rule from settling
            // within its levels: Gauss-Kronrod, which halves toward it, checks the panels.
            const int64_t rest = SEGMENTS_BUDGET - (_integrandEvaluations - start);
            segment.second = LibraryOver(ctx, segment.a, segment.b, RuleKind::GAUSS_KRONROD,
                                         std::min(rest, share));
            segment.secondIsKronrod = true;
        }
        if (!segment.second.settled) {
            return false;
        }
        segment.sawValues = segment.first.value.re != 0 || segment.first.value.im != 0 ||
                            segment.first.error != 0 || segment.second.l1 > 0;
    }
    return true;
}

// Where the panels could not settle a segment within the whole's tolerance (their budget spent,
// their error too large), Gauss-Kronrod stands for them: still two methods of different kinds.
// A segment where the two disagree is not replaced: that is a refutation.
bool ReplaceWeakPanels(IntegContext& ctx, std::vector<Segment>& segments, double allowed,
                       int64_t left) {
    for (Segment& segment : segments) {
        if (FiniteEstimate(segment.first) && segment.first.error <= allowed) {
            continue;
        }
        if (segment.secondIsKronrod) {
            return false;
        }
        const int64_t before = _integrandEvaluations;
        segment.first = LibraryOver(ctx, segment.a, segment.b, RuleKind::GAUSS_KRONROD, left);
        left -= _integrandEvaluations - before;
        if (!segment.first.settled || left < 0) {
            return false;
        }
    }
    return true;
}

IntegralEstimate Total(const std::vector<Segment>& segments, bool first) {
    IntegralEstimate t{{0, 0}, 0, 0, true};
    for (const Segment& segment : segments) {
        const IntegralEstimate& e = first ? segment.first : segment.second;
        t.value.re += e.value.re;
        t.value.im += e.value.im;
        t.error += e.error;
        t.l1 += e.l1;
    }
    return t;
}

// No sample of either method saw the segment's integrand: only what the expression shows (a step
// or a ramp whose value is 0 there, or an integrand that is 0 as written) says it is 0.
bool UnseenSegmentIsZero(const IntegContext& ctx, const Segment& segment) {
    return ReadShownPoints(ctx.integrand, ctx.variable, segment.a, segment.b).zeroByStep ||
           ZeroAsWritten(ctx.integrand);
}

Verdict JudgeSegments(IntegContext& ctx, std::vector<Segment>& segments, int64_t left,
                      ComplexValue& value) {
    for (const Segment& segment : segments) {
        if (!segment.sawValues && !UnseenSegmentIsZero(ctx, segment)) {
            return Verdict::NONE;
        }
    }
    const IntegralEstimate second = Total(segments, false);
    const double allowed = ctx.valueTolerance * std::hypot(second.value.re, second.value.im);
    const double share = allowed / static_cast<double>(segments.size());
    if (!ReplaceWeakPanels(ctx, segments, share, left)) {
        return Verdict::NONE;
    }
    const IntegralEstimate first = Total(segments, true);
    value = first.value;
    const Verdict verdict = JudgeTwo(first, second, ctx.valueTolerance, FirstError::COUNTED);
    if (verdict != Verdict::VALUE) {
        return verdict == Verdict::ZERO ? verdict : Verdict::NONE;
    }
    // The segments agree one by one, not only in their sum.
    double gaps = 0;
    for (const Segment& segment : segments) {
        gaps += std::hypot(segment.first.value.re - segment.second.value.re,
                           segment.first.value.im - segment.second.value.im);
    }
    return gaps <= ctx.valueTolerance * std::hypot(value.re, value.im) ? Verdict::VALUE
                                                                       : Verdict::NONE;
}

} // namespace

SegmentsOutcome PushInSegments(IntegContext& ctx, double lo, double hi, const ShownPoints& shown) {
    const std::vector<double> at = SplitPoints(shown, lo, hi);
    if (at.empty()) {
        return SegmentsOutcome::NOT_SPLIT;
    }
    if (at.size() + 1 > MOST_SEGMENTS) {
        PushReal(NOT_A_NUMBER);
        return SegmentsOutcome::PUSHED;
    }
    std::vector<Segment> segments;
    double a = lo;
    for (const double x : at) {
        segments.push_back({a, x, {}, {}, false, false});
        a = x;
    }
    segments.push_back({a, hi, {}, {}, false, false});
    // The readings' trials are spent already.
    const int64_t start = _integrandEvaluations - TrialsMade();
    ComplexValue value{0, 0};
    Verdict verdict = Verdict::NONE;
    if (EstimateSegments(ctx, segments)) {
        verdict =
            JudgeSegments(ctx, segments, SEGMENTS_BUDGET - (_integrandEvaluations - start), value);
    }
    if (verdict == Verdict::VALUE) {
        PushComplex(value.re, value.im);
    } else if (verdict == Verdict::ZERO) {
        PushReal(0);
    } else if (WholeRangeFollows(shown, lo, hi) &&
               _integrandEvaluations - start <= WHOLE_AFTER_SEGMENTS) {
        return SegmentsOutcome::WHOLE_MAY_TRY;
    } else {
        PushReal(NOT_A_NUMBER);
    }
    return SegmentsOutcome::PUSHED;
}

} // namespace qv
