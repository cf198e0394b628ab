// Tables in comments: the new-comment command splits a table between its rows, Backspace at a
// comment's start joins tables and texts, and text around a table is gathered into it first.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "display/comment_commands.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "editor/edit_undo.h"
#include "editor/editor_fixture.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/selection.h"
#include "support/bell_count.h"
#include "support/key_session.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv::test {
namespace {

// An empty text gives a paragraph with no items, not one that holds an empty word.
Owned<eDxString> Paragraph(std::string_view text) {
    Owned<eDxString> p = oMake<eDxString>(text.empty() ? 0 : 1, nullptr);
    if (!text.empty()) {
        p->setSlot(0, word(text));
    }
    return p;
}

// One column, with one paragraph for each string; the tests name a row by its index here.
Owned<eDxMatrix> Table(const std::vector<std::string>& rows) {
    Owned<eDxMatrix> m = oMake<eDxMatrix>(static_cast<int32_t>(rows.size()), 1, nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        m->setCell(static_cast<int32_t>(i), 0, Paragraph(rows[i]));
    }
    return m;
}

// Builds comments from words and tables, places the caret and runs the commands through DoCommand.
// Results are compared as dumps: D is a paragraph, W a word, and X2x1 a table of two rows and one
// column.
class CommentTablesTest : public NotebookFixture {
protected:
    CommentTablesTest() { _curPort = &port; }
    ~CommentTablesTest() override {
        EndCommentEdit();
        eForgetUndo();
        _curPort = nullptr;
        _drawPane = nullptr;
    }
    CommentTablesTest(const CommentTablesTest&) = delete;
    CommentTablesTest& operator=(const CommentTablesTest&) = delete;
    CommentTablesTest(CommentTablesTest&&) = delete;
    CommentTablesTest& operator=(CommentTablesTest&&) = delete;

    // A comment whose text holds `items` in order.
    template <class... Items>
    MathObj AddComment(Items... items) {
        MathObj row = NewTextComment("", 0, ORDINARY_COMMENT);
        AppendRow(row, root());
        // Each splice replaces the empty range at the end, so it only adds. The returned string is
        // carried to the next splice, and the comma fold runs left to right, which keeps the items
        // in argument order.
        auto* content = static_cast<eString*>(CommentContent(row));
        (void)((content = eStringSplice(content, content->slotCount(), content->slotCount(),
                                        std::move(items))),
               ...);
        return row;
    }
    [[nodiscard]] int32_t RowCount() const {
        return SubObjCount(root()) - FirstSubObjIndex(root());
    }
    // Looks the row up by position at each call, so after a split Row(1) is the new second
    // comment.
    [[nodiscard]] MathObj Row(int32_t i) const {
        return GetSubObj(root(), FirstSubObjIndex(root()) + i);
    }
    // Holds only for a comment whose first item is the table.
    static eExpr* Cell(MathObj row, int32_t r) {
        return static_cast<eMatrix*>(CommentContent(row)->getSlot(0))->getCell(r, 0);
    }
    // Edits `row` with the caret at byte `at` of the first word of `text`.
    static void CaretIn(MathObj row, eExpr* text, int32_t at) {
        // The selections are cleared after the edit begins, so the caret added below is the only
        // one. The first item of the text must be a word, as the offset counts within it.
        BeginCommentEdit(row);
        _commentContext.clearSelections();
        eAddSelection(text->getSlot(0), at, at, 0, 0);
    }
    static std::string Text(MathObj row) { return dump(CommentContent(row)); }

    RecordingPort port{800, 600};
    BellCount bell;
};

TEST_F(CommentTablesTest, SplittingInsideATableRowKeepsTheRowsOnEachSide) {
    MathObj row = AddComment(Table({"ab", "cd", "ef"}));
    // Offset 1 in "cd" cuts the middle row into "c" and "d": the first comment keeps "ab" and "c",
    // the second gets "d" and "ef".
    CaretIn(row, Cell(row, 1), 1);
    DoCommand(CMD_NEW_COMMENT);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(0)), "D(X2x1(D(W'ab') D(W'c')))");
    EXPECT_EQ(Text(Row(1)), "D(X2x1(D(W'd') D(W'ef')))");
    // The edited row is the second, with the caret at the start of its remaining text.
    EXPECT_EQ(_editComment, Row(1));
    // The hyphen forms a word of its own, so its place before "d" in the dump shows where the
    // caret was.
    TypeKeys("-");
    EXPECT_EQ(Text(Row(1)), "D(X2x1(D(W'-' W'd') D(W'ef')))");
}

TEST_F(CommentTablesTest, ATableLeftWithOneRowBecomesThatRow) {
    MathObj row = AddComment(Table({"ab", "cd"}));
    // The cut falls in the first row, so the upper part has only "a" left and turns into a plain
    // paragraph, while "b" and "cd" still make a table of two rows.
    CaretIn(row, Cell(row, 0), 1);
    DoCommand(CMD_NEW_COMMENT);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(0)), "D(W'a')");
    EXPECT_EQ(Text(Row(1)), "D(X2x1(D(W'b') D(W'cd')))");
}

TEST_F(CommentTablesTest, TextAroundATableIsGatheredIntoItsRowsBeforeASplit) {
    MathObj row = AddComment(word("xy"), Table({"ab", "cd"}), word("zz"), Table({"ef"}));
    // The table is the second item here, so Cell, which looks at the first, cannot find it.
    CaretIn(row, static_cast<eMatrix*>(CommentContent(row)->getSlot(1))->getCell(1, 0), 1);
    DoCommand(CMD_NEW_COMMENT);
    ASSERT_EQ(RowCount(), 2);
    // Gathering gives five rows: xy, ab, cd, zz, ef. Cutting "cd" in two makes six, three for each
    // comment.
    EXPECT_EQ(Text(Row(0)), "D(X3x1(D(W'xy') D(W'ab') D(W'c')))");
    EXPECT_EQ(Text(Row(1)), "D(X3x1(D(W'd') D(W'zz') D(W'ef')))");
}

TEST_F(CommentTablesTest, BackspaceJoinsATableOntoAPreviousTable) {
    MathObj a = AddComment(Table({"ab", "cd"}));
    MathObj b = AddComment(Table({"ef", "gh"}));
    // The caret has to be at the very start of the comment's first cell for Backspace to join it
    // to the comment before.
    CaretIn(b, Cell(b, 0), 0);
    DoCommand(CMD_DELETE_BACKWARD);
    ASSERT_EQ(RowCount(), 1);
    // The two rows of each table end up in one table of four, in the earlier comment, and the
    // later comment is gone.
    EXPECT_EQ(Text(a), "D(X4x1(D(W'ab') D(W'cd') D(W'ef') D(W'gh')))");
    EXPECT_EQ(_editComment, a);
    // The edit has moved to the joined comment with its caret still before "ef", now in the third
    // row.
    TypeKeys("-");
    EXPECT_EQ(Text(a), "D(X4x1(D(W'ab') D(W'cd') D(W'-' W'ef') D(W'gh')))");
}

TEST_F(CommentTablesTest, BackspaceJoinsATableOntoPreviousTextAsItsFirstRow) {
    MathObj a = AddComment(word("xy"));
    MathObj b = AddComment(Table({"ef", "gh"}));
    CaretIn(b, Cell(b, 0), 0);
    DoCommand(CMD_DELETE_BACKWARD);
    ASSERT_EQ(RowCount(), 1);
    // The plain text is wrapped as a row of its own above the two table rows; it is not merged
    // into the cell with "ef".
    EXPECT_EQ(Text(a), "D(X3x1(D(W'xy') D(W'ef') D(W'gh')))");
    TypeKeys("-");
    EXPECT_EQ(Text(a), "D(X3x1(D(W'xy') D(W'-' W'ef') D(W'gh')))");
}

TEST_F(CommentTablesTest, BackspaceJoinsTextOntoAPreviousTableAsItsLastRow) {
    MathObj a = AddComment(Table({"ab", "cd"}));
    MathObj b = AddComment(word("xy"));
    // With no table in this comment, its content is itself the paragraph that holds the word.
    CaretIn(b, CommentContent(b), 0);
    DoCommand(CMD_DELETE_BACKWARD);
    ASSERT_EQ(RowCount(), 1);
    // The target was a table already, so the text becomes a third row instead of running on from
    // "cd".
    EXPECT_EQ(Text(a), "D(X3x1(D(W'ab') D(W'cd') D(W'xy')))");
    // Typing lands before "xy", at the seam, and not at the end of the joined table.
    TypeKeys("-");
    EXPECT_EQ(Text(a), "D(X3x1(D(W'ab') D(W'cd') D(W'-' W'xy')))");
}

} // namespace
} // namespace qv::test
