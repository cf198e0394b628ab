#pragma once

// Whether an expression is undefined at a value of one of its variables: a divisor that holds
// the variable becomes 0 there. Undoing a division multiplies by the divisor as though it
// were never 0, so a value reached that way must be checked against the expression it came
// from (x/(x-1) = 1/(x-1) would give x = 1).

#include "math/forward.h"

namespace qv {

// True when some divisor of expr (a quotient's denominator, the base of a power with a
// negative exponent) that depends on var is 0 with var replaced by value: exactly, after
// simplification, or as a number. False when no such divisor is found or it cannot be told.
// Neither argument is consumed.
[[nodiscard]] bool UndefinedAt(MathObj expr, MathObj var, MathObj value);

// Whether var occurs in expr as written. (A variable of undeclared dependence is not constant
// with respect to another, yet a value that does not name var is free of it.)
[[nodiscard]] bool Mentions(MathObj expr, MathObj var);

} // namespace qv
