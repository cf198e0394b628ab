#pragma once

// Numeric values of limits: the expression is sampled at points moving toward the target
// from one or both sides, and a short history of values decides between convergence,
// divergence to an infinity and vanishing.

#include "math/forward.h"

namespace qv {

// Pushes the value of a limit object (variable, target, expression) as a real; NaN when
// no limit is found.
void CalcLimit(MathObj limit);
// The limit of expr as var approaches x0 from one side ('+' above, '-' below), the first
// point lying h away (an infinite x0 starts far out and moves by a factor instead).
[[nodiscard]] double OneSidedLimit(MathObj var, double x0, double h, MathObj expr, char side);
// Joins the two one-sided limits at x of a two-sided limit.
[[nodiscard]] double CalcJoinSides(MathObj var, MathObj expr, double x, double below, double above);

} // namespace qv
