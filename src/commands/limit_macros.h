#pragma once

// The limit macros: a limit taken by L'Hôpital's rule or by factoring, each as a short
// script of selection moves and manipulations that leaves one conclusion per step.

#include "math/forward.h"

namespace qv {

// L'Hôpital's rule gives up on a limit after this many applications.
constexpr int LHOPITAL_MAX_STEPS = 5;

// Whether the limit's quotient u / v has a value at the point: false when v is 0 there, or
// both are infinite; true when u is 0 and v finite, or otherwise. Not a quotient: false. A
// quotient without a variable that keeps it from being evaluated counts as determinate.
[[nodiscard]] bool IsDeterminate(MathObj limit);

// One application of L'Hôpital's rule to a limit of u / v that is 0 / 0 or infinity /
// infinity at its point: the limit of u' / v'. Takes ownership of limit; anything else comes
// back as it is.
[[nodiscard]] MathObj LimitViaLHopital(MathObj limit);

// The limit's expression with the point put in for the variable. Takes ownership of limit;
// anything but a limit comes back as it is after the alert 66370 (replays throw 66370).
[[nodiscard]] MathObj LimitViaFactor(MathObj limit);

// The L'Hôpital command on the selected limit: the rule applied until the quotient is
// determinate (at most LHOPITAL_MAX_STEPS times), then the point put in and the result
// simplified. Alert 66370 for anything but a limit.
void LimitLHopitalCommand();

// The limit-by-factoring command on the selected limit: numerator and denominator factored
// and the quotient simplified; when the denominator then has a value at the point other than
// 0 and infinity, the point is put in and the result simplified. Alert 66370 for anything
// but a limit, or a limit of a piecewise expression.
void LimitFactorCommand();

} // namespace qv
