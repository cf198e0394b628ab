#pragma once

// Ranges with removable or integrable singular points: the balls certify the range less a small
// interval around each point, and each interval is narrowed until a proven bound of the
// integral of |f| over it is within a thousandth of the value's tolerance, so that leaving it
// out leaves the value right to its digits.

#include <optional>

#include "numeric/ball_program.h"
#include "numeric/integral_balls.h"
#include "numeric/integral_panels.h"
#include "numeric/shown_points.h"

namespace qv {

// A value where the rest is certified and every interval around a point is proven negligible;
// otherwise undecided (an interval no bound is proven for, or one narrower than the doubles
// around its point can tell). The ball evaluations taken are in spent either way.
[[nodiscard]] BallVerdict JudgeAroundPoints(const IntegContext& ctx, double lo, double hi,
                                            const ShownPoints& read,
                                            const std::optional<BallProgram>& program);

} // namespace qv
