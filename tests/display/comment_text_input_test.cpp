// Text from the input method in a notebook: a 16-bit character starts a new comment when
// none is edited, and goes into the edited comment otherwise.

#include <gtest/gtest.h>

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
#include "notebook/notebook.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv::test {
namespace {

constexpr uint16_t A0 = 0x3041; // stored "A0"
constexpr uint16_t B0 = 0x3042;

// The port is a member and _curPort a plain pointer to it, so the pointer is set only once the
// port is constructed and must be cleared before the port is destroyed.
class CommentTextInputTest : public NotebookFixture {
protected:
    CommentTextInputTest() { _curPort = &port; }
    ~CommentTextInputTest() override {
        // This body runs before the members and the base fixture are torn down, so the edit ends
        // and the undo is dropped while the port is still current.
        EndCommentEdit();
        eForgetUndo();
        _curPort = nullptr;
        // Commands measured with the test's port: no later test may measure with it.
        _drawPane = nullptr;
    }
    CommentTextInputTest(const CommentTextInputTest&) = delete;
    CommentTextInputTest& operator=(const CommentTextInputTest&) = delete;
    CommentTextInputTest(CommentTextInputTest&&) = delete;
    CommentTextInputTest& operator=(CommentTextInputTest&&) = delete;

    // Sub-objects before the first index are not rows: with a first index of 2 and 3 sub-objects
    // there is one row, and Row(0) is sub-object 2.
    [[nodiscard]] int32_t RowCount() const {
        return SubObjCount(root()) - FirstSubObjIndex(root());
    }
    [[nodiscard]] MathObj Row(int32_t i) const {
        return GetSubObj(root(), FirstSubObjIndex(root()) + i);
    }

    RecordingPort port{800, 600};
};

TEST_F(CommentTextInputTest, WithoutAnEditedCommentANewOneTakesTheText) {
    ASSERT_EQ(RowCount(), 0);
    // Cleared first, so that the flag found set below can only come from the text input.
    notebook->changed = false;
    notebook->textInput(A0);
    ASSERT_EQ(RowCount(), 1);
    MathObj row = Row(0);
    EXPECT_EQ(_editComment, row);
    EXPECT_TRUE(notebook->changed);
    EXPECT_EQ(dump(CommentContent(row)), "D(A'A0')");
    notebook->textInput(B0);
    EXPECT_EQ(RowCount(), 1) << "the next character goes into the same comment";
    EXPECT_EQ(dump(CommentContent(row)), "D(A'A0B0')");
}

TEST_F(CommentTextInputTest, TheEditedCommentTakesTheTextAtItsCaret) {
    MathObj row = NewTextComment("ab", 0, ORDINARY_COMMENT);
    AppendRow(row, root());
    BeginCommentEdit(row);
    // Drops any selection already there, leaving the one added next as the only one. Its equal
    // ends, 1 and 1, make a caret between a and b, so the word is split around the new character.
    _commentContext.clearSelections();
    eAddSelection(CommentContent(row)->getSlot(0), 1, 1, 0, 0);
    notebook->textInput(A0);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(dump(CommentContent(row)), "D(W'a' A'A0' W'b')");
}

TEST_F(CommentTextInputTest, WithoutAViewNothingIsMade) {
    _curPort = nullptr;
    notebook->textInput(A0);
    EXPECT_EQ(RowCount(), 0);
}

} // namespace
} // namespace qv::test
