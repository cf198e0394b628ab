#pragma once

// The limit of an antiderivative at an infinite end, taken on the whole of it and exactly.
// Its terms may each grow without bound while their sum settles: the logarithms of the
// complex linear factors of a denominator grow like ln|x| each, and only their sum, with
// coefficients adding up to 0, has a limit. So every logarithm of a polynomial of degree n is
// written n ln|x| plus the logarithm of where its argument points (on the principal branch: a
// linear x - a heading for minus infinity points at -1 from above or below as the imaginary
// part of a is negative or positive), every arctangent of a rational function its end value,
// every rational term its leading behaviour; the ln|x| parts must cancel exactly.

#include "math/forward.h"

namespace qv {

// The limit of f (borrowed) in var as var goes to plus infinity (direction > 0) or minus
// infinity (direction < 0), as a new, unsimplified object; null where it cannot be taken this
// way (a term of another kind, the growing parts not cancelling, a sign that depends on a name
// the knowledge does not settle). `exactly` says whether the growing parts were shown to
// cancel exactly; otherwise they cancel by value only (coefficients over nested radicals), and
// the limit needs another check.
[[nodiscard]] MathObj LimitAtInfinity(MathObj f, MathObj var, int direction, bool& exactly);

} // namespace qv
