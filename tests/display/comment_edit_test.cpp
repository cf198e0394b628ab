// Editing comments in place through the dispatcher: typing, undo per comment, joining and
// splitting comments, errors inside a comment command, and numbering matrix cells.

#include "display/comment_edit.h"

#include <string>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "dispatch/dispatch.h"
#include "display/comment_commands.h"
#include "display/comment_rows.h"
#include "display/comment_styles.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/right_click.h"
#include "editor/edit_undo.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/insert_template.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "gen/rids.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/bell_count.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv::test {
namespace {

// Fixture for tests that type into and command comments without a window. The 800 by 600 recording
// port stands in as the current port, and the edit state lives in globals, so whatever a test
// leaves open has to be taken down in the destructor.
class CommentEditTest : public NotebookFixture {
protected:
    CommentEditTest() { _curPort = &port; }
    ~CommentEditTest() override {
        // The destructor body runs before the members are destroyed, so the edit ends and its undo
        // is dropped while the port still exists; after that the globals are cleared so that none
        // keeps its address.
        EndCommentEdit();
        eForgetUndo();
        _curPort = nullptr;
        // Commands measured with the test's port: no later test may measure with it.
        _drawPane = nullptr;
        _editorPane = nullptr;
    }
    // Copying and moving are ruled out because _curPort holds the address of this object's own
    // port member.
    CommentEditTest(const CommentEditTest&) = delete;
    CommentEditTest& operator=(const CommentEditTest&) = delete;
    CommentEditTest(CommentEditTest&&) = delete;
    CommentEditTest& operator=(CommentEditTest&&) = delete;

    // A comment row holding `text`, appended to the notebook.
    MathObj AddComment(std::string_view text) {
        MathObj row = NewTextComment(text, 0, ORDINARY_COMMENT);
        AppendRow(row, root());
        return row;
    }
    // Edits `row` with the caret at byte `at` of its first word.
    static void CaretIn(MathObj row, int32_t at) {
        BeginCommentEdit(row);
        // Whatever selection the start of the edit left is dropped, so the caret is the single
        // record. Start and end are both `at`, an empty range: at 1 in "ab", typing "x" gives
        // "axb".
        _commentContext.clearSelections();
        eExpr* content = CommentContent(row);
        eAddSelection(content->getSlot(0), at, at, 0, 0);
    }
    // Sub-objects of the root below FirstSubObjIndex are not rows, so they are subtracted from the
    // count.
    [[nodiscard]] int32_t RowCount() const {
        return SubObjCount(root()) - FirstSubObjIndex(root());
    }
    // `i` counts rows from 0 and is not checked here; tests assert RowCount first where a command
    // may have changed it.
    [[nodiscard]] MathObj Row(int32_t i) const {
        return GetSubObj(root(), FirstSubObjIndex(root()) + i);
    }

    RecordingPort port{800, 600};
    BellCount bell;
};

TEST_F(CommentEditTest, UndoRestoresTheCommentTypedInNotTheOneEditedBefore) {
    MathObj a = AddComment("a");
    MathObj b = AddComment("b");
    CaretIn(a, 1);
    TypeKeys("x");
    // The edit goes straight from `a` to `b` with no EndCommentEdit between, so the Undo below
    // must find the typing in `b` and leave "ax" alone.
    CaretIn(b, 1);
    TypeKeys("y");
    EXPECT_EQ(CommentFirstLine(a), "ax");
    EXPECT_EQ(CommentFirstLine(b), "by");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(CommentFirstLine(b), "b");
    EXPECT_EQ(CommentFirstLine(a), "ax");
    // Undo again brings the typing back.
    DoCommand(CMD_UNDO);
    EXPECT_EQ(CommentFirstLine(b), "by");
}

TEST_F(CommentEditTest, UndoAfterLeavingTheCommentEditsItAgain) {
    MathObj a = AddComment("a");
    CaretIn(a, 1);
    // Two keys, but one Undo: "abc" goes back to "a" in a single step, and the comment left before
    // is being edited again.
    TypeKeys("bc");
    EndCommentEdit();
    EXPECT_EQ(_editComment, nullptr);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(_editComment, a);
    EXPECT_EQ(CommentFirstLine(a), "a");
}

TEST_F(CommentEditTest, BackspaceAtTheStartJoinsOntoAPreviousComment) {
    MathObj a = AddComment("ab");
    MathObj b = AddComment("cd");
    CaretIn(b, 0);
    DoCommand(CMD_DELETE_BACKWARD);
    ASSERT_EQ(RowCount(), 1);
    // The earlier row is the one that survives the join. It takes over the text, "ab" and "cd"
    // becoming "abcd", and the edit moves to it.
    EXPECT_EQ(Row(0), a);
    EXPECT_EQ(CommentFirstLine(a), "abcd");
    EXPECT_EQ(_editComment, a);
    // One record means a plain caret. The "-" typed next shows that it stands at the seam, after
    // byte 2, and not at either end.
    ASSERT_EQ(_commentContext.records().size(), 1U);
    TypeKeys("-");
    EXPECT_EQ(CommentFirstLine(a), "ab-cd");
}

TEST_F(CommentEditTest, BackspaceAtTheStartAfterAStatementSelectsTheRow) {
    AddStatement("y=1");
    MathObj comment = AddComment("cd");
    // Same key and caret place as in the join, but the row before is a statement, which cannot
    // take the text. Both rows stay, the edit ends, and the comment becomes the selection as a
    // whole row.
    CaretIn(comment, 0);
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(CommentFirstLine(comment), "cd");
    EXPECT_EQ(_editComment, nullptr);
    EXPECT_EQ(CurrentSelList()[0].obj, comment);
}

TEST_F(CommentEditTest, TheNewCommentCommandSplitsTheTextAtTheCaret) {
    MathObj comment = AddComment("abcd");
    CaretIn(comment, 2);
    DoCommand(CMD_NEW_COMMENT);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(CommentFirstLine(Row(0)), "ab");
    EXPECT_EQ(CommentFirstLine(Row(1)), "cd");
    // The row object being edited keeps the text after the caret, and the new row with "ab" goes
    // in above it. A pointer to the comment held across the split therefore means the second half.
    EXPECT_EQ(Row(1), comment);
    EXPECT_EQ(_editComment, comment);
    // The caret is at the start of the remaining text, so "x" gives "xcd".
    TypeKeys("x");
    EXPECT_EQ(CommentFirstLine(comment), "xcd");
}

TEST_F(CommentEditTest, AnErrorInsideACommentCommandKeepsTheEditState) {
    // Accepts at once without touching its arguments, which takes the command past the question
    // and on to the error: the caret is in a plain comment, not in a matrix cell.
    class Accept final : public NumberingDialog {
    public:
        int32_t run(int32_t& /*mode*/, int32_t& /*depth*/, std::string& /*start*/) override {
            return 1;
        }
    } dialog;
    // Installed until the end of the scope. The dialog is declared first, so it outlives its
    // installation.
    const ScopedSeam<NumberingDialog> installed(dialog);
    MathObj comment = AddComment("ab");
    CaretIn(comment, 1);
    // Set to true beforehand so that the check after the throw can tell a kept value from one that
    // was reset to false.
    _quietEdit = true;
    // Called directly, not through DoCommand, so the error reaches the test and the state can be
    // checked right after it.
    EXPECT_THROW(CommentCommand(CMD_NUMBERING), QvError);
    EXPECT_EQ(_editComment, comment);
    EXPECT_TRUE(_quietEdit);
    EXPECT_EQ(_takenSelection, nullptr);
    // The flag is a global and would otherwise carry over into the dispatcher run below and into
    // later tests.
    _quietEdit = false;
    // Through the dispatcher the error is shown, and the caret stays where it was.
    DoCommand(CMD_NUMBERING);
    EXPECT_EQ(_lastCommandError, CantDoInsertIJError);
    EXPECT_EQ(_editComment, comment);
    TypeKeys("x");
    EXPECT_EQ(CommentFirstLine(comment), "axb");
}

TEST_F(CommentEditTest, ColourMenuCodes) {
    // The expected bytes agree with three bits of red, three of green and two of blue. 255, 109, 0
    // keeps 7, 3, 0 and packs to 0xEC; 145, 0, 255 keeps 4, 0, 3 and packs to 0x83.
    EXPECT_EQ(CommentColorCode(255, 109, 0), 0xEC);
    EXPECT_EQ(CommentColorCode(145, 0, 255), 0x83);
    ASSERT_NE(CommentMenuColour(7), nullptr);
    EXPECT_EQ(CommentMenuColour(7)->green, 109);
    // Not every number has a colour; for one without, the result is null, so a caller has to check
    // before reading a component.
    EXPECT_EQ(CommentMenuColour(5), nullptr);
    EXPECT_EQ(CommentMenuColour(17)->red, 109);
}

TEST_F(CommentEditTest, ColouringSelectedCommentsOrRefusing) {
    MathObj comment = AddComment("ab");
    MathObj statement = AddStatement("y=1");
    UnselectAll();
    SelectObj(statement, SEL_WHOLE);
    // With a statement selected and no comment, the colour is refused with one alert.
    SetCommentColor(255, 0, 0);
    EXPECT_EQ(alerts.entries().size(), 1U);
    UnselectAll();
    SelectObj(comment, SEL_WHOLE);
    SetCommentColor(255, 0, 0);
    eExpr* content = CommentContent(comment);
    EXPECT_EQ(content->getSlot(0)->colour, 0xE0);
    // Colouring a selected row leaves that row selected and no edit open, although the change is
    // made inside the comment's content.
    EXPECT_EQ(CurrentSelList()[0].obj, comment);
    EXPECT_EQ(_editComment, nullptr);
}

TEST_F(CommentEditTest, TheCommentContextMenuStylesAndColoursTheComment) {
    MathObj comment = AddComment("ab");
    UnselectAll();
    SelectObj(comment, SEL_WHOLE);
    RunContextItem(rid_CtxCommentColorBlue);
    EXPECT_EQ(CommentContent(comment)->getSlot(0)->colour, CommentColorCode(0, 0, 255));
    RunContextItem(rid_CtxCommentStyleBold);
    // The cast is unchecked. It holds because the comment was made from "ab", whose first slot is
    // a word.
    const auto* word = static_cast<const eChar*>(CommentContent(comment)->getSlot(0));
    EXPECT_EQ(word->textStyle().fields[FIELD_BOLD], FIELD_ON);
    EXPECT_TRUE(alerts.entries().empty());
}

// Numbering dialog that answers from its fields. With `accept` false it returns 0, the cancel
// answer, and leaves the arguments as they came; otherwise it fills in all three and returns 1.
class ScriptedNumbering final : public NumberingDialog {
public:
    int32_t run(int32_t& mode, int32_t& depth, std::string& start) override {
        if (!accept) {
            return 0;
        }
        mode = 3;
        depth = level;
        start = "1";
        return 1;
    }
    bool accept = true;
    int32_t level = 0;
};

TEST_F(CommentEditTest, NumberingTheCellsOfANotebookMatrix) {
    ScriptedNumbering dialog;
    const ScopedSeam<NumberingDialog> installed(dialog);
    MathObj row = AddStatement("x");
    UnselectAll();
    SelectObj(Expr(row), SEL_WHOLE);
    DoCommand(0x5222);
    MathObj matrix = Expr(row);
    // The loop below walks the sub-objects as cells, so the test stops here if the command did not
    // turn "x" into a matrix.
    ASSERT_EQ(ObjType(matrix), OBJ_MATRIX);
    for (int32_t i = 0; i < 4; ++i) {
        UnselectAll();
        // Cell numbers are offset by FirstSubObjIndex, as rows are. The command numbers the
        // selected cell, so each of the four is selected alone and numbered in its own run.
        SelectObj(GetSubObj(matrix, FirstSubObjIndex(matrix) + i), SEL_WHOLE);
        DoCommand(CMD_NUMBERING);
    }
    // Read as two rows of two, the numbers are the start value 1 plus row minus column: 1 and 0 in
    // the first row, 2 and 1 in the second.
    EXPECT_EQ(DumpObj(matrix).find("(i 1) (i 0) (i 2) (i 1)") != std::string::npos, true)
        << DumpObj(matrix);
    // Cancel changes nothing.
    const std::string before = DumpObj(matrix);
    // The dump was taken after the numbering, so it would also show a cell numbered a second time
    // or put back.
    dialog.accept = false;
    UnselectAll();
    SelectObj(GetSubObj(matrix, FirstSubObjIndex(matrix)), SEL_WHOLE);
    DoCommand(CMD_NUMBERING);
    EXPECT_EQ(DumpObj(matrix), before);
    // Outside a matrix: the error, and nothing changes.
    dialog.accept = true;
    MathObj plain = AddStatement("z");
    UnselectAll();
    SelectObj(Expr(plain), SEL_WHOLE);
    DoCommand(CMD_NUMBERING);
    // The dispatcher catches the error and records it here, unlike the direct CommentCommand call,
    // which throws.
    EXPECT_EQ(_lastCommandError, CantDoInsertIJError);
    EXPECT_EQ(DumpObj(Expr(plain)), "(' \"z\")");
}

} // namespace
} // namespace qv::test
