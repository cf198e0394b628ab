// The clipboard commands inside an edited comment: Copy stores expression code and text, Cut
// only the text and then deletes what was selected (one Undo brings it back), Unmark through
// the dispatcher, and pasted plain text typed in as characters.

#include <string>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "editor/edit_undo.h"
#include "editor/editor_fixture.h"
#include "editor/selection.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "support/bell_count.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"
#include "support/stub_clipboard.h"
#include "x11/key_table.h"

namespace qv::test {
namespace {

constexpr int32_t UNMARK = 0x6611;

class CommentClipboardTest : public NotebookFixture {
protected:
    CommentClipboardTest() {
        _curPort = &port;
        (void)xInitKeyTable();
    }
    ~CommentClipboardTest() override {
        EndCommentEdit();
        eForgetUndo();
        _curPort = nullptr;
        _drawPane = nullptr;
    }
    CommentClipboardTest(const CommentClipboardTest&) = delete;
    CommentClipboardTest& operator=(const CommentClipboardTest&) = delete;
    CommentClipboardTest(CommentClipboardTest&&) = delete;
    CommentClipboardTest& operator=(CommentClipboardTest&&) = delete;

    // A comment of `text`, edited with bytes from..to of its first word selected.
    MathObj Edited(std::string_view text, int32_t from, int32_t to) {
        MathObj row = NewTextComment(text, 0, ORDINARY_COMMENT);
        AppendRow(row, root());
        BeginCommentEdit(row);
        _commentContext.clearSelections();
        eAddSelection(CommentContent(row)->getSlot(0), from, to, 0, 0);
        return row;
    }
    static std::string Text(MathObj row) { return dump(CommentContent(row)); }

    RecordingPort port{800, 600};
    BellCount bell;
    StubClipboard clipboard;
};

TEST_F(CommentClipboardTest, CopyStoresCodeAndTextAndChangesNothing) {
    MathObj row = Edited("abcd", 1, 3);
    DoCommand(CMD_COPY);
    ASSERT_TRUE(clipboard.exprCode.has_value());
    ASSERT_TRUE(clipboard.text.has_value());
    EXPECT_EQ(clipboard.text->rfind("bc", 0), 0U) << *clipboard.text;
    EXPECT_EQ(Text(row), "D(W'abcd')");
    EXPECT_EQ(bell.rings, 0);
}

TEST_F(CommentClipboardTest, CutStoresOnlyTheTextDeletesAndUndoesInOneStep) {
    MathObj row = Edited("abcd", 1, 3);
    DoCommand(CMD_CUT);
    EXPECT_FALSE(clipboard.exprCode.has_value());
    ASSERT_TRUE(clipboard.text.has_value());
    EXPECT_EQ(clipboard.text->rfind("bc", 0), 0U);
    EXPECT_EQ(Text(row), "D(W'ad')");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Text(row), "D(W'abcd')");
}

TEST_F(CommentClipboardTest, PastedPlainTextIsTypedInLatin1ByteByByte) {
    MathObj row = Edited("ab", 2, 2);
    clipboard.text = "\xE9"
                     "1\r\nz";
    DoCommand(CMD_PASTE);
    // "é" is one character, not the lead byte of a pair with "1".
    EXPECT_EQ(Text(row), "D(W'ab' W'\xE9' W'1' W'z')");
    // One Undo takes the whole paste away.
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Text(row), "D(W'ab')");
}

TEST_F(CommentClipboardTest, UnmarkRunsFromTheDispatcher) {
    MathObj row = Edited("ab", 2, 2);
    DoCommand(0x4301);
    _commentContext.clearSelections();
    eExpr* fraction = CommentContent(row)->getSlot(1);
    ASSERT_NE(fraction, nullptr);
    eAddSelection(fraction->getSlot(0), 0, 1, 0, 0);
    DoCommand(UNMARK);
    EXPECT_EQ(bell.rings, 0);
    EXPECT_EQ(Text(row).find("T0012"), std::string::npos) << Text(row);
}

} // namespace
} // namespace qv::test
