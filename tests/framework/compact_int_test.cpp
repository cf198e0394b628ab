/*
 * Checks the compact text form of integers in both directions: what putCompactInt writes is
 * compared with the expected characters, then read back by getCompactInt. Further cases cover the
 * two characters that end a list, which give 0 and stay in the stream, and damaged input, which
 * must throw oBadEncodingError.
 */
#include "framework/compact_int.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "framework/memory_stream.h"

namespace qv {
namespace {

// A group is one character carrying six bits as its code minus 32, so ' ' is 0 and '_' is 63. One
// group alone holds -31 to 31 in two's complement; longer numbers open with a letter from 'b' to
// 'f' for two to six groups, highest first. 100 is 1 * 64 + 36, giving '!' and 'D' after the 'b';
// -32 is 4064 in twelve bits, 63 * 64 + 32, giving '_' and '@'.
struct CompactCase {
    const char* name;
    int32_t value;
    std::string_view text;
};

// Every boundary of the six forms, from both sides, and the examples of the format.
constexpr CompactCase COMPACT_CASES[] = {
    {"zero", 0, " "},
    {"one_char_max", 31, "?"},
    {"one_char_min", -31, "A"},
    {"minus_one", -1, "_"},
    {"two_groups_min", 32, "b @"},
    {"two_groups_neg_min", -32, "b_@"},
    {"hundred", 100, "b!D"},
    {"minus_hundred", -100, "b^<"},
    {"two_groups_max", 2047, "b?_"},
    {"two_groups_neg_max", -2047, "b@!"},
    {"three_groups_min", 2048, "c @ "},
    {"three_groups_neg_min", -2048, "c_@ "},
    {"three_groups_max", 131071, "c?__"},
    {"three_groups_neg_max", -131071, "c@ !"},
    {"four_groups_min", 131072, "d @  "},
    {"four_groups_neg_min", -131072, "d_@  "},
    {"four_groups_max", 8388607, "d?___"},
    {"four_groups_neg_max", -8388607, "d@  !"},
    {"five_groups_min", 8388608, "e @   "},
    {"five_groups_neg_min", -8388608, "e_@   "},
    {"five_groups_max", 536870911, "e?____"},
    {"five_groups_neg_max", -536870911, "e@   !"},
    {"six_groups_min", 536870912, "f @    "},
    {"six_groups_neg_min", -536870912, "f_@    "},
    {"int_max", 2147483647, "f!_____"},
    {"int_min", INT32_MIN, "f^     "},
};

TEST(CompactInt, WritesEachFormAndReadsItBack) {
    for (const CompactCase& c : COMPACT_CASES) {
        SCOPED_TRACE(c.name);
        oOMemoryStream out(0);
        out.putCompactInt(c.value);
        const std::string text = out.takeData();
        EXPECT_EQ(text, c.text);

        oIMemoryStream in(text.data(), text.size());
        EXPECT_EQ(in.getCompactInt(), c.value);
        // The reader must consume exactly the number's own characters, since whatever follows
        // belongs to the next read.
        EXPECT_EQ(in.getChar(), END_OF_STREAM);
    }
}

TEST(CompactInt, ListEndIsLeftUnreadAndGivesZero) {
    const std::string text = "}x";
    oIMemoryStream in(text.data(), text.size());
    EXPECT_EQ(in.getCompactInt(), 0);
    EXPECT_EQ(in.getChar(), '}');
    EXPECT_EQ(in.getChar(), 'x');
}

TEST(CompactInt, NulEndsAListInAFile) {
    // Memory streams read NUL as LF; only a stream that passes NUL through meets it.
    struct NulThenX final : oIStream {
        // The explicit length keeps the NUL; without it the string would end before its first
        // character.
        std::string pending = std::string("\0x", 2);
        int32_t getChar() override {
            if (pending.empty()) {
                return END_OF_STREAM;
            }
            const auto ch = static_cast<unsigned char>(pending.front());
            pending.erase(0, 1);
            return ch;
        }
        // Goes to the front, so that a character put back is the next one read.
        void unGetChar(int32_t ch) override { pending.insert(0, 1, static_cast<char>(ch)); }
    } in;
    EXPECT_EQ(in.getCompactInt(), 0);
    EXPECT_EQ(in.getChar(), 0);
}

struct BadCase {
    const char* name;
    std::string_view text;
};

// In the too large case the six groups make 2^35 - 1, in the too small one -2^35.
constexpr BadCase BAD_CASES[] = {
    {"letter_a", "a"},
    {"letter_g", "g"},
    {"control_char", "\x01"},
    {"high_byte", "\xE9"},
    {"empty", ""},
    // The end of the data inside a number is no number either.
    {"cut_after_prefix", "c"},
    {"cut_inside_groups", "d ?"},
    // A six-group number beyond 32 bits is damaged, not wrapped into range.
    {"six_groups_too_large", "f?_____"},
    {"six_groups_too_small", "f@     "},
    {"control_char_in_group", "b\x01 "},
    {"high_byte_in_group", "b \xE9"},
};

TEST(CompactInt, RejectsWhatCannotBeANumber) {
    for (const BadCase& c : BAD_CASES) {
        SCOPED_TRACE(c.name);
        oIMemoryStream in(c.text.data(), c.text.size());
        // Stays 0 when nothing is thrown, which fails the comparison below.
        int32_t code = 0;
        try {
            (void)in.getCompactInt();
        } catch (const QvError& e) {
            code = e.code;
        }
        EXPECT_EQ(code, oBadEncodingError);
    }
}

} // namespace
} // namespace qv
