#pragma once

// The terms of an integrand that is a sum (times the differential, perhaps in brackets), each
// as an integrand of its own, so that each can be given the quadrature rule made for it: a
// plain term beside an oscillating one, whose oscillating factor multiplies it alone.

#include <cstdint>
#include <vector>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

// The last position below obj that multiplies its value: every factor of a product, a
// quotient's numerator, the inside of brackets or a negation; -1 for none.
[[nodiscard]] int32_t LastMultiplyingPosition(MathObj obj);

// One integrand a term, each the whole integrand with the sum replaced by that term; none
// where the integrand's multiplying positions hold no sum.
[[nodiscard]] std::vector<OwnedObj> SumTermIntegrands(MathObj integrand);

} // namespace qv
