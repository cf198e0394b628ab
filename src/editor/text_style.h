#pragma once

// Text styles: the record every text element's style is made from, its packed form with
// interned font names, the operations that apply, merge, compare and express styles
// against each other, the size ladder and the program-wide table of stored styles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

class oIStream;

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

// The style kept inside every text element: the font name as an offset into the name pool.
struct PackedStyle {
    uint32_t nameOffset = 0;
    int32_t size = SIZE_UNCHANGED;
    uint8_t faces = 0; // bold in bits 0-1, underline in bits 2-3
    uint8_t spare = 0; // low four bits always clear
    uint8_t flags = 0;

    bool operator==(const PackedStyle&) const = default;
};

[[nodiscard]] TextStyle tsUnchangedStyle();
[[nodiscard]] TextStyle tsMixedStyle();

void tsSetUnchanged(TextStyle& s);
void tsApplyStyle(TextStyle& s, const TextStyle& t);
void tsMergeMixed(TextStyle& s, const TextStyle& t);
void tsMixedToUnchanged(TextStyle& s);
void tsStyleDelta(TextStyle& s, const TextStyle& base);
[[nodiscard]] bool tsSameStyle(const TextStyle& s, const TextStyle& t);
[[nodiscard]] bool tsMatchStyle(const TextStyle& s, const TextStyle& pattern);
void tsPackStyle(const TextStyle& s, PackedStyle& packed);
void tsUnpackStyle(TextStyle& s, const PackedStyle& packed);
[[nodiscard]] PackedStyle tsPacked(const TextStyle& s);
[[nodiscard]] TextStyle tsUnpacked(const PackedStyle& packed);
// Reads the catalog form of a style: compact integers, then the name as the rest of the line.
void tsReadStyle(oIStream& stream, TextStyle& s);

// The interned name at `offset`; "" for an offset the pool never handed out.
[[nodiscard]] std::string_view tsPooledName(uint32_t offset);
[[nodiscard]] uint32_t tsInternName(std::string_view name);

// Size ladder.
constexpr int32_t LADDER_MIN_SIZE = 6;
constexpr int32_t LADDER_MAX_SIZE = 89;
void tsBuildSizeLadder();
[[nodiscard]] int32_t tsLargerSize(int32_t n);
[[nodiscard]] int32_t tsSmallerSize(int32_t n);
[[nodiscard]] int32_t tsSizeSteps(int32_t big, int32_t small);
// The entries of the ladder in ascending order (built on first use).
[[nodiscard]] std::basic_string_view<int32_t> tsSizeLadder();

// Stored styles: entry 0 is the plain style every layout starts from.
constexpr size_t STORED_STYLE_COUNT = 64;
constexpr size_t STYLE_PLAIN = 0;
constexpr size_t STYLE_SYMBOL = 2;
constexpr size_t STYLE_PALETTE_LARGE = 16;
extern std::array<TextStyle, STORED_STYLE_COUNT> _storedStyles;
// Refills the stored styles from the built-in table.
void tsResetStoredStyles();

} // namespace qv
