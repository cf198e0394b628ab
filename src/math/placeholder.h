#pragma once

// Placeholders: the "?" slots the user has still to fill.

#include "math/forward.h"

namespace qv {

// True when obj or anything below it is a placeholder.
[[nodiscard]] bool HasPlaceholder(MathObj obj);

} // namespace qv
