#pragma once

// Texts of built-in symbols in dialogs: the proposed name drawn as math, and labels that name
// a symbol by its label in the symbol menu.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class oGraphPort;

// Labels filled with a symbol's label keep at most this many characters.
constexpr size_t SYMBOL_LABEL_MAX = 250;

// The symbol's label in the symbol menu ("sin", "imaginary unit i"); its default name when the
// menu has no entry for it.
[[nodiscard]] std::string SymbolLabelText(int32_t code);
// The label's text, a format with one "%s", filled with the symbol's label.
[[nodiscard]] std::string FormatSymbolText(std::string_view format, std::string_view label);
// Sets the label item's text to its own text filled with the symbol's label.
void FormatSymbolLabel(int32_t code, int32_t labelRid);
// Draws the typed name (an apostrophe and a letter stand for a glyph) centred in the port in
// the math style; a name that does not decode is drawn as typed.
void DrawPredefName(oGraphPort& port, std::string_view typed);

} // namespace qv
