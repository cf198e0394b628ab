#pragma once

// The glyphs a fence draws, and the fence's option word, which holds one kind a side: the
// opening kind in bits 4-7, the closing kind in bits 0-3 (the same numbers on both sides), and
// bit 8 for a vertical fence (the opening glyph above, the closing one below). Kinds 11 to 15
// reserve a width and draw nothing. The word is packed and unpacked here only.

#include <cstdint>

namespace qv {

enum class FenceKind : uint8_t {
    NONE = 0,
    PARENTHESES = 1,
    BRACES = 2,
    ANGLE_BRACKETS = 3,
    VERTICAL_BAR = 4,
    FLOOR = 5,
    CEILING = 6,
    SQUARE_BRACKETS = 7,
    DOUBLE_SQUARE_BRACKETS = 8,
    TURNED_SQUARE_BRACKETS = 9,
    DOUBLE_VERTICAL_BAR = 10,
};

constexpr int32_t FENCE_VERTICAL = 0x100;

struct FenceOption {
    FenceKind opening = FenceKind::NONE;
    FenceKind closing = FenceKind::NONE;
    bool vertical = false;
    friend constexpr bool operator==(const FenceOption&, const FenceOption&) = default;
};

namespace fence_word {
constexpr int32_t KIND_BITS = 4;
constexpr int32_t KIND_MASK = 0xF;
} // namespace fence_word

[[nodiscard]] constexpr int32_t FenceOptionWord(const FenceOption& fence) {
    return (static_cast<int32_t>(fence.opening) & fence_word::KIND_MASK) << fence_word::KIND_BITS |
           (static_cast<int32_t>(fence.closing) & fence_word::KIND_MASK) |
           (fence.vertical ? FENCE_VERTICAL : 0);
}

// The word of a fence with the same kind on both sides.
[[nodiscard]] constexpr int32_t FenceOptionWord(FenceKind both, bool vertical = false) {
    return FenceOptionWord(FenceOption{both, both, vertical});
}

[[nodiscard]] constexpr FenceOption UnpackFenceOption(int32_t option) {
    return FenceOption{
        static_cast<FenceKind>((option >> fence_word::KIND_BITS) & fence_word::KIND_MASK),
        static_cast<FenceKind>(option & fence_word::KIND_MASK), (option & FENCE_VERTICAL) != 0};
}

// The word's two kinds without its direction: what a fence's template code carries.
[[nodiscard]] constexpr int32_t FenceKindsWord(int32_t option) {
    return option & (fence_word::KIND_MASK << fence_word::KIND_BITS | fence_word::KIND_MASK);
}

// The word of the same two kinds, drawn vertically.
[[nodiscard]] constexpr int32_t VerticalFenceWord(int32_t option) {
    return FenceKindsWord(option) | FENCE_VERTICAL;
}

// Parentheses on both sides: what a plain fence holds.
constexpr int32_t FENCE_PARENTHESES = FenceOptionWord(FenceKind::PARENTHESES);
// A brace on the left alone: the fence of a choice of cases.
constexpr int32_t FENCE_CASES = FenceOptionWord(FenceOption{FenceKind::BRACES, FenceKind::NONE});
// Bars on both sides: an absolute value.
constexpr int32_t FENCE_ABSOLUTE = FenceOptionWord(FenceKind::VERTICAL_BAR);

} // namespace qv
