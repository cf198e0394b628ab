#pragma once

// The texts leaves show: number text with its exponent mark, and names with an accent
// spelled as a three-letter suffix.

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/accent_kind.h"
#include "math/forward.h"

namespace qv {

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
