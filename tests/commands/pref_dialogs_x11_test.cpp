// The preference dialogs from the interface file, answered on the screen: the Enter key
// choices reach the key table, the expression font sizes follow the main size as it is typed
// and survive a save, and the text style dialog shows and gives back its choices.
// Screenshots go to test-output/.

#include <cstring>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/TextF.h>

#include "commands/font_commands.h"
#include "commands/pref_dialogs.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "gen/rids.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/new_notebook_fixture.h"
#include "support/notebook_files.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"
#include "x11/font_family.h"
#include "x11/key_codes.h"
#include "x11/key_table.h"
#include "x11/list_box.h"

namespace qv {
namespace {

using test::Screenshot;
using test::Settle;

class PrefDialogsX11 : public test::NewNotebookFixture {};

int32_t CommentRows(MathObj root) {
    int32_t n = 0;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        n += ObjType(GetSubObj(root, i)) == OBJ_COMMENT ? 1 : 0;
    }
    return n;
}

// Return set to "new text comment": the key then starts a comment.
TEST_F(PrefDialogsX11, ReturnSetToNewCommentStartsAComment) {
    test::WhenShown(rid_EnterKeyPrefsDialog, [](Widget /*dialog*/) {
        EXPECT_EQ(xGetOptionValue(rid_EnterKeyPrefsReturn), 0x6641);
        EXPECT_EQ(xGetOptionValue(rid_EnterKeyPrefsShReturn), 0x6603);
        Screenshot("enter-key-dialog.png");
        (void)xSetOptionValue(rid_EnterKeyPrefsReturn, 0x6642);
        xSetCheckBox(rid_EnterKeyPrefsHyphSub, true);
        test::PressButton(rid_EnterKeyPrefsdlgItem_2);
    });
    EnterKeyPrefsCommand();
    ASSERT_TRUE(test::EndSteps());
    const NotebookSettings& s = _frontFileView->notebook->settings;
    EXPECT_EQ(s.returnKeyCommand, 0x6642);
    EXPECT_EQ(s.enterKeyFlags, 1);
    const int32_t before = CommentRows(_frontFileView->notebook->root);
    DoCommand(_keyTable[static_cast<size_t>(KEY_RETURN)]);
    Settle();
    EXPECT_EQ(CommentRows(_frontFileView->notebook->root), before + 1);
}

// Typing 30 as the main size sets the scripts to 23 and 17; OK keeps them, and a saved file
// read back has them too.
TEST_F(PrefDialogsX11, TheMainSizeLeadsTheScriptsAndIsSaved) {
    AppendRow(NewStatementObj(test::ReadExpr("x+1")), _frontFileView->notebook->root);
    InvalNotebook(_frontFileView->notebook);
    Settle();
    Screenshot("expression-font-14.png");
    test::WhenShown(rid_ExprFontDialog, [](Widget /*dialog*/) {
        EXPECT_EQ(xGetItemText(rid_ExprFontMainSize), "14");
        // As typed: the field's own change callback runs, not the program's setter.
        Widget main = test::ItemWidget(rid_ExprFontMainSize);
        ASSERT_NE(main, nullptr);
        XmTextFieldSetString(main, const_cast<char*>("30"));
        EXPECT_EQ(xGetItemText(rid_ExprFontSmallSize), "23");
        EXPECT_EQ(xGetItemText(rid_ExprFontTinySize), "17");
        auto* record = static_cast<ExprFontRecord*>(xDialogDataOf(rid_ExprFontDialog));
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->list, nullptr);
        EXPECT_GT(record->list->rowCount, 0);
        EXPECT_GE(record->list->getSelection(), 0) << "the notebook's family is selected";
        Screenshot("expression-font-dialog.png");
        test::PressButton(rid_ExprFontdlgItem_1);
    });
    NotebookFontCommand();
    ASSERT_TRUE(test::EndSteps());
    Notebook& notebook = *_frontFileView->notebook;
    EXPECT_EQ(notebook.settings.mainSize, 30);
    EXPECT_EQ(notebook.settings.smallSize, 23);
    EXPECT_EQ(notebook.settings.tinySize, 17);
    Settle();
    Screenshot("expression-font-30.png");
    const std::string text = test::WriteNotebookText(notebook);
    const std::unique_ptr<Notebook> back = test::ReadNotebookText(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->settings.mainSize, 30);
    EXPECT_EQ(back->settings.smallSize, 23);
    EXPECT_EQ(back->settings.tinySize, 17);
    notebook.makeCurrent();
}

// The style dialog shows its record; a chosen family clears "keep each font"; every choice
// comes back.
TEST_F(PrefDialogsX11, TheStyleDialogShowsAndGivesBackItsChoices) {
    FSSRecord record;
    std::strcpy(record.family.data(), "Times");
    record.sizeMode = FSS_SMALLER;
    std::strcpy(record.size.data(), "2");
    record.italicChange = 4;
    record.boldChange = 2;
    record.underlineChange = 0;
    record.squeezeChange = 2;
    test::WhenShown(rid_FSSDialog, [](Widget /*dialog*/) {
        EXPECT_EQ(xGetItemText(rid_FSSLegend), "Text Style");
        EXPECT_EQ(xGetItemText(rid_FSSSize), "2");
        EXPECT_EQ(xGetRadioIndex(rid_FSSAbsolute), FSS_SMALLER);
        EXPECT_EQ(xGetOptionValue(rid_FSSItalicChange), 4);
        auto* shown = static_cast<FSSRecord*>(xDialogDataOf(rid_FSSDialog));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->list, nullptr);
        EXPECT_EQ(shown->list->getSelection(), xFamilyIndex("times"));
        Screenshot("text-style-dialog.png");
        (void)xSetOptionValue(rid_FSSBoldChange, 1);
        (void)xSetItemText(rid_FSSSize, "18");
        (void)xSetRadioIndex(rid_FSSAbsolute, FSS_POINTS);
        test::PressButton(rid_FSSbut9);
    });
    EXPECT_EQ(RunFSSDialog(record), PREF_OK);
    ASSERT_TRUE(test::EndSteps());
    EXPECT_EQ(record.boldChange, 1);
    EXPECT_EQ(record.italicChange, 4);
    EXPECT_EQ(record.sizeMode, FSS_POINTS);
    EXPECT_STREQ(record.size.data(), "18");
    EXPECT_EQ(record.selectedRow, xFamilyIndex("times"));
}

} // namespace
} // namespace qv
