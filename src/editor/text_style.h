#pragma once

// Text styles: the packed form of the style record (framework/text_style_record.h) with
// interned font names, the operations that apply, merge, compare and express styles
// against each other, the size ladder and the program-wide table of stored styles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/text_style_record.h" // IWYU pragma: export

namespace qv {

class oIStream;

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
