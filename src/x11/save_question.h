#pragma once

// The question asked before a document with unsaved changes is closed.

#include <cstdint>

namespace qv {

enum class SaveAnswer : int32_t { CANCEL = 0, SAVE = 1, DONT_SAVE = 2 };

// Asks whether to save the changes to `name` before closing it: Save, Don't Save or Cancel.
// Runs as the dialog runner "xAskSaveChanges"; without a display the answer is Cancel, so
// nothing is lost unasked.
[[nodiscard]] SaveAnswer xAskSaveChanges(const char* name);

} // namespace qv
