// What typing into a long comment redraws: the edited line of the paragraph, not the whole
// comment, when the line breaks stay where they were.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "display/notebook_view.h"
#include "editor/edit_undo.h"
#include "editor/expr.h"
#include "editor/paragraph.h"
#include "editor/selection.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "support/key_session.h"
#include "support/logging_view.h"
#include "support/recording_port.h"

namespace qv {
namespace {

constexpr oZone COMMENT_VIEW_BOUNDS{0, 0, 800, 2000, 0, 0};

// Puts a notebook with a single logging view behind the globals that editing and drawing use, so a
// test can read which zones a key press redraws.
class CommentRedrawTest : public test::LayoutTest {
protected:
    CommentRedrawTest() {
        notebook->settings = settings;
        notebook->makeCurrent();
        notebook->addView(&view);
        _notebookPort = &view;
    }
    ~CommentRedrawTest() override {
        // The edit and its undo state end while the notebook, the view and the port are still in
        // place; only then are the globals cleared.
        EndCommentEdit();
        eForgetUndo();
        _notebookPort = nullptr;
        // release() gives up the pointer's ownership first, so the fixture itself does not delete
        // the notebook.
        notebook.release()->removeView(&view);
        ClearCurrentNotebook();
        _curPort = nullptr;
    }
    CommentRedrawTest(const CommentRedrawTest&) = delete;
    CommentRedrawTest& operator=(const CommentRedrawTest&) = delete;
    CommentRedrawTest(CommentRedrawTest&&) = delete;
    CommentRedrawTest& operator=(CommentRedrawTest&&) = delete;

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    test::LoggingView view{COMMENT_VIEW_BOUNDS};
};

TEST_F(CommentRedrawTest, TypingAtTheEndOfAFortyLineCommentRedrawsItsLastLine) {
    std::string text;
    for (int i = 0; i < 440; ++i) {
        text += "word" + std::to_string(i % 10) + " ";
    }
    text += "end";
    MathObj row = NewTextComment(text, 300, ORDINARY_COMMENT);
    AppendRow(row, notebook->root);
    LayoutNotebook(view, *notebook);
    const auto* paragraph = static_cast<const eDxString*>(CommentContent(row));
    // 440 words and "end" over 40 or more lines means about 11 words a line at most.
    ASSERT_GE(paragraph->lineTable->lineCount(), 40);
    const int32_t lines = paragraph->lineTable->lineCount();
    StartCommentEdit(row);
    eExpr* last = paragraph->getSlot(paragraph->slotCount() - 1);
    // Equal offsets make a caret, here after the three letters of "end", the last item.
    eAddSelection(last, 3, 3, 0, 0);
    // Drops what layout and starting the edit logged, so the log holds the key press alone.
    view.log.clear();
    // "end" grows to "ends" on the last line, which leaves the earlier line breaks where they
    // were.
    test::TypeKeys("s");
    EXPECT_EQ(CommentFirstLine(row).substr(0, 5), "word0");
    ASSERT_EQ(view.log.size(), 1U);
    ASSERT_TRUE(view.log[0].has_value());
    const oZone zone = *view.log[0];
    // One line high, at the bottom of the paragraph.
    const std::vector<eDxStringInfo::Line>& table = paragraph->lineTable->lines;
    // The last line reaches from its top to the bottom of the box. The line count taken before
    // typing still finds it because no break moved.
    const int32_t lineHeight = paragraph->boxHeight() - table[static_cast<size_t>(lines - 1)].top;
    EXPECT_EQ(zone.bottom - zone.top, lineHeight);
    // Measures the row first, since the comparison below reads its top and bottom from the shared
    // metrics. One of 40 lines is about a fortieth of the height, so a twentieth leaves room for
    // margins.
    GetObjBox(row);
    EXPECT_LT(zone.bottom - zone.top, (_dispMetrics[M_ABS_BOTTOM] - _dispMetrics[M_ABS_TOP]) / 20);
}

} // namespace
} // namespace qv
