#pragma once

// Moving the selection by keys: the next placeholder (Tab), the next slot (':'), out of a
// term (Escape), and the row commands that act at the selection.

#include <cstdint>

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

// The first placeholder among obj's children from index `from` on, depth first; or null.
[[nodiscard]] MathObj FirstPlaceholderFrom(MathObj obj, int32_t from);
// Handles a command word at obj (null: nothing selected); false when it is not handled.
bool MoveSelectionCmd(int32_t word, MathObj obj, SelPos position);

} // namespace qv
