#pragma once

// The compact printable integer of the stored text formats. A 32-bit value is one character
// when its magnitude is below 32, else a prefix letter "b" to "f" followed by 2 to 6 groups
// of six bits of its two's-complement form, most significant first; a group g is written as
// the character g + 32 (" " to "_"). The first group is read back signed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

class oIStream;

// The longest form: a prefix and six groups.
constexpr size_t COMPACT_INT_MAX_CHARS = 7;

struct CompactIntText {
    std::array<char, COMPACT_INT_MAX_CHARS> chars{};
    size_t length = 0;

    [[nodiscard]] std::string_view view() const noexcept { return {chars.data(), length}; }
};

[[nodiscard]] CompactIntText oCompactIntText(int32_t value) noexcept;

// Reads one number from `stream`: the one reader of compact integers. A NUL or "}" (the end
// of a list of numbers) is put back and gives 0; any other character that cannot start a
// number, a group that is not a printable character, the end of the data before the number
// is complete, and a six-group number beyond 32 bits throw oBadEncodingError.
[[nodiscard]] int32_t oReadCompactInt(oIStream& stream);
// The number the one character `ch` stands for where a number is read (0 for a NUL or "}",
// which are left in place); none when it starts a longer number or no number.
[[nodiscard]] std::optional<int32_t> oOneCharCompactInt(int32_t ch) noexcept;
// The number written next in `stream`, left unread; none when what comes is no whole number (a
// NUL or "}" included, which a read would take as 0).
[[nodiscard]] std::optional<int32_t> oPeekCompactInt(oIStream& stream);

} // namespace qv
