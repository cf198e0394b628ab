#pragma once

// The grab operations: a side of an equation, or a whole expression, becomes the right side
// of a definition with a numbered name (y_k = left side, GrabExp_k = expression), which the
// graphing commands then draw by name. k is the grab number of the macro state when the
// operation runs; a step records it, so that its replay defines the same name.

#include "math/forward.h"

namespace qv {

// y_k = the left side of the relation obj; y_(k+1) = its right side. Throw 66368 for
// anything without two sides. Take ownership of obj.
[[nodiscard]] MathObj GrabLHS(MathObj obj);
[[nodiscard]] MathObj GrabRHS(MathObj obj);
// GrabExp_k = obj; GrabExp_(k+1) = obj. Take ownership of obj.
[[nodiscard]] MathObj GrabExpression(MathObj obj);
[[nodiscard]] MathObj GrabNextExpression(MathObj obj);

} // namespace qv
