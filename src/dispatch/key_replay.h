#pragma once

// The one place where the notebook reader types a character of expression text: the
// key-level dispatcher builds the expression exactly as if the user typed it into the
// current selection.

#include <cstdint>

namespace qv {

void ReplayKey(int32_t ch);

} // namespace qv
