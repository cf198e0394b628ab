#pragma once

// A definite integral is the difference F(b) - F(a) of an antiderivative F only when F is
// continuous on [a, b]. An antiderivative with a pole or a jump between the limits (1/x over
// [-1, 1] gives ln x, -1/x^2 gives 1/x) would give a number for an integral that diverges, so
// F is checked numerically between the limits first: at an end where F has no value its
// one-sided limit is used, and at a point inside where F has none both one-sided limits must
// be finite and agree.

#include "math/forward.h"

namespace qv {

enum class SpanCheck {
    // F is continuous on the closed interval (the limits of F at the ends included).
    CONTINUOUS,
    // F has a pole or a jump on it: the integral diverges or is not F(b) - F(a).
    BROKEN,
    // A limit has no numeric value (a name, a placeholder), or F has none anywhere (a
    // function the evaluator does not know): nothing can be checked.
    NOT_NUMERIC,
};

// How F (borrowed), an expression in var, behaves between the limits lower and upper (values,
// borrowed). Names other than var in F are given trial values.
[[nodiscard]] SpanCheck CheckAntiderivativeSpan(MathObj f, MathObj var, MathObj lower,
                                                MathObj upper);

// F(upper) - F(lower), with each end where F has no value replaced by F's one-sided limit
// there, as a new, unsimplified object; null when F is not continuous on the interval or an
// end's limit cannot be written exactly. Where nothing can be checked (NOT_NUMERIC) the plain
// difference is given, as a bar the user types gives it.
[[nodiscard]] MathObj CheckedDifference(MathObj f, MathObj var, MathObj lower, MathObj upper);

// Says that the definite integral obj (borrowed) is left as it is because it is improper;
// once for a run of equivalent ones within one command.
void ReportImproperIntegral(MathObj obj);
// Forgets the last improper integral reported.
void ForgetImproperIntegral() noexcept;

} // namespace qv
