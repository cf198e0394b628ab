#include "display/math_text.h"

#include <string>

#include <gtest/gtest.h>

#include "display/layout_fixture.h"

namespace qv {
namespace {

using test::LayoutTest;

struct WidthCase {
    const char* name;
    std::string text;
    int32_t width; // at level 0: every character of an 18-pixel font is 9 wide
};

TEST_F(LayoutTest, MathTextWidths) {
    const WidthCase cases[] = {
        {"plain run", "abc", 27},
        // The first prime takes two prime widths, each following one one.
        {"one prime", "'", 18},
        {"two primes", "''", 27},
        {"letter and two primes", "x''", 9 + 27},
        // A Greek letter: the symbol font's code 0x70 and one pixel.
        {"symbol code", "\xB9", 10},
        {"zero-width marks",
         "a\x83\x84\x86"
         "b",
         18},
        {"minus", "-", 10},
        {"exponent mark", "\x90", 27},
        {"placeholder mark", "\x92", 9},
        {"h-bar", "\xEE", 9},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MathTextWidth(0, _textFonts, c.text), c.width);
    }
}

TEST_F(LayoutTest, CharClasses) {
    EXPECT_EQ(CharClass(0xB9), 0x70);
    EXPECT_EQ(CharClass(0x83), CHAR_SPECIAL);
    EXPECT_EQ(CharClass('-'), CHAR_MINUS);
    EXPECT_EQ(CharClass('\''), CHAR_SPECIAL);
    EXPECT_EQ(CharClass('x'), CHAR_PLAIN);
    EXPECT_EQ(CharClass(0xFD), SYMBOL_PRIME);
    EXPECT_EQ(CharClass(0xDA), CHAR_PLAIN);
}

TEST_F(LayoutTest, MathTextBoxStandsAQuarterFontBelowTheAxis) {
    TextBox box{5, 10, 0, 0, 20, 0};
    MathTextBox(0, _textFonts, "ab", box);
    // glyph line 10 + 20 + 4; ascent 13, descent 4
    EXPECT_EQ(box.right, 5 + 18);
    EXPECT_EQ(box.top, 34 - 13);
    EXPECT_EQ(box.bottom, 34 + 4);
    EXPECT_EQ(box.baseline, 13 - 4);
    EXPECT_EQ(box.second, 13);
}

} // namespace
} // namespace qv
