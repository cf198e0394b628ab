#pragma once

// Exact questions get exact answers or none: an integral asked without a decimal number is
// not answered with one. Rational arithmetic that no longer fits 32 bits falls back to a
// decimal wherever it happens (in partial fractions, in a coefficient found by a rule, in
// combining the answers of separate terms); such an answer is refused where the integration
// hands it over, and the integral is left.

#include "framework/scoped_value.h"
#include "math/forward.h"

namespace qv {

// Set while the user asks for numbers (the Calculate command): a decimal answer is then
// what was asked for.
extern bool _decimalAnswersAsked;

// Whether a decimal number stands anywhere in obj: a finite real, or typed number text that
// is not an integer.
[[nodiscard]] bool HoldsDecimal(MathObj obj);

// The answer (consumed) of an integral `asked` (consumed; null when it was not exact, so
// that any answer stands), unless it holds a decimal number where the integral held none,
// or (with automatic re-simplification on) will once simplified: then the integral as asked
// is left instead. An answer whose numbers are too small for any decimal to come is given as
// it is; one judged by simplifying it is given simplified (F between limits, as it is).
[[nodiscard]] MathObj ExactAnswerOrLeft(MathObj asked, MathObj answer);

// A copy of the integral `integral` (borrowed) to compare its answer with, or null when the
// integral already holds a decimal number or decimals were asked for.
[[nodiscard]] MathObj ExactQuestion(MathObj integral);

// Decimal answers are what the user asks for while one lives.
class DecimalAnswersAsked {
public:
    DecimalAnswersAsked() = default;

private:
    ScopedValue<bool> asked{_decimalAnswersAsked, true};
};

} // namespace qv
