#pragma once

// Rationalizing a denominator: a quotient multiplied above and below by the conjugate of its
// denominator, and the menu command that then expands and simplifies the result.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// A product denominator is simplified and tried again at most this often.
constexpr int32_t MAX_MULTIPLY_BY_ONE_RETRIES = 5;

// n/d as (n m)/(d m), m the conjugate of d; anything else unchanged. Takes ownership of obj.
[[nodiscard]] MathObj MultiplyByOne(MathObj obj);
// The Rationalize Denominator command on every selection.
void RationalizeDenominator();

} // namespace qv
