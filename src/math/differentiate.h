#pragma once

// Symbolic differentiation. A derivative request is a product whose first factor is an
// operator (a derivative operator "p" or the differential d) and whose second the operand.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Consumes the request and answers the derivative; an operand it cannot differentiate
// leaves the request unevaluated (the product operator x operand). The caller owns it.
[[nodiscard]] MathObj DerivativeObj(MathObj request);
// A derivative operator "p" or the differential symbol d.
[[nodiscard]] bool IsDerivOperator(MathObj obj);
// The derivative of the built-in function `code` applied in `call` under op: f'(u) times op
// applied to u, u being the simplified argument; unevaluated for a code without a rule.
// Consumes op and call.
[[nodiscard]] MathObj DerivativeOfFunction(MathObj op, MathObj call, int32_t code);

} // namespace qv
