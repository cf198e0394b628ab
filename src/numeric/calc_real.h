#pragma once

// The numeric evaluator's entries that ranges use.

#include "math/forward.h"

namespace qv {

// Relative tolerance of numeric comparisons and nudges.
extern double _calcEpsilon;

// The value of a numeric expression. Throws 66216 for what cannot be evaluated.
[[nodiscard]] double CalcReal(MathObj expr);
// The next value above / below x by a relative step of _calcEpsilon; 0 moves to the
// smallest positive / negative normal double.
[[nodiscard]] double NudgeUp(double x);
[[nodiscard]] double NudgeDown(double x);

} // namespace qv
