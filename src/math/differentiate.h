#pragma once

// Symbolic differentiation. A derivative request is a product whose first factor is an
// operator (a derivative operator "p" or the differential d) and whose second the operand.

#include "math/forward.h"

namespace qv {

// Consumes the request and answers the derivative; an operand it cannot differentiate
// leaves the request unevaluated (the product operator x operand). The caller owns it.
[[nodiscard]] MathObj DerivativeObj(MathObj request);
// A derivative operator "p" or the differential symbol d.
[[nodiscard]] bool IsDerivOperator(MathObj obj);

} // namespace qv
