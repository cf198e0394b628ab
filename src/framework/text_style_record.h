#pragma once

// The record every text element's style is made from: font name, size, faces and flags,
// with the values its fields take. The font table reads it to choose fonts; the editor's text
// styles apply, merge and pack it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// Room of a font name, terminator included; longer names are cut to 127 characters.
constexpr size_t FONT_NAME_ROOM = 128;
constexpr size_t FONT_NAME_MAX = FONT_NAME_ROOM - 1;

// Size markers. A size of 0 or more is in points; SIZE_UNCHANGED + k (k != 0) is k steps up
// the size ladder (down when k < 0).
constexpr int32_t SIZE_UNCHANGED = -1000;
constexpr int32_t SIZE_MIXED = -2000;

// Values of the style fields and of both parts of the flags field.
constexpr uint8_t FIELD_OFF = 0;
constexpr uint8_t FIELD_ON = 1;
constexpr uint8_t FIELD_UNCHANGED = 2;
constexpr uint8_t FIELD_MIXED = 5;

// Flags field: italic mode in bits 0-3, measure mode in bits 4-6, bit 7 carried along.
constexpr uint8_t ITALIC_MODE_MASK = 0x0F;
constexpr uint8_t MEASURE_MODE_MASK = 0x70;
constexpr uint8_t MEASURE_MODE_SHIFT = 4;
constexpr uint8_t FLAGS_KEPT_BIT = 0x80;

// Italic modes.
constexpr uint8_t ITALIC_UPRIGHT = 0;
constexpr uint8_t ITALIC_ON = 1;
constexpr uint8_t ITALIC_LETTERS = 3;
constexpr uint8_t ITALIC_LETTERS_DECLARED = 4;

constexpr char FONT_UNCHANGED[] = "*";
constexpr char FONT_MIXED[] = "?";

// Indexes of the seven style fields (field n of the record is fields[n - 1]).
constexpr size_t FIELD_BOLD = 0;
constexpr size_t FIELD_ITALIC = 1; // derived from the italic mode, never applied itself
constexpr size_t FIELD_UNDERLINE = 2;
constexpr size_t STYLE_FIELD_COUNT = 7;

struct TextStyle {
    std::array<char, FONT_NAME_ROOM> fontName{}; // NUL-terminated
    int32_t size = 0;
    std::array<uint8_t, STYLE_FIELD_COUNT> fields{};
    uint8_t flags = 0;
    char keyLetter = ' ';
    uint8_t named = 0;

    [[nodiscard]] std::string_view name() const;
    // Copies at most 127 characters of `text`.
    void setName(std::string_view text);
    [[nodiscard]] uint8_t italicMode() const { return flags & ITALIC_MODE_MASK; }
    [[nodiscard]] uint8_t measureMode() const {
        return (flags & MEASURE_MODE_MASK) >> MEASURE_MODE_SHIFT;
    }
    void setItalicMode(uint8_t mode);
    void setMeasureMode(uint8_t mode);
};

} // namespace qv
