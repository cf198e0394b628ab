#pragma once

// The terms of an integrand that is a sum (times the differential, perhaps in brackets), each
// as an integrand of its own, so that each can be given the quadrature rule made for it: a
// plain term beside an oscillating one, whose oscillating factor multiplies it alone.

#include <vector>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

// One integrand a term, each the whole integrand with the sum replaced by that term; none
// where the integrand's multiplying positions hold no sum.
[[nodiscard]] std::vector<OwnedObj> SumTermIntegrands(MathObj integrand);

} // namespace qv
