/*
 * Tests the arithmetic of text styles: stepping sizes along a ladder, laying one style over
 * another, taking differences, merging, packing and reading. The stored styles and the ladder are
 * global, and the ladder is built from the plain stored style, so a change of that size takes
 * effect only after a rebuild. A size is either in points or a number of steps counted from
 * SIZE_UNCHANGED, and fields can also be unchanged or mixed; the operations must keep these
 * markers apart from real values.
 */
#include "editor/text_style.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/memory_stream.h"

namespace qv {
namespace {

class TextStyleTest : public ::testing::Test {
protected:
    // The order matters: the ladder is built from the plain size, which the reset has to restore
    // first.
    void SetUp() override {
        tsResetStoredStyles();
        tsBuildSizeLadder();
    }
    // Some tests change the plain size, so the defaults are put back for whatever runs next in
    // this process.
    void TearDown() override {
        tsResetStoredStyles();
        tsBuildSizeLadder();
    }
};

TEST_F(TextStyleTest, LadderOfThePlainSize) {
    const auto ladder = tsSizeLadder();
    EXPECT_EQ(std::vector<int32_t>(ladder.begin(), ladder.end()),
              (std::vector<int32_t>{6, 7, 9, 10, 12, 14, 18, 20, 24}));
}

TEST_F(TextStyleTest, StepsUpAndDown) {
    struct Case {
        const char* name;
        int32_t size;
        int32_t larger;
        int32_t smaller;
    };
    // Sizes above the ladder are stepped by halving them onto it and doubling the result back: 28
    // is twice 14, the next rung is 18, so the larger size is 36. For 48 this happens twice: 12
    // steps to 14, giving 56. The step from 80 would reach 96 and is held at 89. A size between
    // rungs goes to the nearest rung on either side.
    constexpr Case CASES[] = {
        {"bottom", 6, 7, 6},
        {"plain", 12, 14, 10},
        {"top", 24, 28, 20},
        {"doubled 28", 28, 36, 24},
        {"doubled 48", 48, 56, 40},
        {"doubled 56", 56, 72, 48},
        {"doubled 72", 72, 80, 56},
        {"near the cap", 80, 89, 72},
        {"cap", 89, 89, 80},
        {"above the cap", 120, 89, 89},
        {"off the ladder", 13, 14, 12},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tsLargerSize(c.size), c.larger);
        EXPECT_EQ(tsSmallerSize(c.size), c.smaller);
    }
}

TEST_F(TextStyleTest, StepsBetweenSizes) {
    EXPECT_EQ(tsSizeSteps(14, 12), 1);
    // From 12 the rungs are 14, 18, 20 and 24, hence four steps.
    EXPECT_EQ(tsSizeSteps(24, 12), 4);
    EXPECT_EQ(tsSizeSteps(12, 12), 0);
    // Here -1 says that there is no answer; it does not mean one step down.
    EXPECT_EQ(tsSizeSteps(13, 12), -1); // 13 is not on the ladder
}

TEST_F(TextStyleTest, LadderFollowsThePlainSize) {
    _storedStyles[STYLE_PLAIN].size = 10;
    tsBuildSizeLadder();
    const auto ladder = tsSizeLadder();
    EXPECT_EQ(ladder.back(), 20);
    EXPECT_EQ(ladder.front(), 6);
    for (size_t i = 1; i < ladder.size(); ++i) {
        // Neighbours may be equal here, so the check allows it.
        EXPECT_LE(ladder[i - 1], ladder[i]);
    }
    EXPECT_EQ(tsLargerSize(10), 14);
    EXPECT_EQ(tsSmallerSize(10), 9);
}

TEST_F(TextStyleTest, StoredStyleSixStepsUp) {
    TextStyle s = _storedStyles[STYLE_PLAIN];
    // Stored style 6 holds one step up and no point size: 12 goes to 14 and then to 18. Over a
    // relative size the step is added instead, so two steps down become one.
    tsApplyStyle(s, _storedStyles[6]);
    EXPECT_EQ(s.size, 14);
    tsApplyStyle(s, _storedStyles[6]);
    EXPECT_EQ(s.size, 18);

    TextStyle relative = tsUnchangedStyle();
    relative.size = SIZE_UNCHANGED - 2;
    tsApplyStyle(relative, _storedStyles[6]);
    EXPECT_EQ(relative.size, SIZE_UNCHANGED - 1);
}

TEST_F(TextStyleTest, AppliedStepsStopAtTheLadderEndsAndStayRelative) {
    // Sizes come from pasted expression code and notebooks, so any 32-bit value turns up.
    struct Case {
        const char* name;
        int32_t over;
        int32_t applied;
        int32_t expected;
    };
    // SIZE_UNCHANGED is -1000, so an applied -1 means 999 steps up, far past the top, and stops at
    // 89. When both sizes are relative the steps add up and must stay relative: -1 over -1 would
    // be 1998 steps, a sum of 998 that reads as points, so it is held at -1. At the other end the
    // sum stops just above SIZE_MIXED.
    constexpr Case CASES[] = {
        {"two steps down", 12, SIZE_UNCHANGED - 2, 9},
        {"a billion steps down stops at the bottom", 12, SIZE_UNCHANGED - 1'000'000'000, 6},
        {"the lowest value", 12, INT32_MIN, 6},
        {"the most steps up stop at the top", 12, -1, 89},
        {"relative steps add", SIZE_UNCHANGED - 2, SIZE_UNCHANGED + 5, SIZE_UNCHANGED + 3},
        {"a relative sum never becomes mixed", SIZE_UNCHANGED - 990, SIZE_UNCHANGED - 10,
         SIZE_MIXED + 1},
        {"nor overflows", SIZE_UNCHANGED - 1, INT32_MIN, SIZE_MIXED + 1},
        {"nor becomes a point size", -1, -1, -1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TextStyle s = tsUnchangedStyle();
        s.size = c.over;
        TextStyle t = tsUnchangedStyle();
        t.size = c.applied;
        tsApplyStyle(s, t);
        EXPECT_EQ(s.size, c.expected);
    }
}

TEST_F(TextStyleTest, LadderOfAnAbsurdPlainSizeIsBuiltWithoutOverflow) {
    _storedStyles[STYLE_PLAIN].size = INT32_MAX;
    tsBuildSizeLadder();
    const auto ladder = tsSizeLadder();
    ASSERT_FALSE(ladder.empty());
    EXPECT_EQ(ladder.front(), 6);
    // The top rung is twice the plain size, 24 for 12 points. Doubling INT32_MAX would overflow,
    // so the plain size counts as 32767 at most.
    EXPECT_EQ(ladder.back(), 2 * 32767);
    for (size_t i = 1; i < ladder.size(); ++i) {
        EXPECT_LT(ladder[i - 1], ladder[i]);
    }
    // The cap of 89 holds whatever the ladder reaches.
    EXPECT_EQ(tsLargerSize(80), 89);
}

TEST_F(TextStyleTest, ApplyKeepsWhatTheAppliedStyleLeavesUnchanged) {
    TextStyle s = _storedStyles[STYLE_PLAIN];
    // Each stored style used here sets one thing and leaves the rest, so bold, italic and the
    // Symbol font pile up on the same style.
    tsApplyStyle(s, _storedStyles[4]); // bold
    EXPECT_EQ(s.name(), "Times");
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_ON);
    EXPECT_EQ(s.italicMode(), ITALIC_UPRIGHT);
    tsApplyStyle(s, _storedStyles[5]); // italic
    EXPECT_EQ(s.italicMode(), ITALIC_ON);
    // Follows from the italic mode, which sets this field along with itself.
    EXPECT_EQ(s.fields[FIELD_ITALIC], FIELD_ON);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_ON);
    tsApplyStyle(s, _storedStyles[1]); // Symbol, italic mode unchanged
    EXPECT_EQ(s.name(), "Symbol");
    EXPECT_EQ(s.italicMode(), ITALIC_ON);
}

TEST_F(TextStyleTest, DeltaOfAnEqualStyleIsAllUnchanged) {
    TextStyle s = _storedStyles[STYLE_PLAIN];
    s.keyLetter = ' ';
    // The first style is overwritten with its difference from the second. An unchanged name is
    // written as "*".
    tsStyleDelta(s, _storedStyles[STYLE_PLAIN]);
    EXPECT_EQ(s.name(), "*");
    EXPECT_EQ(s.size, SIZE_UNCHANGED);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_UNCHANGED);
    EXPECT_EQ(s.fields[FIELD_UNDERLINE], FIELD_UNCHANGED);
    EXPECT_EQ(s.italicMode(), FIELD_UNCHANGED);
    EXPECT_EQ(s.measureMode(), FIELD_UNCHANGED);
}

TEST_F(TextStyleTest, DeltaExpressesSizesAsSteps) {
    TextStyle larger = _storedStyles[STYLE_PLAIN];
    larger.size = 18;
    tsStyleDelta(larger, _storedStyles[STYLE_PLAIN]);
    // Counted on the ladder: 12 to 14 to 18 is two steps up, and 12 to 10 to 9 is two down. A size
    // off the ladder, such as 13, has no step count and stays in points.
    EXPECT_EQ(larger.size, SIZE_UNCHANGED + 2);
    TextStyle smaller = _storedStyles[STYLE_PLAIN];
    smaller.size = 9;
    tsStyleDelta(smaller, _storedStyles[STYLE_PLAIN]);
    EXPECT_EQ(smaller.size, SIZE_UNCHANGED - 2);
    TextStyle odd = _storedStyles[STYLE_PLAIN];
    odd.size = 13;
    tsStyleDelta(odd, _storedStyles[STYLE_PLAIN]);
    EXPECT_EQ(odd.size, 13);
}

TEST_F(TextStyleTest, SameStyleIgnoresDerivedAndUnusedFields) {
    TextStyle a = _storedStyles[STYLE_PLAIN];
    TextStyle b = a;
    // Three differences at once that must not count: the italic field derived from the mode, an
    // unused field and the kept flag. Underline and the measure mode do count.
    b.fields[FIELD_ITALIC] = FIELD_ON;
    b.fields[4] = 1;
    b.flags |= FLAGS_KEPT_BIT;
    EXPECT_TRUE(tsSameStyle(a, b));
    b.fields[FIELD_UNDERLINE] = FIELD_ON;
    EXPECT_FALSE(tsSameStyle(a, b));
    TextStyle c = a;
    c.setMeasureMode(1);
    EXPECT_FALSE(tsSameStyle(a, c));
}

TEST_F(TextStyleTest, MergeMarksDifferencesAndUnmixingClearsThem) {
    TextStyle s = _storedStyles[STYLE_PLAIN];
    TextStyle bold = s;
    bold.fields[FIELD_BOLD] = FIELD_ON;
    bold.size = 14;
    // The result goes into the first style. Values that agree stay, as "Times" does, while 12
    // against 14 points becomes mixed.
    tsMergeMixed(s, bold);
    EXPECT_EQ(s.name(), "Times");
    EXPECT_EQ(s.size, SIZE_MIXED);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_MIXED);
    EXPECT_EQ(s.fields[FIELD_UNDERLINE], FIELD_OFF);
    tsMixedToUnchanged(s);
    EXPECT_EQ(s.size, SIZE_UNCHANGED);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_UNCHANGED);
}

TEST_F(TextStyleTest, MatchTreatsUnchangedAsWildcard) {
    TextStyle s = _storedStyles[STYLE_PLAIN];
    s.setName("Symbol");
    // The second style is the pattern, so the order of the arguments matters. Entry 2 has a say on
    // bold as well as on the font, so bold text no longer matches it; the unchanged style asks for
    // nothing and matches.
    EXPECT_TRUE(tsMatchStyle(s, _storedStyles[2]));
    s.fields[FIELD_BOLD] = FIELD_ON;
    EXPECT_FALSE(tsMatchStyle(s, _storedStyles[2]));
    EXPECT_TRUE(tsMatchStyle(s, tsUnchangedStyle()));
}

TEST_F(TextStyleTest, PackingInternsNamesOnceAndKeepsWhatIsPacked) {
    TextStyle s = _storedStyles[STYLE_PLAIN];
    s.fields[FIELD_BOLD] = FIELD_ON;
    s.fields[FIELD_UNDERLINE] = FIELD_UNCHANGED;
    s.fields[5] = 1;
    s.setItalicMode(ITALIC_LETTERS);
    s.setMeasureMode(1);
    s.flags |= FLAGS_KEPT_BIT;
    s.size = SIZE_MIXED;
    const PackedStyle p = tsPacked(s);
    // The name was interned while packing. Getting the same offset again shows that it is stored
    // once.
    EXPECT_EQ(p.nameOffset, tsInternName("Times"));
    EXPECT_EQ(p.spare & 0x0F, 0);
    const TextStyle back = tsUnpacked(p);
    EXPECT_EQ(back.name(), "Times");
    EXPECT_EQ(back.size, SIZE_UNCHANGED); // packing unmixes
    EXPECT_EQ(back.fields[FIELD_BOLD], FIELD_ON);
    EXPECT_EQ(back.fields[FIELD_UNDERLINE], FIELD_UNCHANGED);
    // Never set directly above: setItalicMode turned it on, and it survives the packing.
    EXPECT_EQ(back.fields[FIELD_ITALIC], FIELD_ON);
    EXPECT_EQ(back.fields[5], 0); // fields 4 to 7 are not packed
    EXPECT_EQ(back.flags, s.flags);
    EXPECT_EQ(tsPooledName(tsInternName("Courier")), "Courier");
}

TEST_F(TextStyleTest, LongNamesAreCut) {
    TextStyle s;
    s.setName(std::string(200, 'n'));
    // A name that is too long is shortened to the limit and not refused.
    EXPECT_EQ(s.name().size(), FONT_NAME_MAX);
}

TEST_F(TextStyleTest, ReadsTheCatalogForm) {
    // key 'K', named 1, measure 1, three ignored, bold 1, italic 3, underline 0, 4..7, size 14.
    const std::string text = std::string("b!+!!   !#     .") + "Helvetica\nnext";
    oIMemoryStream stream(text.data(), text.size());
    TextStyle s = tsUnchangedStyle();
    tsReadStyle(stream, s);
    EXPECT_EQ(s.keyLetter, 'K');
    EXPECT_EQ(s.named, 1);
    EXPECT_EQ(s.measureMode(), 1);
    EXPECT_EQ(s.fields[FIELD_BOLD], 1);
    EXPECT_EQ(s.italicMode(), ITALIC_LETTERS);
    // The stream gives only the italic mode, 3; this field follows from it.
    EXPECT_EQ(s.fields[FIELD_ITALIC], FIELD_ON);
    EXPECT_EQ(s.size, 14);
    EXPECT_EQ(s.name(), "Helvetica");
    // The name runs to the line feed, which is consumed too, so the next read starts on the
    // following line.
    EXPECT_EQ(stream.getChar(), 'n');
}

} // namespace
} // namespace qv
