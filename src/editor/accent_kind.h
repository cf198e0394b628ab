#pragma once

// The accents drawn over (or under) an expression: the marks of names spelled as a three-letter
// suffix ("DOT" to "DBA", numbered as here) and the kinds of the accent template, whose option
// holds the number in its low four bits. Numbers 0 and 12 to 15 draw no accent.

#include <cstdint>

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

} // namespace qv
