#pragma once

// The slope of a part of an integrand's ball program: its value and its derivative with respect
// to the variable over a ball, by the chain rule through the parts that have one (sums,
// products, quotients, integer powers, exp, sin, cos, sinh, cosh, arctan). A part that is 0 at
// a piece's end (sin x at 0) has a ball over the piece that reaches below 0 however narrow the
// piece; its value at the end and a slope of one sign over the piece prove its sign there.

#include <cstdint>

#include "numeric/ball_program.h"

namespace qv {

// value = the node's value and slope = its derivative over the ball x; false where a part of it
// has no slope form here (the balls are then left as they are).
[[nodiscard]] bool BallSlope(const BallProgram& program, int32_t node, const acb_t x, acb_t value,
                             acb_t slope, slong prec);

} // namespace qv
