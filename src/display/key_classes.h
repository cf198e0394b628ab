#pragma once

// What a typed key byte is to the key handlers: a name character, a digit, an operator key,
// a closing bracket or something else. Words above 255 are of class OTHER.

#include <cstdint>

namespace qv {

enum class KeyClass : uint8_t {
    OTHER = 0,
    NAME = 1,
    DIGIT = 2,
    OPERATOR = 3,
    CLOSING = 5,
};

[[nodiscard]] KeyClass KeyCharClass(int32_t key) noexcept;
// The class of _curKey.
[[nodiscard]] KeyClass CurKeyClass() noexcept;
[[nodiscard]] bool IsNameKey() noexcept;
[[nodiscard]] bool IsDigitKey() noexcept;
// The delete keys: BackSpace and Delete, Clear, Cut.
[[nodiscard]] bool IsDeleteKey(int32_t key) noexcept;

} // namespace qv
