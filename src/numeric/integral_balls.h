#pragma once

// The certified side of a definite integral over a finite range: the integrand's expression in
// ball arithmetic, integrated with rigorous error bounds between the points its expression shows.
// A value stands where the enclosure is within the value's tolerance of its midpoint, a 0 where
// it holds 0 within the arithmetic's reach of the integral of |f|; otherwise the methods over
// samples decide, and what they give must lie inside the enclosure.

#include <optional>

#include "numeric/ball_integral.h"
#include "numeric/ball_program.h"
#include "numeric/forward.h"
#include "numeric/integral_panels.h"
#include "numeric/shown_points.h"

namespace qv {

enum class BallVerdictKind {
    VALUE,     // the enclosure's midpoint stands
    ZERO,      // the integral is 0 within the arithmetic's reach of the integral of |f|
    UNDECIDED, // the methods over samples decide
};

struct BallVerdict {
    BallVerdictKind kind = BallVerdictKind::UNDECIDED;
    ComplexValue value;
    // An enclosure too wide for the tolerance: a value of the methods over samples must lie in it.
    std::optional<CertifiedBall> enclosure;
    // The ball evaluations taken.
    int64_t spent = 0;
};

// The integrand's ball program, where the balls may be tried and it has one.
[[nodiscard]] std::optional<BallProgram> IntegrandBalls(const IntegContext& ctx);

// The readers' points as the balls see them: a point where the integrand is bounded all around
// is no pole (a Lorentzian far narrower than a reading can tell), and a pole of order 1 or more
// the balls prove leaves the integral with no value.
struct PointsByBalls {
    ShownPoints shown;
    bool provenPole = false;
};
[[nodiscard]] PointsByBalls CheckPointsByBalls(const std::optional<BallProgram>& program,
                                               const ShownPoints& shown, double lo, double hi);

// What the balls say of the integral over [lo, hi] (lo < hi); undecided over an infinite range,
// at a singular or removable point, where the integrand has no ball form, or where the balls
// found no finite enclosure within their budget.
[[nodiscard]] BallVerdict JudgeByBalls(const IntegContext& ctx, double lo, double hi,
                                       const ShownPoints& shown,
                                       const std::optional<BallProgram>& program);

} // namespace qv
