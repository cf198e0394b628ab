#pragma once

// The front notebook's state that most editing, display and engine code reads.

#include "math/forward.h"

namespace qv {

// The theory root of the front notebook, or null when no notebook is open.
extern MathObj _curTheoryRoot;

} // namespace qv
