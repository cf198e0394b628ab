/*
 * Pastes from a stub clipboard into a comment that is being edited and reads the result back as
 * one flat string. The fixture starts an edit on a comment holding "ab", so a test only fills the
 * clipboard, calls PasteIntoComment and compares the content, the row count or the bell. The edit
 * is the global _editComment, which selecting rows clears; tests that copy something first set it
 * again before they paste.
 */
#include "display/comment_paste.h"

#include <string>

#include <gtest/gtest.h>

#include "dispatch/clipboard_commands.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "editor/expr.h"
#include "editor/selection.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "framework/scoped_value.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/selection.h"
#include "support/bell_count.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"
#include "support/stub_clipboard.h"
#include "x11/key_table.h"

namespace qv {
namespace {

// The words and templates of a comment's content: words as text, spaces as "_", templates as
// "[T]".
std::string Items(const eExpr* item) {
    if (item == nullptr) {
        return "";
    }
    if (item->isWord()) {
        return std::string(static_cast<const eWord*>(item)->text());
    }
    if (item->isSpace()) {
        return "_";
    }
    if (item->isTemplate()) {
        return "[T]";
    }
    // Containers are flattened with no separator, so the word "ab" followed by the word "b" reads
    // "abb".
    std::string out;
    for (int32_t i = 0; i < item->slotCount(); ++i) {
        out += Items(item->getSlot(i));
    }
    return out;
}

class CommentPaste : public test::NotebookFixture {
protected:
    // Typing measures and draws in the window's pane; a recording port stands in for it.
    // Pasted prose is typed key by key through the key table.
    CommentPaste() {
        _curPort = &port;
        (void)xInitKeyTable();
        comment = NewTextComment("ab", 0, ORDINARY_COMMENT);
        AppendRow(comment, root());
        StartCommentEdit(comment);
    }
    ~CommentPaste() override {
        // The edit ends while the port is still in place, and the globals are cleared before the
        // port member they point to is destroyed.
        EndCommentEdit();
        _curPort = nullptr;
        _drawPane = nullptr;
    }
    CommentPaste(const CommentPaste&) = delete;
    CommentPaste& operator=(const CommentPaste&) = delete;
    CommentPaste(CommentPaste&&) = delete;
    CommentPaste& operator=(CommentPaste&&) = delete;

    [[nodiscard]] std::string Content() const { return Items(CommentContent(comment)); }
    [[nodiscard]] int32_t Rows() const { return SubObjCount(root()) - FirstProp(root()); }

    test::RecordingPort port{800, 600};
    MathObj comment = nullptr;
    test::StubClipboard clipboard;
    test::BellCount bell;
};

TEST_F(CommentPaste, ProseIsTypedAtTheEnd) {
    // The space becomes a space item and the tab leaves nothing, so "cd" and "ef" run together.
    clipboard.text = " cd\tef";
    PasteIntoComment();
    EXPECT_EQ(Content(), "ab_cdef");
}

TEST_F(CommentPaste, MathTextBecomesItemsAndItsStatementGoes) {
    clipboard.text = "x^2+1";
    const int32_t rows = Rows();
    PasteIntoComment();
    // The x and its exponent are hidden inside [T], which Items does not descend into. The spaces
    // around the plus come from the conversion, as the pasted text has none.
    EXPECT_EQ(Content(), "ab[T]_+_1");
    EXPECT_EQ(Rows(), rows);
}

TEST_F(CommentPaste, ExpressionCodeWinsAndUnreadableCodePastesNothing) {
    MathObj row = AddStatement("b+1");
    UnselectAll();
    SelectObj(StatementExpr(row), SEL_WHOLE);
    CopyAsExprCode();
    ASSERT_TRUE(clipboard.exprCode.has_value());
    // Selecting rows ended the edit; it starts again.
    _editComment = comment;
    // With both forms present, the code must win over this text.
    clipboard.text = "ignored";
    PasteIntoComment();
    EXPECT_EQ(Content(), "abb_+_1");
    // The text still holds "ignored", so unchanged content also shows that broken code does not
    // fall back to it.
    clipboard.exprCode = "]|Expr|[ broken";
    PasteIntoComment();
    EXPECT_EQ(Content(), "abb_+_1");
}

TEST_F(CommentPaste, CopiedCommentRowsLeaveTheEditAndPasteAsRows) {
    UnselectAll();
    SelectObj(comment, SEL_WHOLE);
    ASSERT_TRUE(CopyToClipboard());
    // The rows' file records go under the program's own target, not the text targets.
    ASSERT_TRUE(clipboard.rows.has_value());
    ASSERT_EQ(clipboard.rows->rfind("~Q", 0), 0U) << *clipboard.rows;
    EXPECT_EQ(clipboard.text.value_or("").find("~Q"), std::string::npos);
    // Without expression code on the clipboard, the paste cannot choose that form over the rows.
    clipboard.exprCode.reset();
    UnselectAll();
    _editComment = comment;
    const int32_t rows = Rows();
    PasteIntoComment();
    EXPECT_EQ(_editComment, nullptr);
    EXPECT_EQ(Rows(), rows + 1);
    EXPECT_EQ(ObjType(GetSubObj(root(), SubObjCount(root()) - 1)), OBJ_COMMENT);
}

TEST_F(CommentPaste, NothingOnTheClipboardRings) {
    PasteIntoComment();
    EXPECT_EQ(Content(), "ab");
    EXPECT_EQ(bell.rings, 1);
}

} // namespace
} // namespace qv
