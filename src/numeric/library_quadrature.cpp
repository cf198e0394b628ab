#include "numeric/library_quadrature.h"

#include <algorithm>
#include <array>
#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/quadrature/ooura_fourier_integrals.hpp>
#include <boost/math/quadrature/sinh_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <cmath>
#include <exception>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "numeric/library_assertion.h"

namespace qv {

std::function<void(LibraryEstimate&)> _libraryEstimateHook;

namespace {

namespace bq = boost::math::quadrature;

// Gauss-Kronrod halves its intervals at most this many times (the library's default); the
// budget a check may take ends it sooner.
constexpr unsigned GAUSS_KRONROD_DEPTH = 15;
// tanh-sinh halves its step at most this many times (the library's default is 15): a few
// thousand points, where an integrable singular end is met to full precision long before.
constexpr size_t TANH_SINH_REFINEMENTS = 10;
// Each piece of a finite range with an oscillation spans at most this many of its periods:
// the 30-point Gauss rule inside the Kronrod rule follows that many with digits to spare, so
// the pair's difference is an honest error estimate, and each piece takes the pair once (a
// piece whose value cancels to rounding would otherwise be halved for a relative tolerance
// it can never meet).
constexpr double PERIODS_PER_PIECE = 5;
constexpr unsigned PIECE_DEPTH = 0;
constexpr double KRONROD_POINTS = 61;
// What tanh-sinh takes over a piece of a few periods, about, to settle.
constexpr double TANH_SINH_POINTS_PER_PIECE = 120;
// Where an infinite range with a known oscillating factor leaves its finite middle for
// Ooura's rules: the ends Calculate's own panels use.
constexpr double OOURA_SPLIT = 3;
// The double-exponential rules converge so fast that a few more points take them near full
// precision: they are asked for this part of the tolerance too.
constexpr double DOUBLE_EXPONENTIAL_SHARE = 1e-3;
// Ooura's rules reach near full precision on a tail that falls smoothly at little cost: they
// are asked for this part of the tolerance, so that a tail whose value is small beside its
// size still has its digits.
constexpr double OOURA_TOLERANCE_SHARE = 1e-3;
// The narrowest finite range, for its ends, that tanh-sinh is given.
constexpr double TANH_SINH_NARROWEST = 16 * std::numeric_limits<double>::epsilon();

// The library chooses between a rule's one- and two-argument forms by what the integrand
// accepts, which a std::function does not say: a lambda of one argument does.
auto OneArgument(const LibraryFunction& f) {
    return [&f](double x) {
        return f(x);
    };
}

LibraryEstimate Checked(double value, double error, double l1) {
    LibraryEstimate e{value, error, l1, std::isfinite(value) && std::isfinite(error)};
    if (!e.ok) {
        return {};
    }
    return e;
}

// Runs one rule; a rule that throws gives no estimate. The library reports a singular point
// met, a tail that does not fall or a sum that diverges by its exceptions (domain, evaluation
// and overflow errors), and a check of its own that failed by LibraryAssertionFailed; the
// budget ends a rule the same way.
template <typename Rule>
LibraryEstimate Guarded(Rule rule) {
    try {
        return rule();
    } catch (const LibraryBudgetSpent&) {
        return {};
    } catch (const LibraryAssertionFailed&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

// An infinite value of the integrand farther than this part of the range from both ends is
// none of a singular end's (whose values overflow only a rounding away from it): the integrand
// passes what doubles hold over part of the range (e^(1000x) past x = 0.71), or has a pole
// there. tanh-sinh has no value to give then; and where all its points on one side are
// infinite, its own check would fail.
constexpr double INFINITE_AWAY_FROM_ENDS = 1e-6;

struct InfiniteInsideRange : std::runtime_error {
    InfiniteInsideRange()
        : std::runtime_error("infinite inside the range") {}
};

LibraryEstimate TanhSinh(const LibraryFunction& f, double a, double b, double tolerance) {
    // The rule's abscissas near an end of a range a few doubles wide round onto the end itself,
    // where the rule may not evaluate: such a range has no estimate.
    if (b - a <= TANH_SINH_NARROWEST * std::max(std::fabs(a), std::fabs(b)) ||
        !std::isfinite(b - a)) {
        return {};
    }
    // Refused at the first infinite value away from the ends, before the rule's check could fail.
    const double away = INFINITE_AWAY_FROM_ENDS * (b - a);
    const auto watched = [&f, a, b, away](double x) {
        const double v = f(x);
        if (std::isinf(v) && x - a > away && b - x > away) {
            throw InfiniteInsideRange();
        }
        return v;
    };
    return Guarded([&] {
        bq::tanh_sinh<double> rule(TANH_SINH_REFINEMENTS);
        double error = 0;
        double l1 = 0;
        const double v =
            rule.integrate(watched, a, b, tolerance * DOUBLE_EXPONENTIAL_SHARE, &error, &l1);
        return Checked(v, error, l1);
    });
}

LibraryEstimate GaussKronrod(const LibraryFunction& f, double a, double b, double tolerance,
                             unsigned depth) {
    return Guarded([&] {
        double error = 0;
        double l1 = 0;
        const double v = bq::gauss_kronrod<double, 61>::integrate(OneArgument(f), a, b, depth,
                                                                  tolerance, &error, &l1);
        return Checked(v, error, l1);
    });
}

LibraryEstimate ExpSinh(const LibraryFunction& f, double a, double b, double tolerance) {
    return Guarded([&] {
        bq::exp_sinh<double> rule;
        double error = 0;
        double l1 = 0;
        const double v =
            rule.integrate(OneArgument(f), a, b, tolerance * DOUBLE_EXPONENTIAL_SHARE, &error, &l1);
        return Checked(v, error, l1);
    });
}

LibraryEstimate SinhSinh(const LibraryFunction& f, double tolerance) {
    return Guarded([&] {
        bq::sinh_sinh<double> rule;
        double error = 0;
        double l1 = 0;
        const double v =
            rule.integrate(OneArgument(f), tolerance * DOUBLE_EXPONENTIAL_SHARE, &error, &l1);
        return Checked(v, error, l1);
    });
}

LibraryEstimate Sum(const LibraryEstimate& u, const LibraryEstimate& v) {
    if (!u.ok || !v.ok) {
        return {};
    }
    return Checked(u.value + v.value, u.error + v.error, u.l1 + v.l1);
}

// The tail beyond c (toward +infinity, or -infinity where leftward) of g(x) sign trig(kx +
// phase), as h(t) = g(c +- t) times trig(theta +- kt), theta = kc + phase, opened into
// cos(kt) and sin(kt) terms for Ooura's two rules. Their error estimates are relative.
LibraryEstimate OouraTail(const OscillatingFactor& factor, double c, bool leftward,
                          double tolerance) {
    return Guarded([&] {
        const double direction = leftward ? -1 : 1;
        const auto h = [&](double t) {
            return factor.g(c + direction * t);
        };
        const double theta = factor.k * c + factor.phase;
        const double cosTheta = std::cos(theta);
        const double sinTheta = std::sin(theta);
        // trig(theta + direction kt) = a cos(kt) + b sin(kt)
        const double a = factor.sine ? sinTheta : cosTheta;
        const double b = direction * (factor.sine ? cosTheta : -sinTheta);
        bq::ooura_fourier_cos<double> cosRule(tolerance * OOURA_TOLERANCE_SHARE);
        bq::ooura_fourier_sin<double> sinRule(tolerance * OOURA_TOLERANCE_SHARE);
        const std::pair<double, double> cosPart = cosRule.integrate(h, factor.k);
        const std::pair<double, double> sinPart = sinRule.integrate(h, factor.k);
        const double cosError = std::fabs(cosPart.first) * cosPart.second;
        const double sinError = std::fabs(sinPart.first) * sinPart.second;
        const double value = factor.sign * (a * cosPart.first + b * sinPart.first);
        const double error = std::fabs(a) * cosError + std::fabs(b) * sinError;
        return Checked(value, error, std::fabs(a * cosPart.first) + std::fabs(b * sinPart.first));
    });
}

// A rule over [a, b] in equal pieces of a few periods of the oscillation, where their number
// fits the evaluations left; else over the whole range at once (an oscillation too small to
// matter, as in 1 + 1e-20 cos(1e8 x), needs no pieces).
template <typename Rule>
LibraryEstimate InPieces(double a, double b, const LibraryRange& range, double pointsPerPiece,
                         Rule rule) {
    const double periods = range.frequency * (b - a) / (2 * std::numbers::pi);
    const double pieces = std::ceil(periods / PERIODS_PER_PIECE);
    if (!(pieces > 1) || pieces * pointsPerPiece > range.evaluationsLeft) {
        return rule(a, b);
    }
    const auto count = static_cast<int64_t>(pieces);
    const double width = (b - a) / pieces;
    LibraryEstimate total{0, 0, 0, true};
    for (int64_t i = 0; i < count && total.ok; ++i) {
        const double left = a + static_cast<double>(i) * width;
        const double right = i + 1 == count ? b : left + width;
        total = Sum(total, rule(left, right));
    }
    return total;
}

LibraryEstimate Finite(const LibraryFunction& f, double a, double b, double tolerance,
                       RuleKind kind, const LibraryRange& range) {
    if (kind == RuleKind::DOUBLE_EXPONENTIAL) {
        // Over a few periods tanh-sinh converges as over any analytic piece.
        return InPieces(a, b, range, TANH_SINH_POINTS_PER_PIECE,
                        [&](double l, double r) { return TanhSinh(f, l, r, tolerance); });
    }
    // The whole range adaptively; a piece by the pair once (a piece whose value cancels to
    // rounding would otherwise be halved for a relative tolerance it can never meet).
    return InPieces(a, b, range, KRONROD_POINTS, [&](double l, double r) {
        const bool whole = l == a && r == b;
        return GaussKronrod(f, l, r, tolerance, whole ? GAUSS_KRONROD_DEPTH : PIECE_DEPTH);
    });
}

LibraryEstimate Infinite(const LibraryFunction& f, double lo, double hi, double tolerance,
                         RuleKind kind) {
    if (kind == RuleKind::GAUSS_KRONROD) {
        return GaussKronrod(f, lo, hi, tolerance, GAUSS_KRONROD_DEPTH);
    }
    if (std::isinf(lo) && std::isinf(hi)) {
        return SinhSinh(f, tolerance);
    }
    return ExpSinh(f, lo, hi, tolerance);
}

// Ooura's rules sum the oscillation's half-periods as if the rest of the integrand fell to 0:
// where it does not (the tail of sin(x) or x cos(x)), they give the value of an integral that
// has none. The rest must fall at each of these distances along the tail, by the last to
// this part of what it was at the first.
constexpr std::array<double, 4> DECAY_PROBES = {10, 100, 1000, 10000};
constexpr double DECAYED = 0.5;

bool RestFalls(const OscillatingFactor& factor, double c, bool leftward) {
    const double direction = leftward ? -1 : 1;
    const double scale = std::max(1.0, std::fabs(c));
    double first = 0;
    double previous = std::numeric_limits<double>::infinity();
    for (const double d : DECAY_PROBES) {
        const double g = std::fabs(factor.g(c + direction * d * scale));
        if (g == 0) {
            // Fallen below what doubles hold (e^(-x)).
            return true;
        }
        if (!std::isfinite(g) || !(g < previous)) {
            return false;
        }
        first = d == DECAY_PROBES[0] ? g : first;
        previous = g;
    }
    return previous <= DECAYED * first;
}

// An infinite range whose oscillating factor is known: the finite middle by the kind's rule,
// each tail by Ooura's.
LibraryEstimate WithOouraTails(const LibraryFunction& f, const OscillatingFactor& factor,
                               const LibraryRange& range, double tolerance, RuleKind kind) {
    const double lo = range.lo;
    const double hi = range.hi;
    double a = lo;
    double b = hi;
    if (std::isinf(lo) && std::isinf(hi)) {
        a = -OOURA_SPLIT;
        b = OOURA_SPLIT;
    } else if (std::isinf(hi)) {
        b = lo == 0 ? OOURA_SPLIT : 2 * std::fabs(lo);
    } else {
        a = hi == 0 ? -OOURA_SPLIT : -2 * std::fabs(hi);
    }
    const bool rightFalls =
        !std::isinf(hi) || Guarded([&] {
                               return LibraryEstimate{0, 0, 0, RestFalls(factor, b, false)};
                           }).ok;
    const bool leftFalls =
        !std::isinf(lo) || Guarded([&] {
                               return LibraryEstimate{0, 0, 0, RestFalls(factor, a, true)};
                           }).ok;
    if (!rightFalls || !leftFalls) {
        return Infinite(f, lo, hi, tolerance, kind);
    }
    LibraryEstimate e = Finite(f, a, b, tolerance, kind, range);
    if (std::isinf(hi)) {
        e = Sum(e, OouraTail(factor, b, false, tolerance));
    }
    if (std::isinf(lo)) {
        e = Sum(e, OouraTail(factor, a, true, tolerance));
    }
    return e;
}

} // namespace

LibraryEstimate LibraryIntegral(const LibraryFunction& f,
                                const std::optional<OscillatingFactor>& factor,
                                const LibraryRange& range, double tolerance, RuleKind kind) {
    const double lo = range.lo;
    const double hi = range.hi;
    LibraryEstimate e;
    if (std::isfinite(lo) && std::isfinite(hi) && lo < range.hardest && range.hardest < hi) {
        e = Sum(Finite(f, lo, range.hardest, tolerance, kind, range),
                Finite(f, range.hardest, hi, tolerance, kind, range));
    } else if (std::isfinite(lo) && std::isfinite(hi)) {
        e = Finite(f, lo, hi, tolerance, kind, range);
    } else if (factor) {
        e = WithOouraTails(f, *factor, range, tolerance, kind);
    } else {
        e = Infinite(f, lo, hi, tolerance, kind);
    }
    if (_libraryEstimateHook) {
        _libraryEstimateHook(e);
    }
    return e;
}

} // namespace qv
