#pragma once

// Which children of an expression are shown inside parentheses.

#include "math/forward.h"

namespace qv {

// True when child, placed under parent (null for a top-level object), is shown inside
// parentheses. Matrices always are, explicit "(" objects always are, and otherwise a child
// that binds no tighter than its parent is.
[[nodiscard]] bool NeedsParens(MathObj parent, MathObj child);

} // namespace qv
