#pragma once

// Whether a definite integral's decimal stands: Calculate's panels give the first estimate,
// rules of a library made for quadrature the independent second; a value is shown only where
// two independent estimates agree within the tolerance of the value, or where both are 0
// within the arithmetic's reach of the integral of |f|.

#include "numeric/calc_stack.h"

namespace qv {

// An estimate with its error; settled where its own method believes it (the panels' errors
// within the value's tolerance or within the arithmetic's reach of 0, or a library rule that
// finished with an error estimate). l1 is the estimate of the integral of |f| (0 if unknown).
struct IntegralEstimate {
    ComplexValue value;
    double error = 0;
    double l1 = 0;
    bool settled = false;
};

enum class Verdict {
    VALUE,     // the first estimate's value stands
    ZERO,      // the integral is 0 within the arithmetic
    NONE,      // the estimates disagree: no value
    UNDECIDED, // the check could not settle: another may be asked
};

// Whether the first estimate's own error must be within the tolerance too: for two rules of
// the library, each answers for its own; the panels' estimate, settled by its own rules, is
// judged by the independent check's error and the two estimates' agreement.
enum class FirstError { COUNTED, IGNORED };

// What two estimates say together, tolerance being the part of the value they must agree to,
// the check's error being within it too.
[[nodiscard]] Verdict JudgeTwo(const IntegralEstimate& first, const IntegralEstimate& check,
                               double tolerance, FirstError firstError);

// Both estimates 0 within the arithmetic's reach of the integral of |f| (the larger of the
// l1 estimates).
[[nodiscard]] bool BothZero(const IntegralEstimate& first, const IntegralEstimate& check);

} // namespace qv
