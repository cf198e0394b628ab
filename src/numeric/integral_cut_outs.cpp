#include "numeric/integral_cut_outs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "numeric/ball_cut_out.h"

namespace qv {

namespace {

// The reaches of the intervals cut out around the points, as shares of the range's width,
// tried from the widest: 1 / sqrt|x| over [-1, 1] needs an interval of 1e-17 to hold 1e-8.
constexpr double CUT_OUT_SHARES[] = {1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-14, 1e-16, 1e-18, 1e-20};
// More points than this are left to the methods over samples: each costs a few bounds at
// each share, and the balls two segments.
constexpr size_t MOST_CUT_OUTS = 64;
// What the intervals together may hold, as a share of the value's tolerance.
constexpr double CUT_OUT_TOLERANCE_SHARE = 1e-3;

// The proven bound of the integral of |f| over all the intervals; nothing where one has none.
std::optional<double> CutOutsBound(const BallProgram& program, const std::vector<CutOut>& cuts) {
    double sum = 0;
    for (const CutOut& c : cuts) {
        if (c.joined || !(c.a < c.b)) {
            return std::nullopt;
        }
        const std::optional<double> bound = CutOutAbsBound(program, c.at, c.a, c.b);
        if (!bound) {
            return std::nullopt;
        }
        sum += *bound;
    }
    return sum;
}

// A reader's point is a double near the true one (sin(x)/x's 0 read as 5e-20 over a range
// 1e-3 wide): points this many doubles of the range's size apart may be one.
constexpr double POINT_READING_ULPS = 64;
// The interval a point is tried with.
constexpr double TRIAL_SHARE = 1e-8;

// Where to expand around a point: the expression's own zeros come exactly at short numbers
// (0, -0.22), where its Taylor coefficients vanish exactly; the simplest doubles near the
// reading are tried before the reading itself.
std::vector<double> ExpansionPoints(double c, double lo, double hi) {
    const double near =
        POINT_READING_ULPS * std::numeric_limits<double>::epsilon() *
        std::max({std::fabs(lo), std::fabs(hi), std::fabs(c), std::numeric_limits<double>::min()});
    std::vector<double> points;
    if (std::fabs(c) <= near) {
        points.push_back(0);
    }
    for (int digits = 1; digits <= std::numeric_limits<double>::max_digits10; ++digits) {
        char text[32];
        (void)std::snprintf(text, sizeof text, "%.*e", digits - 1, c);
        const double p = std::strtod(text, nullptr);
        if (std::fabs(p - c) <= near &&
            std::find(points.begin(), points.end(), p) == points.end()) {
            points.push_back(p);
        }
    }
    if (std::find(points.begin(), points.end(), c) == points.end()) {
        points.push_back(c);
    }
    std::erase_if(points, [lo, hi](double p) { return !(p >= lo && p <= hi); });
    return points;
}

// The readers' singular and removable points moved each to the first expansion point around
// which a bound is proven; those with none stay where they were read.
ShownPoints AtExpansionPoints(const BallProgram& program, const ShownPoints& shown, double lo,
                              double hi) {
    ShownPoints moved = shown;
    const double reach = TRIAL_SHARE * (hi - lo);
    for (ShownPoint& point : moved.points) {
        if (point.kind != ShownKind::SINGULAR && point.kind != ShownKind::REMOVABLE) {
            continue;
        }
        for (const double p : ExpansionPoints(point.x, lo, hi)) {
            const double a = std::max(lo, p - reach);
            const double b = std::min(hi, p + reach);
            if (a < b && CutOutAbsBound(program, p, a, b)) {
                point.x = p;
                break;
            }
        }
    }
    return moved;
}

} // namespace

BallVerdict JudgeAroundPoints(const IntegContext& ctx, double lo, double hi,
                              const ShownPoints& read, const std::optional<BallProgram>& program) {
    BallVerdict verdict;
    if (!program || !std::isfinite(lo) || !std::isfinite(hi)) {
        return verdict;
    }
    const size_t points = CutOutsAround(read, lo, hi, CUT_OUT_SHARES[0]).size();
    if (points == 0 || points > MOST_CUT_OUTS) {
        return verdict;
    }
    const ShownPoints shown = AtExpansionPoints(*program, read, lo, hi);
    const std::vector<CutOut> widest = CutOutsAround(shown, lo, hi, CUT_OUT_SHARES[0]);
    if (widest.empty()) {
        return verdict;
    }
    // The rest is asked within all but the intervals' share of the tolerance.
    IntegContext rest = ctx;
    rest.valueTolerance = ctx.valueTolerance * (1 - CUT_OUT_TOLERANCE_SHARE);
    const BallVerdict rough = JudgeByBalls(rest, lo, hi, shown, program, widest);
    verdict.spent = rough.spent;
    if (rough.kind != BallVerdictKind::VALUE) {
        return verdict;
    }
    // The rough value sizes the whole; half the share is asked of the bound against it, as the
    // rest's value over narrower intervals may differ from it by its own share.
    const double whole = std::hypot(rough.value.re, rough.value.im);
    for (const double share : CUT_OUT_SHARES) {
        const std::vector<CutOut> cuts = CutOutsAround(shown, lo, hi, share);
        const std::optional<double> bound = CutOutsBound(*program, cuts);
        if (!bound || *bound > 0.5 * CUT_OUT_TOLERANCE_SHARE * ctx.valueTolerance * whole) {
            continue;
        }
        const BallVerdict narrow =
            share == CUT_OUT_SHARES[0] ? rough : JudgeByBalls(rest, lo, hi, shown, program, cuts);
        verdict.spent += share == CUT_OUT_SHARES[0] ? 0 : narrow.spent;
        const double size = std::hypot(narrow.value.re, narrow.value.im);
        if (narrow.kind != BallVerdictKind::VALUE ||
            *bound > CUT_OUT_TOLERANCE_SHARE * ctx.valueTolerance * size) {
            return verdict;
        }
        verdict.kind = BallVerdictKind::VALUE;
        verdict.value = narrow.value;
        return verdict;
    }
    return verdict;
}

} // namespace qv
