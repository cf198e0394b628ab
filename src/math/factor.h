#pragma once

// Factoring: integers and integral reals into prime powers, products into a power or root of
// a product, and sums into their common factor times the factors of a polynomial in a main
// variable. Every operation takes ownership of the object passed in (also when it throws) and
// answers the object to use from then on.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// An integer or real factor list holds at most this many distinct primes; what is left over
// stays one factor.
constexpr int32_t MAX_FACTOR_PAIRS = 35;

// n as a product of prime powers: 0 and 1 give themselves, a negative n leads with -1.
[[nodiscard]] MathObj FactorInteger(int32_t n);
// An integral real as prime powers; other reals as their exact form factored, or unchanged.
[[nodiscard]] MathObj FactorRealNumber(double x);

} // namespace qv
