#pragma once

// The linear system of the partial-fraction coefficients, solved by elimination: in exact
// rationals when every entry is one, else over expressions. Either way the work grows with
// the cube of the number of unknowns, where inverting through cofactors grows with its
// factorial.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// The row s with s a = b, for the 1 x n row b and the n x n matrix a (both borrowed), as a
// new 1 x n matrix of simplified entries; null when elimination finds a singular (factors
// that share a root). Systems in symbols of up to 4 unknowns go through the inverse, as
// before (66245 when its product does not expand to a matrix). Polls for Escape.
[[nodiscard]] MathObj SolveRowSystem(MathObj b, MathObj a, int32_t n);

} // namespace qv
