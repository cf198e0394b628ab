#pragma once

// The Solve by Newton's Method macro: sets up a seed for the iteration, puts a function's
// definition in for an applied function, writes the equation as the Newton root of its
// left side and calculates it.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Iterations the Newton root is asked for.
constexpr int32_t NEWTON_MACRO_STEPS = 20;

// The equation v_0 = SolveNewton(lhs, NewtonSeed, 20) for the equation lhs = rhs (taken),
// v being its first variable; the equation itself when it has none.
[[nodiscard]] MathObj SolveByNewton(MathObj equation);

// The command on the selected equation lhs = 0. Anything else, or an applied function
// without a definition in the equation's theory, is refused with an alert.
void SolveByNewtonCommand();

} // namespace qv
