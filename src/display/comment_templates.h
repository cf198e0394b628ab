#pragma once

// Template codes of the comment editor whose items come from the notebook: limits, built as
// math objects and converted into items, and the names of the variables palette's keys.

#include <cstdint>

#include "editor/edit_lookups.h"
#include "editor/forward.h"

namespace qv {

// The items of a limit code: 0x480E a limit of placeholders, 0x4811 and 0x4812 the
// one-sided limits whose point is a placeholder raised to "+" or "-". Null for other codes.
[[nodiscard]] OwnedItem LimitTemplateItems(int32_t code);
// The name of the declaration the variables-palette key `code` (0x56nn) stands for, and
// whether it declares a function; "" when there is no such declaration.
[[nodiscard]] VariableKey VariableKeyName(int32_t code);

} // namespace qv
