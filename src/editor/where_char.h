#pragma once

// Where a character first stands inside a laid-out item: the horizontal offset that decimal
// and relation tabs and character-aligned matrix columns line up on.

#include <cstdint>

#include "editor/forward.h"

namespace qv {

constexpr int32_t WHERE_CHAR_ABSENT = -7777;

// The offset of the first `c` from the item's left, or WHERE_CHAR_ABSENT.
[[nodiscard]] int32_t eWhereChar(const eExpr& item, char c);

} // namespace qv
