/*
 * Implements the style record's accessors that cut names to their room and replace one part of the
 * packed flags while keeping the other bits.
 */
#include "framework/text_style_record.h"

#include <algorithm>
#include <cstring>

namespace qv {

std::string_view TextStyle::name() const {
    // The search is bounded, so a name filling the array without a terminator still ends there.
    return {fontName.data(), strnlen(fontName.data(), FONT_NAME_ROOM)};
}

void TextStyle::setName(std::string_view text) {
    const size_t n = std::min(text.size(), FONT_NAME_MAX);
    std::copy_n(text.data(), n, fontName.data());
    fontName[n] = '\0';
}

void TextStyle::setItalicMode(uint8_t mode) {
    flags = static_cast<uint8_t>((flags & ~ITALIC_MODE_MASK) | (mode & ITALIC_MODE_MASK));
}

void TextStyle::setMeasureMode(uint8_t mode) {
    // Mode 3 becomes 0x30; higher bits are masked off before they reach bit 7.
    flags = static_cast<uint8_t>((flags & ~MEASURE_MODE_MASK) |
                                 ((mode << MEASURE_MODE_SHIFT) & MEASURE_MODE_MASK));
}

} // namespace qv
