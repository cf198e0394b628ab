#pragma once

// A value table turned into a list: v = (values), v being the table's heading and the list a
// one-row matrix of its values.

#include "math/forward.h"
#include "math/steps.h"

namespace qv {

// The equation heading = list of `table`'s values; a placeholder for anything but a table.
// The caller owns the result.
[[nodiscard]] MathObj TableToList(MathObj table);
// Derives a conclusion of a table-to-list step again from the first value table among its
// contingencies. Throws 66263 when there is none.
void ReTableToList(MathObj conclusion, const StepNode& step);

} // namespace qv
