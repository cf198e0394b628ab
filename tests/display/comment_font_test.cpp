// Comment Font on selected comment rows: the style dialog asks once, over the first comment,
// and its answer styles every selected comment; Cancel styles none; without a comment the
// command is refused.

#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "commands/pref_dialogs.h"
#include "dispatch/dispatch.h"
#include "display/comment_commands.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "editor/edit_undo.h"
#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/text_items.h"
#include "notebook/comment_rows.h"
#include "notebook/selection.h"
#include "support/bell_count.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv::test {
namespace {

constexpr int32_t COMMENT_FONT = 0x6400;

// Fixture that measures with a recording port and answers the style dialog from a script. The
// answers are queued before the command runs, and the recorded calls then show how often the
// dialog was asked.
class CommentFontTest : public NotebookFixture {
protected:
    CommentFontTest() { _curPort = &port; }
    ~CommentFontTest() override {
        // The edit and its undo are let go first, while the port member still exists; the globals
        // that may point to it are cleared after that.
        EndCommentEdit();
        eForgetUndo();
        _curPort = nullptr;
        // The port goes with the test: nothing later may draw or measure with it.
        _drawPane = nullptr;
        _editPane = nullptr;
        _editPort = nullptr;
        _editorPane = nullptr;
    }
    // _curPort points into this object, so it must not be copied or moved.
    CommentFontTest(const CommentFontTest&) = delete;
    CommentFontTest& operator=(const CommentFontTest&) = delete;
    CommentFontTest(CommentFontTest&&) = delete;
    CommentFontTest& operator=(CommentFontTest&&) = delete;

    MathObj AddComment(std::string_view text) {
        MathObj row = NewTextComment(text, 0, ORDINARY_COMMENT);
        AppendRow(row, root());
        return row;
    }
    // Reads the bold field of the word in slot 0 as it is stored. The unchecked cast relies on
    // comments that start with a word, as "ab" and "cd" do.
    static uint8_t FirstWordBold(MathObj comment) {
        const auto* word = static_cast<const eChar*>(CommentContent(comment)->getSlot(0));
        return word->textStyle().fields[FIELD_BOLD];
    }

    RecordingPort port{800, 600};
    BellCount bell;
    ScriptedAnswers answers;
};

TEST_F(CommentFontTest, OneAnswerStylesEverySelectedComment) {
    MathObj a = AddComment("ab");
    MathObj b = AddComment("cd");
    UnselectAll();
    SelectObj(a, SEL_WHOLE);
    // Adds to the selection and keeps `a` in it, so the command sees two comments.
    SelectAdd(b, SEL_WHOLE);
    // The callback writes into the dialog's record as a user's choice would, and PREF_OK accepts
    // it.
    answers.expect("RunFSSDialog", PREF_OK,
                   [](void* data) { static_cast<FSSRecord*>(data)->boldChange = FIELD_ON; });
    DoCommand(COMMENT_FONT);
    // One call for two comments: the answer is reused for the second. A second question would show
    // up in this count.
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(FirstWordBold(a), FIELD_ON);
    EXPECT_EQ(FirstWordBold(b), FIELD_ON);
    EXPECT_EQ(_editComment, nullptr);
    EXPECT_TRUE(alerts.entries().empty());
}

TEST_F(CommentFontTest, CancelStylesNothingAndSaysNothing) {
    MathObj a = AddComment("ab");
    MathObj b = AddComment("cd");
    UnselectAll();
    SelectObj(a, SEL_WHOLE);
    SelectAdd(b, SEL_WHOLE);
    // Bold is set in the record even though the answer is Cancel, so a command that applied the
    // record without looking at the result would fail here.
    answers.expect("RunFSSDialog", PREF_CANCEL,
                   [](void* data) { static_cast<FSSRecord*>(data)->boldChange = FIELD_ON; });
    DoCommand(COMMENT_FONT);
    EXPECT_NE(FirstWordBold(a), FIELD_ON);
    EXPECT_NE(FirstWordBold(b), FIELD_ON);
    // Cancelling is no error, so it must not raise an alert.
    EXPECT_TRUE(alerts.entries().empty());
}

TEST_F(CommentFontTest, WithoutACommentTheCommandIsRefused) {
    MathObj statement = AddStatement("y=1");
    UnselectAll();
    SelectObj(statement, SEL_WHOLE);
    DoCommand(COMMENT_FONT);
    // No answer is queued because the refusal has to come before the dialog. The one alert below
    // is how the user learns of it.
    EXPECT_TRUE(answers.calls().empty());
    ASSERT_EQ(alerts.entries().size(), 1U);
}

} // namespace
} // namespace qv::test
