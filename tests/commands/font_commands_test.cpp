// The expression font and Enter key commands: sizes kept in order while typed, clamped on OK
// into what a file can hold, and the key commands taking effect through the key table; each
// through its dialog with scripted answers.

#include "commands/font_commands.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "commands/pref_dialogs.h"
#include "display/prefs_menus.h"
#include "gen/rids.h"
#include "support/notebook_fixture.h"
#include "x11/dialog.h"
#include "x11/key_codes.h"
#include "x11/key_table.h"

namespace qv {
namespace {

struct OrderCase {
    const char* name = nullptr;
    ExprFontField edited = ExprFontField::MAIN;
    ExprFontSizes before;
    ExprFontSizes after;
};

constexpr OrderCase ORDER_CASES[] = {
    {"main 30 sets the scripts", ExprFontField::MAIN, {30, 12, 10}, {30, 23, 17}},
    {"main 12 keeps small at most main", ExprFontField::MAIN, {12, 40, 30}, {12, 11, 9}},
    {"main 3 is still being typed", ExprFontField::MAIN, {3, 12, 10}, {3, 12, 10}},
    {"an empty main counts as 6", ExprFontField::MAIN, {0, 12, 10}, {0, 6, 6}},
    {"main over 127 is capped", ExprFontField::MAIN, {500, 12, 10}, {127, 87, 60}},
    {"small over main is capped", ExprFontField::SMALL, {20, 30, 10}, {20, 20, 15}},
    {"small sets tiny", ExprFontField::SMALL, {30, 18, 4}, {30, 18, 14}},
    {"tiny over small is capped", ExprFontField::TINY, {30, 18, 25}, {30, 18, 18}},
    {"tiny below small stays", ExprFontField::TINY, {30, 18, 9}, {30, 18, 9}},
};

TEST(ExprFontSizes, StayOrderedWhileTyped) {
    for (const OrderCase& c : ORDER_CASES) {
        SCOPED_TRACE(c.name);
        const ExprFontSizes got = OrderExprFontSizes(c.edited, c.before);
        EXPECT_EQ(got.main, c.after.main);
        EXPECT_EQ(got.small, c.after.small);
        EXPECT_EQ(got.tiny, c.after.tiny);
    }
}

class FontCommands : public test::NotebookFixture {
protected:
    test::ScriptedAnswers answers;
};

template <size_t N>
void Put(std::array<char, N>& field, const char* text) {
    field.fill('\0');
    std::strncpy(field.data(), text, N - 1);
}

// The dialog shows the notebook's sizes; on OK sizes a file cannot hold are clamped into
// 3..89, and the font is laid out again.
TEST_F(FontCommands, TheFontDialogShowsTheSizesAndClampsThemOnOk) {
    NotebookSettings& s = notebook->settings;
    ASSERT_EQ(s.mainSize, 14);
    answers.expect("RunExprFontDialog", PREF_OK, [](void* data) {
        auto& record = *static_cast<ExprFontRecord*>(data);
        EXPECT_STREQ(record.mainSize.data(), "14");
        EXPECT_STREQ(record.smallSize.data(), "12");
        EXPECT_STREQ(record.tinySize.data(), "10");
        Put(record.mainSize, "127");
        Put(record.smallSize, "30");
        Put(record.tinySize, "1");
        record.useItalics = 1;
    });
    NotebookFontCommand();
    EXPECT_EQ(s.mainSize, 89);
    EXPECT_EQ(s.smallSize, 30);
    EXPECT_EQ(s.tinySize, 3);
    EXPECT_EQ(s.useItalics, 1);
    EXPECT_TRUE(notebook->changed);
}

TEST_F(FontCommands, CancelLeavesTheSettingsAlone) {
    NotebookSettings& s = notebook->settings;
    notebook->changed = false;
    answers.expect("RunExprFontDialog", PREF_CANCEL,
                   [](void* data) { Put(static_cast<ExprFontRecord*>(data)->mainSize, "30"); });
    NotebookFontCommand();
    EXPECT_EQ(s.mainSize, 14);
    EXPECT_FALSE(notebook->changed);
}

// OK stores the four commands and the hyphen bit; the key table follows at once.
TEST_F(FontCommands, EnterKeysTakeEffectThroughTheKeyTable) {
    NotebookSettings& s = notebook->settings;
    answers.expect("RunEnterKeyPrefsDialog", PREF_OK, [](void* data) {
        auto& record = *static_cast<EnterKeyRecord*>(data);
        EXPECT_EQ(record.returnCommand, 0x6641);
        EXPECT_EQ(record.enterCommand, 0x6642);
        EXPECT_EQ(record.shiftReturnCommand, 0x6603);
        EXPECT_EQ(record.shiftEnterCommand, 0x6642);
        EXPECT_EQ(record.hyphenSubstitute, 0);
        record.returnCommand = 0x6642;
        record.shiftEnterCommand = 0x6603;
        record.hyphenSubstitute = 1;
    });
    EnterKeyPrefsCommand();
    EXPECT_EQ(s.returnKeyCommand, 0x6642);
    EXPECT_EQ(s.shiftEnterKeyCommand, 0x6603);
    EXPECT_EQ(s.enterKeyFlags, 1);
    EXPECT_EQ(_keyTable[static_cast<size_t>(KEY_RETURN)], 0x6642);

    answers.expect("RunEnterKeyPrefsDialog", PREF_CANCEL,
                   [](void* data) { static_cast<EnterKeyRecord*>(data)->returnCommand = 0x6603; });
    EnterKeyPrefsCommand();
    EXPECT_EQ(s.returnKeyCommand, 0x6642);
}

// Each Enter-key menu offers exactly the three row commands; the FSS italic entries carry
// the italic modes, with a separator in the gap.
TEST(PrefDialogMenus, OptionEntriesCarryTheirValues) {
    for (const int32_t menu : {rid_EnterKeyPrefsReturn, rid_EnterKeyPrefsEnter,
                               rid_EnterKeyPrefsShReturn, rid_EnterKeyPrefsShEnter}) {
        std::vector<int32_t> values;
        for (const int32_t entry : xPopupEntries(menu)) {
            values.push_back(xPopupValueOfItem(menu, entry));
        }
        EXPECT_EQ(values, (std::vector<int32_t>{0x6641, 0x6642, 0x6603})) << menu;
    }
    EXPECT_EQ(xPopupValueOfItem(rid_FSSItalicChange, rid_FSSItalicChange__i3), 4);
    EXPECT_EQ(xPopupValueOfItem(rid_FSSItalicChange, rid_FSSItalicChange__i6), 2);
    EXPECT_EQ(xPopupValueOfItem(rid_FSSBoldChange, rid_FSSBoldChange__i4), 2);
}

} // namespace
} // namespace qv
