#pragma once

// The function keys of the input-math keyboard: a built-in function put around the selected
// part of the first selection entry.

#include <cstdint>

namespace qv {

// The code that puts e to the power of the selection rather than a call around it.
constexpr int32_t APPLY_EXP_CODE = 0x123;
// The imaginary unit: it replaces the selection.
constexpr int32_t APPLY_IMAGINARY_CODE = 4;
// Times ten to a power, built by the commands that type it.
constexpr int32_t APPLY_TIMES_TEN_CODE = -2;

// Applies the built-in function `code` to the selected part of the first selection entry (a
// placeholder when nothing inside the entry is selected), recorded for Undo, and selects the
// result. Code 0 does nothing. Without a current notebook or a selection it shows alert
// 66377 and changes nothing.
void ApplyFunctionToSelection(int32_t code);

} // namespace qv
