#pragma once

// Solve Graph Root: a zero of a curve, or the crossing of two contour plots, on the current
// 2-D graph, found numerically and recorded as a group row of two statements after the graph.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// The command; throws 66279 (no 2-D graph or no element to solve), 66280 (no root found),
// 66281 (two contours over different ranges). Nothing is inserted on an error.
void FindGraphRoot();

// Evaluates f(variable = x) for a curve: lhs = rhs stands for lhs - rhs. The answer is in
// x and y; false when the bracket (a, b, c) gives no root.
[[nodiscard]] bool CurveRootInBracket(double a, double b, double c, MathObj variable,
                                      MathObj expression, double& x, double& y);

// Evaluations of plotted expressions by root finding, for tests that pin its work.
[[nodiscard]] uint64_t GraphRootEvaluations() noexcept;

} // namespace qv
