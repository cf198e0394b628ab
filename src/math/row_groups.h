#pragma once

// Outline groups of rows: every row of a theory has a level (its indent byte); rows after a
// row with deeper levels are its group, and a row of level ROW_CONTINUES continues the row
// before it on the same line.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Index after row i's group (for a continuation row: after its run of continuations).
[[nodiscard]] int32_t RowGroupEnd(MathObj parent, int32_t i);
// Index of the first row after i that is no continuation row (or the count).
[[nodiscard]] int32_t NextRowStart(MathObj parent, int32_t i);
// The first row of the logical row that holds obj.
[[nodiscard]] MathObj StartOfRowProp(MathObj obj);

} // namespace qv
