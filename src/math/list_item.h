#pragma once

// Reading the contingency list of a conclusion or graph by position.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// The row at `index` (from 0). Throws 66263 for an index outside the list and 66272, naming
// its expression, for a conclusion whose last derivation failed.
[[nodiscard]] MathObj GetListItem(MathObj holder, int32_t index);

} // namespace qv
