#pragma once

// The variables a dialog's variable list offers: the declarations visible from the current
// theory, the outer theories' first, each theory's in row order.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

// Declarations of plain variables (and of constants or matrices when asked) visible from
// the current theory. Throws 66201 when no theory is current.
[[nodiscard]] std::vector<MathObj> PrepVarList(bool constants, bool matrices);
// The position of var's declaration in the list, or -1.
[[nodiscard]] int32_t VarListPosition(const std::vector<MathObj>& list, MathObj var);

} // namespace qv
