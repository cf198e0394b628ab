#pragma once

// What the palette's style cell and the style dialog make of a style: a font name short
// enough for the cell, the letters of its faces, and the sizes a user may type.

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/text_style.h"

namespace qv {

// Names longer than this are shortened to their start, "..", and their end.
constexpr size_t SHORT_FONT_NAME_MAX = 15;
// Relative sizes the dialog accepts: at most 20 steps down and 50 up.
constexpr int32_t RELATIVE_SIZE_LOWEST = SIZE_UNCHANGED - 20;
constexpr int32_t RELATIVE_SIZE_HIGHEST = SIZE_UNCHANGED + 50;
// The smallest point size the dialog accepts.
constexpr int32_t DIALOG_POINT_SIZE_MIN = 6;

// "*" and "?" give an empty name; a name over 15 characters keeps its first six, "..", and
// its characters from (length - 5) rounded down to even.
[[nodiscard]] std::string tsShortFontName(std::string_view name);
// The letters (from `letters`, the interface's style letters) of the faces of `s` whose
// value is `value`: bold, italic (mode 1, or mode 0 for value 0), the letter modes 3 and 4
// (value 1 only), underline and the measure mode.
[[nodiscard]] std::string tsStyleLetters(const TextStyle& s, uint8_t value,
                                         std::string_view letters);
// A relative size typed into the dialog, clamped into its range with a bell.
[[nodiscard]] int32_t tsClampRelativeSize(int32_t size);
// A point size typed into the dialog: 5 or less becomes 6 with a bell.
[[nodiscard]] int32_t tsClampPointSize(int32_t size);

} // namespace qv
