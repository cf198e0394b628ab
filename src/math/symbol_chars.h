#pragma once

// Key bytes and the symbol-font characters they stand for, both ways, and the names the
// variables palette's keys stand for.

#include <cstdint>
#include <string>

#include "math/forward.h"

namespace qv {

// The symbol character of a key byte (0 for none); SymbolCharKey the other way.
[[nodiscard]] uint8_t SymbolKeyChar(uint8_t key) noexcept;
[[nodiscard]] uint8_t SymbolCharKey(uint8_t character) noexcept;
// The character a key byte gives after an apostrophe in a name (0 for none); the
// apostrophe maps to itself both ways.
[[nodiscard]] uint8_t AltFontChar(uint8_t key) noexcept;
[[nodiscard]] uint8_t AltFontCharInverse(uint8_t character) noexcept;

// The name object of the declaration numbered by the code's low byte among the current
// root's declaration rows; `isFunction` tells whether it declares a function. Null when there
// are fewer declarations.
[[nodiscard]] MathObj GetNameFromKeyNum(int32_t code, bool& isFunction);
// The text of that name, or "".
[[nodiscard]] std::string CopyNameFromKeyNum(int32_t code, bool& isFunction);

} // namespace qv
