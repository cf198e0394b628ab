#pragma once

// The linear system of the partial-fraction coefficients, solved by elimination: in exact
// rationals when every entry is one, in floating point when decimals are among the numbers,
// else over polynomials in the symbols the entries hold (fraction-free, by Cramer's rule). The
// number of steps grows with a power of the number of unknowns, where inverting through cofactors
// grows with its factorial.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// The row s with s a = b, for the 1 x n row b and the n x n matrix a (both borrowed), as a
// new 1 x n matrix of simplified entries; null when the system is singular (factors that
// share a root) or, beyond 4 unknowns, mixes decimals with symbols or grows past a size
// worth solving.
// Systems in symbols of up to 4 unknowns go through the inverse, as before (66245 when its
// product does not expand to a matrix). Polls for Escape.
[[nodiscard]] MathObj SolveRowSystem(MathObj b, MathObj a, int32_t n);

} // namespace qv
