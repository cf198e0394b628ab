#pragma once

// The questions asked before a document's unsaved changes are dropped: when it is closed, and
// when it goes back to its saved version.

#include <cstdint>

namespace qv {

enum class SaveAnswer : int32_t { CANCEL = 0, SAVE = 1, DONT_SAVE = 2 };

// Asks whether to save the changes to `name` before closing it: Save, Don't Save or Cancel.
// Runs as the dialog runner "xAskSaveChanges"; without a display the answer is Cancel, so
// nothing is lost unasked.
[[nodiscard]] SaveAnswer xAskSaveChanges(const char* name);

// Asks whether to discard the changes and go back to the saved version: Yes or No (the
// default). Runs as the dialog runner "xAskRevert" (1 yes, 0 no); without a display the
// answer is No.
[[nodiscard]] bool xAskRevert();

} // namespace qv
