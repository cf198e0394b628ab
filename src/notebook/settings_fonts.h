#pragma once

// What the settings record needs of the font layer: the standard text font, the font
// indexes of a family at the three expression sizes, and the digit measurement.

#include <array>
#include <cstdint>
#include <string>

namespace qv {

constexpr const char* SYMBOL_FONT_NAME = "Symbol";

struct StandardFont {
    std::string name;
    int32_t size = 0;
};

enum class FontFace : uint8_t {
    PLAIN = 0,
    ITALIC = 1,
    BOLD = 2,
    BOLD_ITALIC = 3,
    PLAIN_IN_LANGUAGE = 4
};

// The standard text font ('t') of the program.
[[nodiscard]] StandardFont StandardTextFont();
// Puts the stored text styles back to their built-in contents.
void ResetStoredTextStyles();
// Outside Roman-script interfaces, a font of another script kind than the dialog font is
// replaced by the standard font.
void KeepFontOfInterfaceScript(std::array<char, 128>& fontName);
// Font table indexes of `family` in `face` at the three sizes.
[[nodiscard]] std::array<int32_t, 3>
FontIndexesForSizes(const char* family, const std::array<int32_t, 3>& sizes, FontFace face);
// Whether the digits "0123456789" reach below the baseline in `font`.
[[nodiscard]] bool DigitsDescendBelowBaseline(int32_t font);

} // namespace qv
