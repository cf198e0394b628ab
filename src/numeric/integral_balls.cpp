#include "numeric/integral_balls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "numeric/ball_poles.h"
#include "numeric/ball_program.h"
#include "numeric/integrand_frequency.h"

namespace qv {

namespace {

// The ball evaluations one integral may take, its value and the integral of |f| together.
constexpr int64_t BALL_BUDGET = 100'000;
// Radians of the fastest oscillation the rules follow with one evaluation, somewhat fewer than
// they did (sin 46351x over [-1, 2] in 84,000 evaluations).
constexpr double RADIANS_PER_BALL_EVALUATION = 1.6;
// More points than this are not split at: the rules' own bisection finds them.
constexpr size_t MOST_BALL_SPLITS = 10'000;
// Within this part of the integral of |f|, a value and its error are rounding: 0.
constexpr double BALL_ZERO_SHARE = 1e-12;
// What the integral of |f| may take: this many times what the value took, and at least this.
constexpr int64_t L1_BUDGET_RATIO = 20;
constexpr int64_t LEAST_L1_BUDGET = 15'000;
// A value this small beside the rough size of the integral of |f| may be 0.
constexpr double BALL_ROUGH_ZERO_SHARE = 1e-10;

bool CutOutOfBalls(ShownKind kind) {
    return kind == ShownKind::NON_INTEGRABLE || kind == ShownKind::SINGULAR ||
           kind == ShownKind::REMOVABLE;
}

// Where the range splits: every point the readers found inside it, and a peak's two flanks.
std::vector<double> BallSplits(const ShownPoints& shown, double lo, double hi) {
    std::vector<double> at;
    for (const ShownPoint& p : shown.points) {
        if (p.kind == ShownKind::PEAK) {
            at.insert(at.end(), {p.x - p.width, p.x, p.x + p.width});
        } else {
            at.push_back(p.x);
        }
    }
    std::erase_if(at, [lo, hi](double x) { return !(x > lo && x < hi); });
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    if (at.size() > MOST_BALL_SPLITS) {
        at.clear();
    }
    return at;
}

// The integral of f (|f| where absolute is set) over the segments, added; nothing where a
// segment has no finite enclosure.
std::optional<CertifiedBall> BallsOverSegments(const BallProgram& program,
                                               const std::vector<double>& ends, bool absolute,
                                               int64_t& budget) {
    CertifiedBall sum;
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        const std::optional<CertifiedBall> b =
            IntegrateBall(program, ends[i], ends[i + 1], absolute, budget);
        if (!b) {
            return std::nullopt;
        }
        sum.midRe += b->midRe;
        sum.midIm += b->midIm;
        // The sums' own rounding, one unit of the last place of each.
        sum.radius += b->radius + 2 * std::numeric_limits<double>::epsilon() *
                                      (std::fabs(sum.midRe) + std::fabs(sum.midIm));
    }
    return sum;
}

double BallModulus(const CertifiedBall& b) {
    return std::hypot(b.midRe, b.midIm);
}

} // namespace

std::optional<BallProgram> IntegrandBalls(const IntegContext& ctx) {
    if (!_ballsAllowed) {
        return std::nullopt;
    }
    return CompileBallProgram(ctx.integrand, ctx.variable);
}

PointsByBalls CheckPointsByBalls(const std::optional<BallProgram>& program,
                                 const ShownPoints& shown, double lo, double hi) {
    PointsByBalls checked{shown, false};
    if (!program) {
        return checked;
    }
    const bool ran = RunGuarded([&] {
        for (ShownPoint& p : checked.shown.points) {
            if (!CutOutOfBalls(p.kind)) {
                continue;
            }
            if (ProvenPole(*program, p.x, lo, hi)) {
                checked.provenPole = true;
                return;
            }
            if (BoundedAround(*program, p.x)) {
                // No pole: a point the rules split at, as a corner.
                p.kind = ShownKind::KINK;
            }
        }
    });
    if (!ran) {
        return PointsByBalls{shown, false};
    }
    checked.shown.diverges =
        std::any_of(checked.shown.points.begin(), checked.shown.points.end(),
                    [](const ShownPoint& p) { return p.kind == ShownKind::NON_INTEGRABLE; });
    return checked;
}

BallVerdict JudgeByBalls(const IntegContext& ctx, double lo, double hi, const ShownPoints& shown,
                         const std::optional<BallProgram>& program) {
    BallVerdict verdict;
    if (!program || !std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) {
        return verdict;
    }
    // The rules take about 0.6 evaluations a radian of the fastest oscillation (powers of it
    // counted): one the budget cannot follow is left to the methods over samples, whose own
    // budget it spares.
    const double frequency = FastestFrequencyOfPowers(ctx.integrand, ctx.variable, lo, hi);
    if (!(frequency * (hi - lo) <=
          RADIANS_PER_BALL_EVALUATION * static_cast<double>(BALL_BUDGET))) {
        return verdict;
    }
    if (std::any_of(shown.points.begin(), shown.points.end(),
                    [](const ShownPoint& p) { return CutOutOfBalls(p.kind); })) {
        return verdict;
    }
    std::vector<double> ends = BallSplits(shown, lo, hi);
    ends.insert(ends.begin(), lo);
    ends.push_back(hi);
    int64_t budget = BALL_BUDGET;
    const std::optional<CertifiedBall> value = BallsOverSegments(*program, ends, false, budget);
    const int64_t spent = BALL_BUDGET - budget;
    verdict.spent = spent;
    if (!value) {
        return verdict;
    }
    const double size = BallModulus(*value);
    // A value within the arithmetic's reach of the integral of |f| is 0: the range's ends are
    // themselves rounded to doubles (the integral of cos 3x cos 5x up to 2 pi in doubles is
    // -2.4e-16). The integral of |f| is asked for only where the value is that small beside a
    // rough size of it.
    double rough = 0;
    if (!RunGuarded([&] { rough = RoughSize(*program, lo, hi); })) {
        return verdict;
    }
    if (size + value->radius <= BALL_ROUGH_ZERO_SHARE * rough || size <= value->radius) {
        // |f| has a corner at each zero of f, which the rules close in on: where f is 0 as it
        // is (sin x - sin x), at every point, so the integral of |f| is asked within a share.
        int64_t share = std::min(budget, std::max(LEAST_L1_BUDGET, L1_BUDGET_RATIO * spent));
        const int64_t before = share;
        const std::optional<CertifiedBall> l1 = BallsOverSegments(*program, ends, true, share);
        verdict.spent += before - share;
        if (l1 && size + value->radius <= BALL_ZERO_SHARE * (l1->midRe - l1->radius)) {
            verdict.kind = BallVerdictKind::ZERO;
            return verdict;
        }
    }
    if (value->radius <= ctx.valueTolerance * size) {
        verdict.kind = BallVerdictKind::VALUE;
        verdict.value = {value->midRe, value->midIm};
        return verdict;
    }
    verdict.enclosure = value;
    return verdict;
}

} // namespace qv
