// Comment commands that reach into the notebook: limits and variable names typed into a
// comment, the rulers toggled from inside one, and the "Other colour..." items' picker.

#include <string>

#include <gtest/gtest.h>

#include "display/command_codes.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/comment_styles.h"
#include "display/disp_metrics.h"
#include "display/dispatch.h"
#include "display/draw.h"
#include "display/row_controls.h"
#include "editor/edit_undo.h"
#include "editor/editor_fixture.h"
#include "editor/selection.h"
#include "framework/seam.h"
#include "math/comment_rows.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "support/bell_count.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv::test {
namespace {

constexpr int32_t LIMIT = 0x480E;
constexpr int32_t LIMIT_FROM_ABOVE = 0x4811;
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

    int32_t trackField(PopupField& /*field*/, oPoint /*point*/, int32_t /*dx*/, int32_t /*dy*/,
                       int32_t /*onlyEntry*/) override {
        return 0;
    }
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
    ScopedSeam<RowControlUi> installed;
};

class CommentTemplatesTest : public NotebookFixture {
protected:
    CommentTemplatesTest() { _curPort = &port; }
    ~CommentTemplatesTest() override {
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
    EXPECT_NE(text.find("T"), std::string::npos) << text;
    // The first placeholder is selected: typing replaces it.
    TypeKeys("x");
    EXPECT_NE(dump(CommentContent(row)).find("W'x'"), std::string::npos);
}

TEST_F(CommentTemplatesTest, AOneSidedLimitRaisesItsPointToThePlusSign) {
    MathObj row = EditedComment();
    DoCommand(LIMIT_FROM_ABOVE);
    EXPECT_EQ(bell.rings, 0);
    const std::string plain = dump(CommentContent(row));
    EXPECT_NE(plain.find("W'+'"), std::string::npos) << plain;
}

TEST_F(CommentTemplatesTest, VariableKeysTypeTheDeclaredNameAndAFunctionTakesAnArgument) {
    AppendRow(NewDeclObj(ReadExpr("a"), 1), root());
    AppendRow(NewDeclObj(ReadExpr("f"), CLASS_FUNCTION), root());
    MathObj row = EditedComment();
    DoCommand(VARIABLE_KEY);
    EXPECT_EQ(dump(CommentContent(row)), "D(W'aba')");
    DoCommand(VARIABLE_KEY | 1);
    EXPECT_EQ(dump(CommentContent(row)), "D(W'aba' W'f' T1111(S(W'?')))");
    // A key beyond the declarations builds nothing.
    DoCommand(VARIABLE_KEY | 7);
    EXPECT_EQ(bell.rings, 1);
}

TEST_F(CommentTemplatesTest, TheRulersToggleFromInsideAComment) {
    MathObj row = EditedComment();
    ASSERT_EQ(notebook->settings.showRulers, 0);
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
    eAddSelection(CommentContent(row), 0, 1, 0, 0);
    // Colour 0xEC is (255, 109, 0) expanded from three bits of red, three of green, two of blue.
    _commentContext.insertionColour = 0xEC;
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
    EndCommentEdit();
    ChooseCommentColor();
    ChooseCommentBackground();
    EXPECT_EQ(picker.opened, 1);
}

TEST_F(CommentTemplatesTest, OtherBackgroundSetsTheEditedCommentsBackground) {
    ScriptedPicker picker;
    MathObj row = EditedComment();
    const int32_t before = CommentFields(row).background;
    picker.answer = oColor{0, 0, 255, 255};
    ChooseCommentBackground();
    EXPECT_EQ(picker.opened, 1);
    EXPECT_NE(CommentFields(row).background, before);
}

TEST(CommentColourCodes, ExpandToTheMenuColours) {
    EXPECT_EQ(CommentCodeColour(0xEC), (oColor{255, 109, 0, 255}));
    EXPECT_EQ(CommentCodeColour(0x83), (oColor{146, 0, 255, 255}));
    EXPECT_EQ(CommentCodeColour(0), (oColor{0, 0, 0, 255}));
    EXPECT_EQ(CommentCodeColour(0xFF), (oColor{255, 255, 255, 255}));
}

} // namespace
} // namespace qv::test
