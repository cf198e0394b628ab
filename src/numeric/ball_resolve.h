#pragma once

// Integrals over a piece between two adjacent jumps: there every floor, ceiling, round, step and
// mod keeps one integer, and every abs, min and max one branch, as a ball of its argument over the
// piece proves. Resolved to those, the integrand is analytic on the piece and the rules converge in
// a few evaluations, where the jumps at its ends would otherwise send them bisecting to the budget.

#include <cstdint>
#include <optional>

#include "numeric/ball_integral.h"
#include "numeric/ball_program.h"

namespace qv {

// The program over [a, b] with each step, mod, abs, min and max that a ball of its argument
// over [a, b] proves to keep one value or branch there replaced by it; the result equals the
// program on [a, b] but for a set of measure 0 (an argument that is real-analytic on the piece
// and not constant may reach the next jump at isolated points). Each ball taken counts against
// budget. Not guarded: the caller guards.
[[nodiscard]] BallProgram ResolveSteps(const BallProgram& program, double a, double b,
                                       int64_t& budget);

// x = the real interval [a, b].
void SetBallInterval(acb_t x, double a, double b);

// Whether the program holds a step, mod, abs, min or max.
[[nodiscard]] bool HasSteps(const BallProgram& program);

// The integral over [a, b] as IntegrateBall gives it, the steps resolved first where a ball
// proves them: over the whole piece, or over all of it but a few units of the last place at
// each end, those slivers enclosed by their width times the integrand's ball over them.
[[nodiscard]] std::optional<CertifiedBall>
IntegrateSegment(const BallProgram& program, double a, double b, bool absolute, int64_t& budget);

} // namespace qv
