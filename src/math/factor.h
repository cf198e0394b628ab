#pragma once

// Factoring: integers and integral reals into prime powers, products into a power or root of
// a product, and sums into their common factor times the factors of a polynomial in a main
// variable. Every operation takes ownership of the object passed in (also when it throws) and
// answers the object to use from then on.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): established names
// Set while the cubic and quartic formulas evaluate their parts numerically.
extern bool _factorNumeric;
// The highest degree SolveFactors left unsolved.
extern int32_t _factorDegreeLeft;
// Remembered answers of the cubic and quartic questions.
extern uint8_t _cubicAnswer;
extern uint8_t _quarticAnswer;
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

// An integer or real factor list holds at most this many distinct primes; what is left over
// stays one factor.
constexpr int32_t MAX_FACTOR_PAIRS = 35;

// n as a product of prime powers: 0 and 1 give themselves, a negative n leads with -1.
[[nodiscard]] MathObj FactorInteger(int32_t value);
// An integral real as prime powers; other reals as their exact form factored, or unchanged.
[[nodiscard]] MathObj FactorRealNumber(double x);
[[nodiscard]] MathObj FactorObj(MathObj obj);
[[nodiscard]] MathObj FactorNicely(MathObj obj);
[[nodiscard]] MathObj FactorOverReals(MathObj obj);
[[nodiscard]] MathObj FactorInsideRoots(MathObj obj);
// The polynomial S in the current main variable as its leading coefficient times its
// factors.
[[nodiscard]] MathObj FactorPolynomial(MathObj sum);

// The commands on every selection; Factor works with automatic re-simplification off.
void ManipFactor();
void ManipFactorNicely();
void ManipFactorReal();

} // namespace qv
