#pragma once

// Solving a polynomial equation p = 0 by factoring p: each factor set to 0 in a conclusion of
// its own, then isolated and simplified.

#include "math/forward.h"

namespace qv {

// The factor of obj (taking ownership; of its operand when obj is a negation) at the current
// factor index. A replay takes the index its step recorded. Throws 66263 when there is no
// factor at that index.
[[nodiscard]] MathObj SolveForEachFactor(MathObj obj);

// The solve-by-factoring command on the selected equation p = 0. Throws 66293 when the
// selection is no such equation with p a polynomial.
void SolveByFactoringCommand();

} // namespace qv
