#pragma once

// A proof that an integrand is 0 where its expression does not say so (|x| - x over [0, 1]): on
// each piece where balls resolve every abs, min, max and step to one branch or value, the
// resolved expression is brought to a sum of products with exact coefficients, and like terms
// cancel. Only a sum with no term left proves 0; a coefficient the doubles cannot hold exactly,
// or a piece that will not resolve, leaves no proof.

#include <cstdint>

#include "numeric/ball_program.h"

namespace qv {

// Whether the program is 0 on [lo, hi] but for a set of measure 0, its ball finite on each
// piece; each ball taken counts against budget. Not guarded: the caller guards.
[[nodiscard]] bool ResolvedToZero(const BallProgram& program, double lo, double hi,
                                  int64_t& budget);

} // namespace qv
