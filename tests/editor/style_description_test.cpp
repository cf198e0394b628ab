// The palette's description of a style and the sizes the style dialog accepts.

#include "editor/style_description.h"

#include <gtest/gtest.h>

#include "support/bell_count.h"

namespace qv::test {
namespace {

// The interface's style letters: 0 bold, 1 italic, 2 underline, 7 and 8 the letter modes,
// 10 the measure mode.
constexpr std::string_view LETTERS = "BIU----NL-K";

TEST(StyleDescription, ShortFontNames) {
    struct Case {
        std::string_view name;
        std::string_view shown;
    };
    const Case cases[] = {
        {"*", ""},
        {"?", ""},
        {"Times", "Times"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},     // 15: kept
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEF..OPQRST"}, // 20: the last six
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEF..QRSTU"}, // 21: the last five
        {"ABCDEFGHIJKLMNOP", "ABCDEF..KLMNOP"},     // 16: from 10
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tsShortFontName(c.name), c.shown) << c.name;
    }
}

TEST(StyleDescription, StyleLetters) {
    TextStyle s = tsUnchangedStyle();
    s.fields.fill(FIELD_OFF);
    s.flags = 0;
    EXPECT_EQ(tsStyleLetters(s, FIELD_ON, LETTERS), "");
    EXPECT_EQ(tsStyleLetters(s, FIELD_OFF, LETTERS), "BIUK");
    s.fields[FIELD_BOLD] = FIELD_ON;
    s.fields[FIELD_UNDERLINE] = FIELD_ON;
    s.setItalicMode(ITALIC_ON);
    s.setMeasureMode(1);
    EXPECT_EQ(tsStyleLetters(s, FIELD_ON, LETTERS), "BIUK");
    EXPECT_EQ(tsStyleLetters(s, FIELD_OFF, LETTERS), "");
    s.setItalicMode(ITALIC_LETTERS);
    EXPECT_EQ(tsStyleLetters(s, FIELD_ON, LETTERS), "BLUK");
    s.setItalicMode(ITALIC_LETTERS_DECLARED);
    EXPECT_EQ(tsStyleLetters(s, FIELD_ON, LETTERS), "BNUK");
    EXPECT_EQ(tsStyleLetters(s, FIELD_OFF, LETTERS), "") << "the letter modes only for on";
    // Letters missing from a short interface text are left out.
    EXPECT_EQ(tsStyleLetters(s, FIELD_ON, "BIU"), "BU");
}

TEST(StyleDescription, DialogSizesAreClampedWithABell) {
    struct Case {
        int32_t typed;
        int32_t kept;
        int rings;
    };
    const Case relative[] = {
        {-1000, -1000, 0}, {-950, -950, 0},   {-949, -950, 1},
        {-1020, -1020, 0}, {-1021, -1020, 1}, {-1500, -1020, 1},
    };
    for (const Case& c : relative) {
        BellCount bells;
        EXPECT_EQ(tsClampRelativeSize(c.typed), c.kept) << c.typed;
        EXPECT_EQ(bells.rings, c.rings) << c.typed;
    }
    const Case points[] = {{5, 6, 1}, {0, 6, 1}, {6, 6, 0}, {12, 12, 0}};
    for (const Case& c : points) {
        BellCount bells;
        EXPECT_EQ(tsClampPointSize(c.typed), c.kept) << c.typed;
        EXPECT_EQ(bells.rings, c.rings) << c.typed;
    }
}

} // namespace
} // namespace qv::test
