#pragma once

// Numeric solution of an equation in one variable over a range: a sign-change scan of the
// range, refined where the slope disagrees with the crossing, followed by Newton steps.
// Conclusions made this way (read from notebook files; no command makes them) hold
// x = root and are solved again whenever their equation or range row changes.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct StepNode;

// Points of one scan of the range (and one more beyond its upper end).
constexpr int32_t NUM_SOLVE_SUBDIVISIONS = 230;
// Scans of one solve: the first and at most five refinements.
constexpr int32_t NUM_SOLVE_MAX_SCANS = 6;
constexpr int32_t NUM_SOLVE_NEWTON_STEPS = 10;
// The range used when the range row names none.
constexpr int32_t NUM_SOLVE_DEFAULT_LOW = -3;
constexpr int32_t NUM_SOLVE_DEFAULT_HIGH = 3;
// The places of a numerically solved conclusion's contingencies.
constexpr int32_t NUM_SOLVE_EQUATION_ROW = 0;
constexpr int32_t NUM_SOLVE_RANGE_ROW = 1;
// The companion graph: the graph, the curves of the two sides and the solution's point set.
constexpr int32_t NUM_SOLVE_GRAPH = 2;
constexpr int32_t NUM_SOLVE_LEFT = 3;
constexpr int32_t NUM_SOLVE_RIGHT = 4;
constexpr int32_t NUM_SOLVE_SOLUTION = 5;

// Scans since the last NewtonSolve began.
extern int32_t _numSolveScans;

// A root of the equation lhs = rhs (borrowed) in x (borrowed) near [a, b]: the scan, then
// Newton steps from where it ends. Answers a new real number, or the placeholder when an
// evaluation during the Newton steps fails. Errors while the slope is built or during the
// scan pass through.
[[nodiscard]] MathObj NewtonSolve(MathObj x, MathObj equation, double a, double b);
// The scan of [a, b] (in either order; a zero width is widened to one) in n steps for a
// sign change of f, with f' its slope: answers the left end of the step where f crosses in
// the direction its slope agrees with, scanning a disagreeing step again; the lower end when
// nothing crosses; a itself once the scans of this solve are used up.
[[nodiscard]] double BracketRoot(int32_t n, MathObj f, MathObj x, double a, double b,
                                 MathObj slope);
// Solves a numerically solved conclusion again from its equation and range rows. A range
// row without an equation is solved over the default range; one whose right side is no
// range gets the default range; reversed ends are swapped and a zero width widened, in the
// range row itself.
void ReNumSolve(MathObj conclusion, const StepNode& step);
// The Solve Numerically command: not available; says so and changes nothing.
void ManipNSolve();

} // namespace qv
