#pragma once

// Function application in numeric evaluation: a built-in or user function applied to an
// argument.

#include "math/forward.h"

namespace qv {

// Pushes the value of the application `call` (child 0 the function, child 1 the argument).
void CalcFuncCall(MathObj call);

} // namespace qv
