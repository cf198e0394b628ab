/*
 * Checks how a notebook's settings record gets its sizes and defaults, how text is fitted into a
 * fixed field, and how applying the record reaches the program's globals. The first tests use a
 * free-standing record or array; the ApplySettings tests edit the record of the fixture's notebook
 * and then call ApplyNotebookSettings. Many defaults are checked twice, by named member and again
 * through the two pointer-to-member tables, so changing one of those means changing both places.
 */
#include "notebook/settings.h"

#include <array>
#include <bit>
#include <type_traits>

#include <gtest/gtest.h>

#include "display/notebook_fonts.h"
#include "display/settings_apply.h"
#include "math/integration.h"
#include "math/simplify.h"
#include "notebook/edit_modes.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// The junk-bytes test below rests on this too, since std::bit_cast accepts only trivially copyable
// types.
static_assert(std::is_trivially_copyable_v<NotebookSettings>,
              "settings are copied whole from notebook to notebook");

struct SizesCase {
    const char* name = nullptr;
    int32_t font = 0;
    ExprSizes sizes;
};

// The middle size equals the font in each row, but the others keep no fixed distance from it: the
// first lies 2, 1 and 5 points above, the last 2, 2 and 4 below. A single offset would therefore
// fail at least one row.
constexpr SizesCase SIZES_CASES[] = {
    {"twelve point font", 12, {14, 12, 10}},
    {"ten point font", 10, {11, 10, 8}},
    {"eighteen point font", 18, {23, 18, 14}},
};

TEST(NotebookSettings, ExprSizesFollowTheStandardFont) {
    for (const SizesCase& c : SIZES_CASES) {
        // The EXPECT checks carry on after a failure, so the trace is what tells which row a
        // message belongs to.
        SCOPED_TRACE(c.name);
        const ExprSizes sizes = StandardExprSizes(c.font);
        EXPECT_EQ(sizes.main, c.sizes.main);
        EXPECT_EQ(sizes.small, c.sizes.small);
        EXPECT_EQ(sizes.tiny, c.sizes.tiny);
    }
}

TEST(NotebookSettings, DefaultsOfANewNotebook) {
    NotebookSettings s;
    // These three values differ from the defaults expected below (468, -1 and 1), so the checks
    // pass only if setDefaults overwrites them.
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
    // The epsilons are compared exactly, without a tolerance; a value reached by arithmetic could
    // differ in its last bit and fail.
    EXPECT_EQ(s.numIntEpsilon, 1e-8);
    EXPECT_EQ(s.numIntEpsilon2, 0.0001);
    EXPECT_EQ(s.numIntEpsilonN, 0.01);
    EXPECT_EQ(s.showSteps, 1);
    EXPECT_EQ(s.autoReCompute, 1);
    EXPECT_EQ(s.returnKeyCommand, 0x6641);
    EXPECT_EQ(s.enterKeyCommand, 0x6642);
    EXPECT_EQ(s.shiftReturnKeyCommand, 0x6603);
    EXPECT_EQ(s.shiftEnterKeyCommand, 0x6642);
    // The sum only shows the three together, as 0+1+2 would also give 3; BYTE_DEFAULTS pins each
    // of them to 1.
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
    // A zero in the last place ends the legend inside its array, however long the text is.
    EXPECT_EQ(s.pageLegend.back(), '\0');
}

// A pointer to member names a field without naming a record, so one loop can check a whole table
// with s.*c.field. Its type fixes the field's type, which is why byte and int32_t fields need
// separate tables.
struct ByteDefault {
    const char* name;
    uint8_t NotebookSettings::*field;
    uint8_t value;
};

// A byte field is covered by the junk-bytes test only if it has a row here; texts, epsilons and
// the colour array are compared in the test itself.
constexpr ByteDefault BYTE_DEFAULTS[] = {
    {"useItalics", &NotebookSettings::useItalics, 0},
    {"optionByteA", &NotebookSettings::optionByteA, 1},
    {"autoSimplify", &NotebookSettings::autoSimplify, 1},
    {"autoCasing", &NotebookSettings::autoCasing, 1},
    {"optionByteB", &NotebookSettings::optionByteB, 1},
    {"fortranish", &NotebookSettings::fortranish, 1},
    {"autoCollapse", &NotebookSettings::autoCollapse, 0},
    {"pictureOnce", &NotebookSettings::pictureOnce, 0},
    {"graphRedrawOff", &NotebookSettings::graphRedrawOff, 0},
    {"showSteps", &NotebookSettings::showSteps, 1},
    {"autoReCompute", &NotebookSettings::autoReCompute, 1},
    {"optionByteC", &NotebookSettings::optionByteC, 1},
    {"optionByteD", &NotebookSettings::optionByteD, 1},
    {"optionByteE", &NotebookSettings::optionByteE, 1},
    {"showRulers", &NotebookSettings::showRulers, 0},
    {"autoSave", &NotebookSettings::autoSave, 0},
    {"graphSymbols", &NotebookSettings::graphSymbols, 0},
    {"blankSlots", &NotebookSettings::blankSlots, 0},
    {"guessWorkingStatements", &NotebookSettings::guessWorkingStatements, 1},
    {"immediateRecalc", &NotebookSettings::immediateRecalc, 1},
    {"textCopyOptions", &NotebookSettings::textCopyOptions, 0},
    {"enterKeyFlags", &NotebookSettings::enterKeyFlags, 0},
    {"optionByteF", &NotebookSettings::optionByteF, 2},
    {"copyDisplayedDigits", &NotebookSettings::copyDisplayedDigits, 1},
    {"useSymbolFont", &NotebookSettings::useSymbolFont, 0},
    {"optionByteG", &NotebookSettings::optionByteG, 0},
    {"optionByteH", &NotebookSettings::optionByteH, 0},
    {"printOption", &NotebookSettings::printOption, 0},
    {"showPageBreaks", &NotebookSettings::showPageBreaks, 0},
};

struct WordDefault {
    const char* name;
    int32_t NotebookSettings::*field;
    int32_t value;
};

constexpr WordDefault WORD_DEFAULTS[] = {
    {"mainSize", &NotebookSettings::mainSize, 14},
    {"smallSize", &NotebookSettings::smallSize, 12},
    {"tinySize", &NotebookSettings::tinySize, 10},
    {"showIcons", &NotebookSettings::showIcons, SHOW_ICONS_ALWAYS},
    {"paletteKind", &NotebookSettings::paletteKind, 1},
    {"secondFontSize", &NotebookSettings::secondFontSize, 0},
    {"commentWidth", &NotebookSettings::commentWidth, 468},
    {"displayDigits", &NotebookSettings::displayDigits, 15},
    {"subscriptCounter", &NotebookSettings::subscriptCounter, 100},
    {"numIntLevels", &NotebookSettings::numIntLevels, 43},
    {"numIntOption", &NotebookSettings::numIntOption, 1},
    {"returnKeyCommand", &NotebookSettings::returnKeyCommand, 0x6641},
    {"enterKeyCommand", &NotebookSettings::enterKeyCommand, 0x6642},
    {"shiftReturnKeyCommand", &NotebookSettings::shiftReturnKeyCommand, 0x6603},
    {"shiftEnterKeyCommand", &NotebookSettings::shiftEnterKeyCommand, 0x6642},
    {"displayVariant", &NotebookSettings::displayVariant, 0},
    {"optionWordA", &NotebookSettings::optionWordA, -1},
    {"optionWordB", &NotebookSettings::optionWordB, -1},
    {"optionWordC", &NotebookSettings::optionWordC, -1},
    {"optionWordD", &NotebookSettings::optionWordD, -1},
    {"optionWordE", &NotebookSettings::optionWordE, -1},
    {"optionWordF", &NotebookSettings::optionWordF, -1},
    {"psOptionA", &NotebookSettings::psOptionA, 0},
    {"psOptionB", &NotebookSettings::psOptionB, 0},
};

// Every stored field gets its default, whatever the record held before.
TEST(NotebookSettings, DefaultsReplaceEveryEarlierValue) {
    test::CodeTexts texts;
    // std::bit_cast needs source and target of equal size, hence the sizeof.
    std::array<unsigned char, sizeof(NotebookSettings)> garbage{};
    // A skipped byte field would read 0x5A (90) and a skipped int32_t field 0x5A5A5A5A
    // (1515870810). Neither is an expected value in the tables, so a field that setDefaults
    // forgets shows up.
    garbage.fill(0x5A);
    auto s = std::bit_cast<NotebookSettings>(garbage);
    s.setDefaults();
    for (const ByteDefault& c : BYTE_DEFAULTS) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.*c.field, c.value);
    }
    for (const WordDefault& c : WORD_DEFAULTS) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.*c.field, c.value);
    }
    // The junk holds no zero byte, so these texts compare equal only if setDefaults also writes
    // their terminators.
    EXPECT_STREQ(s.fontName.data(), "Times");
    EXPECT_STREQ(s.secondFontName.data(), "");
    EXPECT_STREQ(s.formatText1.data(), "c");
    EXPECT_STREQ(s.formatText2.data(), "n");
    EXPECT_STREQ(s.formatText3.data(), "k");
    EXPECT_STREQ(s.pageLegend.data(), test::CodeText(PageNumberLegendString).c_str());
    EXPECT_EQ(s.numIntEpsilon, 1e-8);
    EXPECT_EQ(s.numIntEpsilon2, 0.0001);
    EXPECT_EQ(s.numIntEpsilonN, 0.01);
    EXPECT_EQ(s.graphElementColour, (std::array<uint8_t, 3>{128, 64, 128}));
}

TEST(NotebookSettings, LongTextIsCutAndTerminated) {
    // The field starts without a terminator, so the zero has to come from SetSettingsText. Of
    // "abcdef", four places leave room for "abc" and that zero.
    std::array<char, 4> field{'x', 'x', 'x', 'x'};
    SetSettingsText(field, "abcdef");
    EXPECT_STREQ(field.data(), "abc");
    // A null text empties the field instead of leaving the earlier "abc" in place.
    SetSettingsText(field, nullptr);
    EXPECT_STREQ(field.data(), "");
}

class ApplySettings : public test::NotebookFixture {};

// Applying the current record mirrors its modes in the globals, measures and installs its
// fonts, and makes every row lay out again; the notebook counts as changed.
TEST_F(ApplySettings, GlobalsFontsAndLayoutFollowTheRecord) {
    MathObj row = AddStatement("x+1");
    // The changed mark is cleared and the laid-out flag set by hand after the row is added, so the
    // opposite values found at the end come from applying the settings.
    notebook->changed = false;
    Blk(row).flags |= OBJ_LAID_OUT;
    NotebookSettings& s = notebook->settings;
    s.autoSimplify = 0;
    s.autoCasing = 0;
    s.fortranish = 0;
    s.mainSize = 20;
    s.smallSize = 16;
    s.tinySize = 11;
    s.showIcons = SHOW_ICONS_GRAPHS_ONLY;
    // Stale tables: measuring replaces them.
    constexpr int32_t STALE = 99;
    s.plainFonts.fill(STALE);
    s.symbolFonts.fill(STALE);
    // The globals start opposite to the record's zeros, so a mode that is not copied over stays
    // true and fails.
    _autoReSimplify = true;
    _autoCasing = true;
    _arbitraryConstants = true;
    _fortranish = true;
    ApplyNotebookSettings();
    EXPECT_FALSE(_autoReSimplify);
    EXPECT_FALSE(_autoCasing);
    EXPECT_FALSE(_arbitraryConstants);
    EXPECT_FALSE(_fortranish);
    // The global points at the notebook's own record, not at a copy.
    EXPECT_EQ(_curSettingsRec, &s);
    EXPECT_EQ(_levelSizes, (std::array<int32_t, 3>{20, 16, 11}));
    EXPECT_EQ(_textFonts, s.plainFonts);
    EXPECT_NE(s.plainFonts[0], STALE);
    EXPECT_NE(s.symbolFonts[0], STALE);
    EXPECT_EQ(_symbolFonts, s.symbolFonts);
    EXPECT_TRUE(_modeIcons);
    EXPECT_EQ(Blk(row).flags & OBJ_LAID_OUT, 0);
    EXPECT_TRUE(notebook->changed);

    // The second pass goes the other way. autoCasing stays 0, so _autoCasing staying false shows
    // that the modes follow their own fields and do not switch together.
    s.autoSimplify = 1;
    s.fortranish = 1;
    ApplyNotebookSettings();
    EXPECT_TRUE(_autoReSimplify);
    EXPECT_FALSE(_autoCasing);
    EXPECT_TRUE(_fortranish);
}

TEST_F(ApplySettings, WithoutACurrentNotebookNothingChanges) {
    notebook->settings.autoSimplify = 0;
    ClearCurrentNotebook();
    // Record and global disagree on purpose: reading the record's 0 would turn this false. It is
    // set after the notebook is cleared, so clearing cannot affect the result.
    _autoReSimplify = true;
    ApplyNotebookSettings();
    EXPECT_TRUE(_autoReSimplify);
}

} // namespace
} // namespace qv
