#pragma once

// What the table search does with a matched rule's result once its letters are filled in.
// The first match is not always usable: a piecewise result may have no row for the values
// the letters took, or its chosen row may be left open ("?"), or the values may make the
// result divide by zero or take an even root of a negative number. Such a match is passed
// over and the search goes on with the next rule.

#include "math/forward.h"

namespace qv {

// Consumes the instantiated result. Answers the result to give (a piecewise whose rows can
// be decided becomes the value of the first row that holds), or null to pass the rule over.
// Rows whose conditions hold symbolic constants cannot be decided; the piecewise stays.
[[nodiscard]] MathObj AcceptTableResult(MathObj result);

} // namespace qv
