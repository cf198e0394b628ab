/*
 * Checks how a font description becomes an XLFD name, how the font table shares and stores
 * entries, and how text is measured and classified. The name searches first scan a fixed list of
 * fonts, then install the same source again, so that its asked list can show which names were
 * tried. They also depend on xgGraph.screenDpi, which those tests set. As this value, the family
 * list and the table are global, the fixture restores or empties them after each test.
 */
#include "x11/font_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixed_metrics.h"
#include "support/listed_font_names.h"
#include "x11/font_family.h"
#include "x11/font_names.h"
#include "x11/graphics.h"

namespace qv {
namespace {

class FontTableTest : public ::testing::Test {
protected:
    void SetUp() override { savedDpi = xgGraph.screenDpi; }
    void TearDown() override {
        xgGraph.screenDpi = savedDpi;
        _globalFontFamilyList.clear();
        _fontTable = FontTable{};
    }
    void scan(test::ListedFontNames& source) {
        ScopedSeam<FontNameSource> scoped(source);
        _globalFontFamilyList.clear();
        xScanFontFamilies();
    }
    int32_t savedDpi = 0;
};

const std::vector<std::string> TIMES_BITMAPS = {
    "-adobe-times-medium-r-normal--10-100-75-75-p-54-iso8859-1",
    "-adobe-times-medium-r-normal--12-120-75-75-p-64-iso8859-1",
    "-adobe-times-medium-r-normal--14-140-75-75-p-74-iso8859-1",
    "-adobe-times-bold-i-normal--14-140-75-75-p-77-iso8859-1",
    "-adobe-times-bold-i-normal--17-120-100-100-p-86-iso8859-1",
};

TEST_F(FontTableTest, BoldItalicTimesAsksForNormalSetwidthAt100Dpi) {
    test::ListedFontNames source(TIMES_BITMAPS);
    scan(source);
    ScopedSeam<FontNameSource> scoped(source);
    xgGraph.screenDpi = 96;
    xFontDesc desc;
    desc.family = "Times";
    desc.size = 12;
    desc.style = FONT_BOLD | FONT_ITALIC;
    // Size 12 becomes 120, in tenths of a point, and 96 dpi asks for the 100 dpi fonts; with 72
    // dpi the next test gets 75.
    EXPECT_EQ(xFontDescXLFD(desc), "-*-Times-bold-i-normal-*-*-120-100-100-*-*-*-*");
    ASSERT_FALSE(source.asked.empty());
    EXPECT_EQ(source.asked.front(), "-*-Times-bold-i-normal-*-*-120-100-100-*-*-*-*");
    source.asked.clear();
    EXPECT_EQ(xFontDescXLFD(desc), desc.xlfd); // kept, not searched again
    EXPECT_TRUE(source.asked.empty());
}

TEST_F(FontTableTest, UnlistedSizesFallBackToTheNearestListedOne) {
    test::ListedFontNames source(TIMES_BITMAPS);
    scan(source);
    ScopedSeam<FontNameSource> scoped(source);
    xgGraph.screenDpi = 72;
    struct Case {
        const char* name;
        int32_t size;
        const char* first;
        const char* result;
    };
    // The listed sizes are 100, 120 and 140. 130 isn't among them and goes up to 140; 200 has
    // nothing above it and goes down to 140. Either way the resolution fields turn into stars,
    // while a listed size keeps them.
    constexpr Case CASES[] = {
        {"13 pt takes the next larger size", 13, "-*-Times-medium-r-normal-*-*-130-75-75-*-*-*-*",
         "-*-Times-medium-r-normal-*-*-140-*-*-*-*-*-*"},
        {"20 pt takes the largest size", 20, "-*-Times-medium-r-normal-*-*-200-75-75-*-*-*-*",
         "-*-Times-medium-r-normal-*-*-140-*-*-*-*-*-*"},
        {"a listed size is taken as asked", 10, "-*-Times-medium-r-normal-*-*-100-75-75-*-*-*-*",
         "-*-Times-medium-r-normal-*-*-100-75-75-*-*-*-*"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        source.asked.clear();
        xFontDesc desc;
        desc.family = "times";
        desc.size = c.size;
        EXPECT_EQ(xFontDescXLFD(desc), c.result);
        ASSERT_FALSE(source.asked.empty());
        EXPECT_EQ(source.asked.front(), c.first);
    }
}

TEST_F(FontTableTest, UnknownFamiliesEndAtTheNotebookFontOrTheLastResort) {
    test::ListedFontNames source({"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1"});
    scan(source);
    ScopedSeam<FontNameSource> scoped(source);
    xgGraph.screenDpi = 96;
    xFontDesc desc;
    desc.family = "Garamond";
    desc.size = 12;
    // The notebook font is Times 12, which this server lacks too: the search ends.
    EXPECT_EQ(xFontDescXLFD(desc), LAST_RESORT_FONT);
}

TEST_F(FontTableTest, DescriptorFromAnXlfdName) {
    xFontDesc desc;
    xFontDescFromXLFD(desc, "-adobe-helvetica-bold-o-normal--17-120-100-100-p-92-iso8859-1");
    EXPECT_EQ(desc.family, "helvetica");
    EXPECT_EQ(desc.size, 12);
    EXPECT_EQ(desc.style, FONT_BOLD | FONT_ITALIC);
    EXPECT_EQ(desc.xlfd, "-adobe-helvetica-bold-o-normal--17-120-100-100-p-92-iso8859-1");
    // "fixed" lacks the fields of a full name. The same description is reused here, so family and
    // size have to be overwritten, not left at helvetica 12.
    xFontDescFromXLFD(desc, "fixed");
    EXPECT_EQ(desc.family, "*");
    EXPECT_EQ(desc.size, 0);
}

TEST_F(FontTableTest, TableFindsEqualFontsAndDoublesItsCapacity) {
    _fontTable = FontTable{};
    _fontTable.capacity = FONT_TABLE_START;
    xFontDesc a;
    a.family = "Times";
    a.size = 12;
    xFontDesc sameOtherCase = a;
    sameOtherCase.family = "TIMES";
    sameOtherCase.xlfd = "-some-other-name";
    const int32_t first = xAddFont(a);
    // Family, size and style decide equality; the case of the family and the xlfd text don't, so
    // this gets the index of the first.
    EXPECT_EQ(xAddFont(sameOtherCase), first);
    xFontDesc underlined = a;
    underlined.style = FONT_UNDERLINE;
    EXPECT_NE(xAddFont(underlined), first);
    for (int32_t size = 1; size <= 6; ++size) {
        xFontDesc d = a;
        d.size = size;
        (void)xAddFont(d);
    }
    // Two entries of size 12 and the six sizes of the loop make eight. A full table doesn't grow
    // yet; the ninth font doubles it to 16, and first still names its entry.
    EXPECT_EQ(_fontTable.entries.size(), 8u);
    EXPECT_EQ(_fontTable.capacity, 8u);
    xFontDesc ninth = a;
    ninth.size = 99;
    EXPECT_EQ(xAddFont(ninth), 8);
    EXPECT_EQ(_fontTable.capacity, 16u);
    EXPECT_EQ(xFontEntry(first)->desc.size, 12);
}

TEST_F(FontTableTest, CharsThatFitStopsAtTheLength) {
    test::FixedMetrics metrics; // 6 pixels a character
    struct Case {
        const char* name;
        const char* text;
        int32_t width;
        int32_t fit;
    };
    // With 6 pixels a character, 23 leaves room for 3 (18 pixels) and 47 for 7 (42 pixels), blanks
    // counting like other characters.
    constexpr Case CASES[] = {
        {"fits exactly", "abcd", 24, 4},
        {"one short", "abcd", 23, 3},
        {"three characters", "abcdefgh", 18, 3},
        {"between characters", "abcdefgh", 20, 3},
        {"nothing fits", "abcdefgh", 5, 0},
        {"trailing blanks", "ab      ", 47, 7},
        {"empty", "", 10, 0},
        {"no width", "abc", 0, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xCharsThatFit(c.text, 0, c.width), c.fit);
    }
    EXPECT_EQ(xTextWidth("abcdef", 0, 4), 24);
    // The count asked for, 10, is cut to the 3 characters there are.
    EXPECT_EQ(xTextWidth("abc", 0, 10), 18);
}

TEST(FontKinds, ScriptKindAndCharacterClasses) {
    EXPECT_EQ(xFontScriptKind("SYMBOL"), 's');
    EXPECT_EQ(xFontScriptKind("Symbolic"), 'a');
    EXPECT_EQ(xFontScriptKind(nullptr), 'a');
    struct Case {
        unsigned char c;
        int32_t kind;
    };
    // '@' and '`' come directly before 'A' and 'a' in ASCII, so they test the lower edges of the
    // letter ranges. A line end counts with '-' and the codes above 127, not with the blanks.
    constexpr Case CASES[] = {{'a', 0},  {'Z', 0}, {'7', 1},  {'@', 1},  {'`', 1}, {' ', 3},
                              {'\t', 3}, {'-', 2}, {0xE9, 2}, {0x80, 2}, {'\n', 2}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(xCharKind(c.c), c.kind);
    }
}

} // namespace
} // namespace qv
