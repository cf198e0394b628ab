// Comment commands that reach into the notebook: limits and variable names typed into a
// comment, the rulers toggled from inside one, and the "Other colour..." items' picker.

#include <string>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "commands/pref_dialogs.h"
#include "dispatch/dispatch.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/comment_styles.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/right_click.h"
#include "display/row_controls.h"
#include "editor/edit_undo.h"
#include "editor/editor_fixture.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "support/bell_count.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"
#include "support/scripted_answers.h"

namespace qv::test {
namespace {

constexpr int32_t LIMIT = 0x480E;
constexpr int32_t LIMIT_FROM_ABOVE = 0x4811;
// The low bits added to this code choose a declaration by its position, counted from 0.
constexpr int32_t VARIABLE_KEY = 0x5600;

// The user's side of the colour picker: answers with a scripted colour and remembers the
// colour it was opened with.
class ScriptedPicker final : public RowControlUi {
public:
    ScriptedPicker()
        : installed(*this) {}
    ~ScriptedPicker() override = default;
    ScriptedPicker(const ScriptedPicker&) = delete;
    ScriptedPicker& operator=(const ScriptedPicker&) = delete;
    ScriptedPicker(ScriptedPicker&&) = delete;
    ScriptedPicker& operator=(ScriptedPicker&&) = delete;

    // Part of the interface but not used by these tests, so it reports 0 without tracking
    // anything.
    int32_t trackField(PopupField& /*field*/, oPoint /*point*/, int32_t /*dx*/, int32_t /*dy*/,
                       int32_t /*onlyEntry*/) override {
        return 0;
    }
    // The opening colour is recorded before the answer overwrites it. On a cancel the caller's
    // colour is left as it was and false is returned.
    bool pickColour(const char* /*prompt*/, oColor& colour) override {
        ++opened;
        openedWith = colour;
        if (confirm) {
            colour = answer;
        }
        return confirm;
    }

    bool confirm = true;
    oColor answer{};
    oColor openedWith{};
    int32_t opened = 0;

private:
    // Declared last, so the picker is installed once the fields above are set up and is taken out
    // before they go.
    ScopedSeam<RowControlUi> installed;
};

// Edits a comment under a recording port and sends it commands as the menus and keys do. The bell
// and the alerts are counted, so a test can tell a refused command from one that did its work.
class CommentTemplatesTest : public NotebookFixture {
protected:
    CommentTemplatesTest() { _curPort = &port; }
    ~CommentTemplatesTest() override {
        // The edit and its undo state go first, while the port is still in place; the port is a
        // member and is destroyed after this body has run.
        EndCommentEdit();
        eForgetUndo();
        _curPort = nullptr;
        _drawPane = nullptr;
    }
    CommentTemplatesTest(const CommentTemplatesTest&) = delete;
    CommentTemplatesTest& operator=(const CommentTemplatesTest&) = delete;
    CommentTemplatesTest(CommentTemplatesTest&&) = delete;
    CommentTemplatesTest& operator=(CommentTemplatesTest&&) = delete;

    // A comment holding "ab", edited with the caret after it.
    MathObj EditedComment() {
        MathObj row = NewTextComment("ab", 0, ORDINARY_COMMENT);
        AppendRow(row, root());
        BeginCommentEdit(row);
        // Leaves the caret added below as the only selection.
        _commentContext.clearSelections();
        eAddSelection(CommentContent(row)->getSlot(0), 2, 2, 0, 0);
        return row;
    }

    RecordingPort port{800, 600};
    BellCount bell;
};

TEST_F(CommentTemplatesTest, ALimitCodeInsertsTheLimitTemplateWithItsFirstPlaceholderSelected) {
    MathObj row = EditedComment();
    DoCommand(LIMIT);
    EXPECT_EQ(bell.rings, 0);
    const std::string text = dump(CommentContent(row));
    // A big operator template: the limited expression, "lim", then "? -> ?" below.
    EXPECT_NE(text.find("W'ab'"), std::string::npos) << text;
    // Templates are dumped with a capital T, which the word "ab" does not contain.
    EXPECT_NE(text.find("T"), std::string::npos) << text;
    // The first placeholder is selected: typing replaces it.
    TypeKeys("x");
    // The x stands as a word of its own, so it went into the template and did not extend "ab".
    EXPECT_NE(dump(CommentContent(row)).find("W'x'"), std::string::npos);
}

TEST_F(CommentTemplatesTest, AOneSidedLimitRaisesItsPointToThePlusSign) {
    MathObj row = EditedComment();
    DoCommand(LIMIT_FROM_ABOVE);
    EXPECT_EQ(bell.rings, 0);
    const std::string plain = dump(CommentContent(row));
    // The plus is looked for as a separate word, which the plain limit's "? -> ?" does not have.
    EXPECT_NE(plain.find("W'+'"), std::string::npos) << plain;
}

TEST_F(CommentTemplatesTest, VariableKeysTypeTheDeclaredNameAndAFunctionTakesAnArgument) {
    // The order of these two rows gives the key indexes: 0 is a, 1 is f.
    AppendRow(NewDeclObj(ReadExpr("a"), 1), root());
    AppendRow(NewDeclObj(ReadExpr("f"), CLASS_FUNCTION), root());
    MathObj row = EditedComment();
    DoCommand(VARIABLE_KEY);
    // The caret was right after "ab", so the letter joins that word.
    EXPECT_EQ(dump(CommentContent(row)), "D(W'aba')");
    DoCommand(VARIABLE_KEY | 1);
    // The function's name stays a separate word and is followed by a template whose argument is a
    // placeholder to fill in.
    EXPECT_EQ(dump(CommentContent(row)), "D(W'aba' W'f' T1111(S(W'?')))");
    // A key beyond the declarations builds nothing.
    DoCommand(VARIABLE_KEY | 7);
    // The count covers the whole test, so a total of 1 also shows that the two valid keys did not
    // ring.
    EXPECT_EQ(bell.rings, 1);
}

TEST_F(CommentTemplatesTest, TheRulersToggleFromInsideAComment) {
    MathObj row = EditedComment();
    ASSERT_EQ(notebook->settings.showRulers, 0);
    // The rulers belong to the notebook's settings, so the command has to reach past the comment
    // without ending its edit.
    DoCommand(CMD_TOGGLE_RULERS);
    EXPECT_EQ(notebook->settings.showRulers, 1);
    EXPECT_EQ(_editComment, row);
    EXPECT_EQ(bell.rings, 0);
    DoCommand(CMD_TOGGLE_RULERS);
    EXPECT_EQ(notebook->settings.showRulers, 0);
}

TEST_F(CommentTemplatesTest, OtherColourStartsFromTheInsertionColourAndColoursTheSelection) {
    ScriptedPicker picker;
    MathObj row = EditedComment();
    _commentContext.clearSelections();
    // These offsets count items of the content, not letters: 0 to 1 takes in the whole word "ab".
    eAddSelection(CommentContent(row), 0, 1, 0, 0);
    // Colour 0xEC is (255, 109, 0) expanded from three bits of red, three of green, two of blue.
    _commentContext.insertionColour = 0xEC;
    // Red 145 falls on level 4 of 7, green on 0 and blue on 3 of 3. In bits that is 100 000 11,
    // the 0x83 expected below.
    picker.answer = oColor{145, 0, 255, 255};
    ChooseCommentColor();
    EXPECT_EQ(picker.opened, 1);
    EXPECT_EQ(picker.openedWith, (oColor{255, 109, 0, 255}));
    EXPECT_EQ(CommentContent(row)->getSlot(0)->colour, 0x83);
}

TEST_F(CommentTemplatesTest, OtherColourCancelledOrWithoutAnEditChangesNothing) {
    ScriptedPicker picker;
    picker.confirm = false;
    MathObj row = EditedComment();
    _commentContext.clearSelections();
    eAddSelection(CommentContent(row), 0, 1, 0, 0);
    ChooseCommentColor();
    EXPECT_EQ(picker.opened, 1);
    EXPECT_EQ(CommentContent(row)->getSlot(0)->colour, 0);
    // With the edit over and nothing selected, the next two calls have no comment to act on. The
    // count stays at 1 from the cancelled picker, and each refusal adds one alert.
    EndCommentEdit();
    ChooseCommentColor();
    ChooseCommentBackground();
    EXPECT_EQ(picker.opened, 1);
    // With no comment edited or selected the refusal is said.
    EXPECT_EQ(alerts.entries().size(), 2U);
}

TEST_F(CommentTemplatesTest, OtherBackgroundSetsTheEditedCommentsBackground) {
    ScriptedPicker picker;
    MathObj row = EditedComment();
    // The background is a field of the comment row, so a caret is enough and no text needs to be
    // selected. Only the change is checked, not the code it is stored as.
    const int32_t before = CommentFields(row).background;
    picker.answer = oColor{0, 0, 255, 255};
    ChooseCommentBackground();
    EXPECT_EQ(picker.opened, 1);
    EXPECT_NE(CommentFields(row).background, before);
}

// A right click leaves the comment selected whole, not edited: both dialog items of the
// comment menu open their dialog over it, and a confirmed answer styles or colours it.
TEST_F(CommentTemplatesTest, TheCommentMenusDialogItemsOpenTheirDialogs) {
    ScriptedPicker picker;
    ScriptedAnswers answers;
    MathObj row = NewTextComment("ab", 0, ORDINARY_COMMENT);
    AppendRow(row, root());
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    // The scripted answer turns bold on in the record the dialog was given, then confirms it.
    answers.expect("RunFSSDialog", PREF_OK,
                   [](void* data) { static_cast<FSSRecord*>(data)->boldChange = FIELD_ON; });
    RunContextItem(rid_CtxCommentCtxCommentFont);
    EXPECT_EQ(answers.calls().size(), 1U);
    const auto* word = static_cast<const eChar*>(CommentContent(row)->getSlot(0));
    EXPECT_EQ(word->textStyle().fields[FIELD_BOLD], FIELD_ON);

    picker.answer = oColor{0, 0, 255, 255};
    RunContextItem(rid_CtxCommentColorOther);
    EXPECT_EQ(picker.opened, 1);
    // The text still has colour 0, and that code expands to opaque black.
    EXPECT_EQ(picker.openedWith, (oColor{0, 0, 0, 255}));
    EXPECT_EQ(CommentContent(row)->getSlot(0)->colour, CommentColorCode(0, 0, 255));
    EXPECT_TRUE(alerts.entries().empty());
}

TEST_F(CommentTemplatesTest, TheCommentMenusDialogItemsCancelledOrWithoutACommentChangeNothing) {
    ScriptedPicker picker;
    picker.confirm = false;
    ScriptedAnswers answers;
    MathObj row = NewTextComment("ab", 0, ORDINARY_COMMENT);
    AppendRow(row, root());
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    // Bold is turned on in the record even though the answer is a cancel, so the test fails if a
    // cancelled record is applied.
    answers.expect("RunFSSDialog", PREF_CANCEL,
                   [](void* data) { static_cast<FSSRecord*>(data)->boldChange = FIELD_ON; });
    RunContextItem(rid_CtxCommentCtxCommentFont);
    RunContextItem(rid_CtxCommentColorOther);
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(picker.opened, 1);
    const auto* word = static_cast<const eChar*>(CommentContent(row)->getSlot(0));
    EXPECT_NE(word->textStyle().fields[FIELD_BOLD], FIELD_ON);
    EXPECT_EQ(word->colour, 0);
    EXPECT_TRUE(alerts.entries().empty());

    // Nothing that is a comment: the picker is not opened and the refusal is said.
    UnselectAll();
    // The picker count is still 1 from the cancelled call above, so an unchanged count means it
    // was not opened again.
    RunContextItem(rid_CtxCommentColorOther);
    EXPECT_EQ(picker.opened, 1);
    EXPECT_EQ(alerts.entries().size(), 1U);
}

TEST(CommentColourCodes, ExpandToTheMenuColours) {
    // The bits 111 011 00 give red 7 of 7, green 3 of 7 and blue 0 of 3. Green is 3 * 255 / 7,
    // about 109.3, stored as 109.
    EXPECT_EQ(CommentCodeColour(0xEC), (oColor{255, 109, 0, 255}));
    // Red is 4 * 255 / 7, about 145.7, so it has to be rounded: cutting off the fraction would
    // give 145.
    EXPECT_EQ(CommentCodeColour(0x83), (oColor{146, 0, 255, 255}));
    EXPECT_EQ(CommentCodeColour(0), (oColor{0, 0, 0, 255}));
    EXPECT_EQ(CommentCodeColour(0xFF), (oColor{255, 255, 255, 255}));
}

} // namespace
} // namespace qv::test
