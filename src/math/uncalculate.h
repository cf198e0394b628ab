#pragma once

// Un-calculation: a real number produced by calculation turned back into an exact
// expression when it is recognised (integers and fractions, rational multiples of pi and e,
// square roots of rationals, a + b sqrt(c), and on request multiples of pi^2, powers of e
// and cube roots). The recogniser expands the number into a continued fraction with exact
// 32-bit rational arithmetic and detects periodic tails, whose values are quadratic
// irrationals.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Partial quotients beyond this size end the attempt.
constexpr double MAX_PARTIAL_QUOTIENT = 1'000'000;
// A continued fraction is expanded to at most this many terms.
constexpr int32_t MAX_CF_TERMS = 24;
// Periods up to this length are looked for.
constexpr int32_t MAX_CF_PERIOD = 17;
// Fractions from a terminating expansion keep numerator and denominator up to this.
constexpr int32_t MAX_RECOGNISED_TERM = 65'535;

// The Un-calculate command on every selection.
void ManipUnCalculate();
// Every real (and typed number) in obj recognised where possible; consumes obj.
[[nodiscard]] MathObj UnCalculateObj(MathObj obj);
[[nodiscard]] MathObj UnCalcReal(MathObj obj);
// The exact form of x, or null.
[[nodiscard]] MathObj UnCalcNumber(double x, bool allowTranscendental);
[[nodiscard]] MathObj UnCalcComplex(double re, double im);
[[nodiscard]] MathObj RecogniseReal(double x);
[[nodiscard]] MathObj IntOrFraction(int32_t a, int32_t b);
// The square root of x (consumed); the fourth root of y when x is the square root of y.
[[nodiscard]] MathObj RootOrSqrt(MathObj x);

} // namespace qv
