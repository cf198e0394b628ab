#pragma once

// Taylor series: each selected expression is replaced by the first terms of its series in a
// chosen variable about 0 or about another variable, with numeric coefficients turned back
// into exact-looking numbers.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Terms the dialog offers at most (the highest power is one less).
constexpr int32_t MAX_TAYLOR_TERMS = 100;

// The Taylor command on every selection (step kind 12).
void MacCalTaylor();
// The per-entry operation of the command, and of its replay when a conclusion is derived
// again (the step's words then give the terms and the variables). Consumes expr.
[[nodiscard]] MathObj TaylorOne(MathObj expr);
// The series of `expr` in x about a (a variable, or null for 0) with n terms, expanding
// sums, negations and products with constant factors term by term. Consumes expr.
[[nodiscard]] MathObj TaylorExpand(MathObj expr, MathObj x, MathObj a, int32_t n);
// The dialog's max-term text (the highest power) read and clamped to 1..99.
[[nodiscard]] int32_t ClampTaylorMaxTerm(const char* text);

} // namespace qv
