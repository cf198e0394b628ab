#include "notebook/settings.h"

#include <type_traits>

#include <gtest/gtest.h>

namespace qv {
namespace {

static_assert(std::is_trivially_copyable_v<NotebookSettings>,
              "settings are copied whole from notebook to notebook");

struct SizesCase {
    const char* name;
    int32_t font;
    ExprSizes sizes;
};

constexpr SizesCase SIZES_CASES[] = {
    {"twelve point font", 12, {14, 12, 10}},
    {"ten point font", 10, {11, 10, 8}},
    {"eighteen point font", 18, {23, 18, 14}},
};

TEST(NotebookSettings, ExprSizesFollowTheStandardFont) {
    for (const SizesCase& c : SIZES_CASES) {
        SCOPED_TRACE(c.name);
        const ExprSizes sizes = StandardExprSizes(c.font);
        EXPECT_EQ(sizes.main, c.sizes.main);
        EXPECT_EQ(sizes.small, c.sizes.small);
        EXPECT_EQ(sizes.tiny, c.sizes.tiny);
    }
}

TEST(NotebookSettings, DefaultsOfANewNotebook) {
    NotebookSettings s;
    s.commentWidth = 1;
    s.optionWordA = 7;
    s.guessWorkingStatements = 0;
    s.setDefaults();
    EXPECT_STREQ(s.fontName.data(), "Times");
    EXPECT_EQ(s.mainSize, 14);
    EXPECT_EQ(s.smallSize, 12);
    EXPECT_EQ(s.tinySize, 10);
    EXPECT_EQ(s.useItalics, 0);
    EXPECT_EQ(s.showIcons, SHOW_ICONS_ALWAYS);
    EXPECT_EQ(s.paletteKind, 1);
    EXPECT_EQ(s.autoSimplify, 1);
    EXPECT_EQ(s.autoCasing, 1);
    EXPECT_EQ(s.fortranish, 1);
    EXPECT_STREQ(s.secondFontName.data(), "");
    EXPECT_EQ(s.commentWidth, 468);
    EXPECT_EQ(s.displayDigits, 15);
    EXPECT_EQ(s.autoCollapse, 0);
    EXPECT_STREQ(s.formatText1.data(), "c");
    EXPECT_STREQ(s.formatText2.data(), "n");
    EXPECT_STREQ(s.formatText3.data(), "k");
    EXPECT_EQ(s.subscriptCounter, 100);
    EXPECT_EQ(s.numIntLevels, 43);
    EXPECT_EQ(s.numIntOption, 1);
    EXPECT_EQ(s.numIntEpsilon, 1e-8);
    EXPECT_EQ(s.numIntEpsilon2, 0.0001);
    EXPECT_EQ(s.numIntEpsilonN, 0.01);
    EXPECT_EQ(s.showSteps, 1);
    EXPECT_EQ(s.autoReCompute, 1);
    EXPECT_EQ(s.returnKeyCommand, 0x6641);
    EXPECT_EQ(s.enterKeyCommand, 0x6642);
    EXPECT_EQ(s.shiftReturnKeyCommand, 0x6603);
    EXPECT_EQ(s.shiftEnterKeyCommand, 0x6642);
    EXPECT_EQ(s.optionByteC + s.optionByteD + s.optionByteE, 3);
    EXPECT_EQ(s.graphElementColour[0], 128);
    EXPECT_EQ(s.graphElementColour[1], 64);
    EXPECT_EQ(s.graphElementColour[2], 128);
    EXPECT_EQ(s.optionWordA, -1);
    EXPECT_EQ(s.optionWordF, -1);
    EXPECT_EQ(s.guessWorkingStatements, 1);
    EXPECT_EQ(s.immediateRecalc, 1);
    EXPECT_EQ(s.textCopyOptions, 0);
    EXPECT_EQ(s.optionByteF, 2);
    EXPECT_EQ(s.copyDisplayedDigits, 1);
    EXPECT_EQ(s.useSymbolFont, 0);
    EXPECT_EQ(s.printOption, 0);
    EXPECT_EQ(s.showPageBreaks, 0);
    EXPECT_EQ(s.pageLegend.back(), '\0');
}

TEST(NotebookSettings, LongTextIsCutAndTerminated) {
    std::array<char, 4> field{'x', 'x', 'x', 'x'};
    SetSettingsText(field, "abcdef");
    EXPECT_STREQ(field.data(), "abc");
    SetSettingsText(field, nullptr);
    EXPECT_STREQ(field.data(), "");
}

} // namespace
} // namespace qv
