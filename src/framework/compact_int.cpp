#include "framework/compact_int.h"

#include <array>
#include <limits>

#include "base/error_stack.h"
#include "framework/stream.h"

namespace qv {
namespace {

constexpr int32_t GROUP_BITS = 6;
constexpr uint32_t GROUP_MASK = 63;
// A group g travels as the character g + 32.
constexpr int32_t GROUP_OFFSET = 32;
// Largest magnitude written as one character, and the first prefix letter's group count.
constexpr uint32_t ONE_CHAR_LIMIT = 32;
constexpr int32_t MIN_GROUPS = 2;
constexpr int32_t MAX_GROUPS = 6;
// With n groups the value is a signed 6n-bit number; the magnitude stays below 2^(6n - 1).
constexpr char FIRST_PREFIX = 'b';
constexpr char LAST_PREFIX = 'f';
// One-character numbers are read from " " to the grave accent.
constexpr int32_t ONE_CHAR_FIRST = ' ';
constexpr int32_t ONE_CHAR_LAST = '`';
constexpr int32_t LIST_END = '}';
// Groups are printable characters; their low six bits carry the group.
constexpr int32_t GROUP_CHAR_FIRST = ' ';
constexpr int32_t GROUP_CHAR_LAST = '~';

int32_t groupCount(uint32_t magnitude) noexcept {
    for (int32_t groups = MIN_GROUPS; groups < MAX_GROUPS; ++groups) {
        if (magnitude < (1U << (GROUP_BITS * groups - 1))) {
            return groups;
        }
    }
    return MAX_GROUPS;
}

} // namespace

CompactIntText oCompactIntText(int32_t value) noexcept {
    CompactIntText text;
    const auto bits = static_cast<uint32_t>(value);
    // -2^31 has no positive counterpart; its magnitude wraps to 2^31, which takes six groups.
    const uint32_t magnitude = value < 0 ? 0U - bits : bits;
    if (magnitude < ONE_CHAR_LIMIT) {
        text.chars[0] = static_cast<char>((bits & GROUP_MASK) + GROUP_OFFSET);
        text.length = 1;
        return text;
    }
    const int32_t groups = groupCount(magnitude);
    text.chars[0] = static_cast<char>(FIRST_PREFIX + groups - MIN_GROUPS);
    for (int32_t i = 0; i < groups; ++i) {
        // An arithmetic shift keeps the sign in the first group.
        const int32_t shifted = value >> (GROUP_BITS * (groups - 1 - i));
        text.chars[1 + i] = static_cast<char>((static_cast<uint32_t>(shifted) & GROUP_MASK) +
                                              static_cast<uint32_t>(GROUP_OFFSET));
    }
    text.length = static_cast<size_t>(groups) + 1;
    return text;
}

std::optional<int32_t> oOneCharCompactInt(int32_t ch) noexcept {
    if (ch == 0 || ch == LIST_END) {
        return 0;
    }
    if (ch >= ONE_CHAR_FIRST && ch <= ONE_CHAR_LAST) {
        return static_cast<int32_t>(static_cast<uint32_t>(ch) & GROUP_MASK) - GROUP_OFFSET;
    }
    return std::nullopt;
}

namespace {

// The value of a number of `groups` groups whose characters `nextGroup` gives (-1 for one that
// is not a group); none when a group is missing or the value passes 32 bits.
template <class NextGroup>
std::optional<int32_t> groupsValue(int32_t groups, NextGroup nextGroup) {
    // The first group is signed (-32 to 31). The value is gathered in 64 bits: a six-group
    // number beyond 32 bits is damaged, not a number to wrap into range.
    int64_t value = 0;
    for (int32_t i = 0; i < groups; ++i) {
        const int32_t ch = nextGroup();
        if (ch < GROUP_CHAR_FIRST || ch > GROUP_CHAR_LAST) {
            return std::nullopt;
        }
        const auto group = static_cast<uint32_t>(ch - GROUP_OFFSET) & GROUP_MASK;
        value = i == 0 ? static_cast<int64_t>(static_cast<uint32_t>(ch) & GROUP_MASK) - GROUP_OFFSET
                       : value * (int64_t{1} << GROUP_BITS) + group;
    }
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

} // namespace

int32_t oReadCompactInt(oIStream& stream) {
    const int32_t ch = stream.getChar();
    if (ch == 0 || ch == LIST_END) {
        stream.unGetChar(ch);
        return 0;
    }
    if (const std::optional<int32_t> value = oOneCharCompactInt(ch)) {
        return *value;
    }
    if (ch < FIRST_PREFIX || ch > LAST_PREFIX) {
        xThrowError(oBadEncodingError);
    }
    const std::optional<int32_t> value =
        groupsValue(ch - FIRST_PREFIX + MIN_GROUPS, [&stream] { return stream.getChar(); });
    if (!value) {
        xThrowError(oBadEncodingError);
    }
    return *value;
}

std::optional<int32_t> oPeekCompactInt(oIStream& stream) {
    std::array<int32_t, COMPACT_INT_MAX_CHARS> taken{};
    size_t count = 0;
    const auto take = [&stream, &taken, &count] {
        const int32_t ch = stream.getChar();
        taken[count++] = ch;
        return ch;
    };
    const int32_t first = take();
    std::optional<int32_t> value;
    if (first != 0 && first != LIST_END) {
        value = oOneCharCompactInt(first);
        if (!value && first >= FIRST_PREFIX && first <= LAST_PREFIX) {
            value = groupsValue(first - FIRST_PREFIX + MIN_GROUPS, take);
        }
    }
    // Put back last first, so that the stream reads on as if nothing had been taken.
    while (count > 0) {
        stream.unGetChar(taken[--count]);
    }
    return value;
}

} // namespace qv
