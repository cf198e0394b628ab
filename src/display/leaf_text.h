#pragma once

// The texts leaves show: number text with its exponent mark, and names with an accent
// spelled as a three-letter suffix.

#include <cstdint>
#include <string>
#include <string_view>

#include "math/forward.h"

namespace qv {

enum class AccentKind : uint8_t {
    NONE = 0,
    DOT = 1,
    DOUBLE_DOT = 2,
    TILDE = 3,
    VECTOR = 4,
    DOUBLE_ARROW = 5,
    BAR = 6,
    HAT = 7,
    ARC = 8,
    TRIPLE_DOT = 9,
    LEFT_ARROW = 10,
    DOUBLE_BAR = 11,
};

// Names are shown with at most this many characters.
constexpr size_t MAX_SHOWN_NAME = 63;
// Number text before the exponent mark is cut to this many characters.
constexpr size_t MAX_SHOWN_MANTISSA = 31;

struct NameAccent {
    std::string shown;
    AccentKind kind = AccentKind::NONE;
};

// The name without its accent suffix, and the accent; a name that is only a suffix keeps it.
[[nodiscard]] NameAccent FindNameAccent(std::string_view name);
// The text an "i", "r" or "n" shows.
[[nodiscard]] std::string NumberText(MathObj obj);

// That text in its two parts: the mantissa up to and with the exponent mark, cut to
// MAX_SHOWN_MANTISSA characters, and the exponent after the mark.
struct ShownNumber {
    std::string text;
    std::string mantissa;
    // Where the exponent mark stands in text; npos without one.
    size_t mark = std::string::npos;
    [[nodiscard]] bool hasExponent() const { return mark != std::string::npos; }
    [[nodiscard]] std::string_view exponent() const {
        return std::string_view(text).substr(mark + 1);
    }
};
[[nodiscard]] ShownNumber ShowNumber(MathObj obj);

} // namespace qv
