#include "numeric/integral_pieces.h"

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
#include "numeric/zero_integrand.h"

namespace qv {

namespace {

// All pieces together, both methods: a value or a "?" within this many evaluations.
constexpr int64_t PIECES_BUDGET = 300'000;
// More pieces than this are not integrated: no value.
constexpr size_t MOST_PIECES = 2'000;
// A peak splits the range only where it is this many times narrower than a finite range;
// over an infinite range, than the middle the panels start from, or where it lies beyond it.
constexpr double NARROW_PEAK = 8;
constexpr double PANELS_MIDDLE = 3;
// The relative tolerance the library's rules are asked for: well within the value's.
constexpr double PIECE_TOLERANCE = 1e-9;
// Pieces with no value that took at most this many evaluations leave the rest of what a "?" may
// cost to the methods over the whole range.
constexpr int64_t WHOLE_AFTER_PIECES = 30'000;
// A piece narrower than this part of its ends leaves a rule no room between them for its points.
constexpr double THINNEST_PIECE = 1e-12;

struct Piece {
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

// The points, and around each peak its first pieces. A wide peak splits the range only where
// another point does: a half-line piece must not hold the bulk of the integrand far from its
// finite end, where the double-exponential rule for it does not look.
// A piece too thin for a rule's points: within rounding of its ends, or of the range's own
// size (a zero of x^3 solved to 1e-108 beside 0).
bool ThinPiece(double a, double b, double scale) {
    return std::isfinite(a) && std::isfinite(b) &&
           b - a <= THINNEST_PIECE * std::max({std::fabs(a), std::fabs(b), scale,
                                               std::numeric_limits<double>::min()});
}

// Points the panels' refinement and the library's split at the panels' hardest point follow
// over the whole range as well: a piece that ends on a singular point can be harder for the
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
            // Over an infinite range a piece loses the tail rules that follow an oscillating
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
    // A point a rounding away from the last split or from an end would leave a piece too thin
    // for any rule's points: the piece beside it takes that sliver.
    double scale = 0;
    for (const double end : {lo, hi}) {
        scale = std::isfinite(end) ? std::max(scale, std::fabs(end)) : scale;
    }
    std::vector<double> kept;
    double last = lo;
    for (const double x : at) {
        if (!ThinPiece(last, x, scale)) {
            kept.push_back(x);
            last = x;
        }
    }
    while (!kept.empty() && ThinPiece(kept.back(), hi, scale)) {
        kept.pop_back();
    }
    return kept;
}

// The panels over one piece, afresh, within a budget.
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

// The library's rules of one kind over one piece, real integrands only (an imaginary part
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
        PIECE_TOLERANCE, kind);
    return {{e.value, 0}, e.error, e.l1, e.ok && !imaginary};
}

bool FiniteEstimate(const IntegralEstimate& e) {
    return std::isfinite(e.value.re) && std::isfinite(e.value.im) && std::isfinite(e.error);
}

// Both methods over each piece, within what is left of the budget shared out among the pieces
// still to come. False where a piece's estimate could not be made.
bool EstimatePieces(IntegContext& ctx, std::vector<Piece>& pieces) {
    const int64_t start = _integrandEvaluations;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        const int64_t left = PIECES_BUDGET - (_integrandEvaluations - start);
        const int64_t share = left / static_cast<int64_t>(pieces.size() - i);
        if (share <= 0) {
            return false;
        }
        piece.first = PanelsOver(ctx, piece.a, piece.b, share / 2);
        const int64_t after = PIECES_BUDGET - (_integrandEvaluations - start);
        piece.second = LibraryOver(ctx, piece.a, piece.b, RuleKind::DOUBLE_EXPONENTIAL,
                                   std::min(after, share));
        if (!piece.second.settled && FiniteEstimate(piece.first)) {
            // A bump inside a long piece can keep the double-exponential rule from settling
            // within its levels: Gauss-Kronrod, which halves toward it, checks the panels.
            const int64_t rest = PIECES_BUDGET - (_integrandEvaluations - start);
            piece.second =
                LibraryOver(ctx, piece.a, piece.b, RuleKind::GAUSS_KRONROD, std::min(rest, share));
            piece.secondIsKronrod = true;
        }
        if (!piece.second.settled) {
            return false;
        }
        piece.sawValues = piece.first.value.re != 0 || piece.first.value.im != 0 ||
                          piece.first.error != 0 || piece.second.l1 > 0;
    }
    return true;
}

// Where the panels could not settle a piece within the whole's tolerance (their budget spent,
// their error too large), Gauss-Kronrod stands for them: still two methods of different kinds.
// A piece where the two disagree is not replaced: that is a refutation.
bool ReplaceWeakPanels(IntegContext& ctx, std::vector<Piece>& pieces, double allowed,
                       int64_t left) {
    for (Piece& piece : pieces) {
        if (FiniteEstimate(piece.first) && piece.first.error <= allowed) {
            continue;
        }
        if (piece.secondIsKronrod) {
            return false;
        }
        const int64_t before = _integrandEvaluations;
        piece.first = LibraryOver(ctx, piece.a, piece.b, RuleKind::GAUSS_KRONROD, left);
        left -= _integrandEvaluations - before;
        if (!piece.first.settled || left < 0) {
            return false;
        }
    }
    return true;
}

IntegralEstimate Total(const std::vector<Piece>& pieces, bool first) {
    IntegralEstimate t{{0, 0}, 0, 0, true};
    for (const Piece& piece : pieces) {
        const IntegralEstimate& e = first ? piece.first : piece.second;
        t.value.re += e.value.re;
        t.value.im += e.value.im;
        t.error += e.error;
        t.l1 += e.l1;
    }
    return t;
}

// No sample of either method saw the piece's integrand: only what the expression shows (a step
// or a ramp whose value is 0 there, or an integrand that is 0 as written) says it is 0.
bool UnseenPieceIsZero(const IntegContext& ctx, const Piece& piece) {
    return ReadShownPoints(ctx.integrand, ctx.variable, piece.a, piece.b).zeroByStep ||
           ZeroAsWritten(ctx.integrand);
}

Verdict JudgePieces(IntegContext& ctx, std::vector<Piece>& pieces, int64_t left,
                    ComplexValue& value) {
    for (const Piece& piece : pieces) {
        if (!piece.sawValues && !UnseenPieceIsZero(ctx, piece)) {
            return Verdict::NONE;
        }
    }
    const IntegralEstimate second = Total(pieces, false);
    const double allowed = ctx.valueTolerance * std::hypot(second.value.re, second.value.im);
    const double share = allowed / static_cast<double>(pieces.size());
    if (!ReplaceWeakPanels(ctx, pieces, share, left)) {
        return Verdict::NONE;
    }
    const IntegralEstimate first = Total(pieces, true);
    value = first.value;
    const Verdict verdict = JudgeTwo(first, second, ctx.valueTolerance, FirstError::COUNTED);
    if (verdict != Verdict::VALUE) {
        return verdict == Verdict::ZERO ? verdict : Verdict::NONE;
    }
    // The pieces agree one by one, not only in their sum.
    double gaps = 0;
    for (const Piece& piece : pieces) {
        gaps += std::hypot(piece.first.value.re - piece.second.value.re,
                           piece.first.value.im - piece.second.value.im);
    }
    return gaps <= ctx.valueTolerance * std::hypot(value.re, value.im) ? Verdict::VALUE
                                                                       : Verdict::NONE;
}

} // namespace

PiecesOutcome PushInPieces(IntegContext& ctx, double lo, double hi, const ShownPoints& shown) {
    const std::vector<double> at = SplitPoints(shown, lo, hi);
    if (at.empty()) {
        return PiecesOutcome::NOT_SPLIT;
    }
    if (at.size() + 1 > MOST_PIECES) {
        PushReal(NOT_A_NUMBER);
        return PiecesOutcome::PUSHED;
    }
    std::vector<Piece> pieces;
    double a = lo;
    for (const double x : at) {
        pieces.push_back({a, x, {}, {}, false, false});
        a = x;
    }
    pieces.push_back({a, hi, {}, {}, false, false});
    const int64_t start = _integrandEvaluations;
    ComplexValue value{0, 0};
    Verdict verdict = Verdict::NONE;
    if (EstimatePieces(ctx, pieces)) {
        verdict = JudgePieces(ctx, pieces, PIECES_BUDGET - (_integrandEvaluations - start), value);
    }
    if (verdict == Verdict::VALUE) {
        PushComplex(value.re, value.im);
    } else if (verdict == Verdict::ZERO) {
        PushReal(0);
    } else if (WholeRangeFollows(shown, lo, hi) &&
               _integrandEvaluations - start <= WHOLE_AFTER_PIECES) {
        return PiecesOutcome::WHOLE_MAY_TRY;
    } else {
        PushReal(NOT_A_NUMBER);
    }
    return PiecesOutcome::PUSHED;
}

} // namespace qv
