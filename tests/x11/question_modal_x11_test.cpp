// Every question holds the whole program while it runs: each dialog the modal loop runs (every
// dialog of the interface file), the Save Changes and Revert questions, both file dialogs and
// the colour picker are full-application modal when they come up, and each can be ended as
// cancelled from outside (as a notebook closed through the window manager ends it).

#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "framework/colour.h"
#include "support/app_display.h"
#include "x11/app_context.h"
#include "x11/colour_picker.h"
#include "x11/dialog.h"
#include "x11/file_dialog.h"
#include "x11/question_hold.h"
#include "x11/resources.h"
#include "x11/save_question.h"

namespace qv {
namespace {

// Looks at each question once it runs, from a timer (which fires inside every question's
// loop): notes its dialog style, then cancels it.
struct CancelEachQuestion {
    std::vector<unsigned char> styles;
    XtIntervalId timer = 0;

    static void Tick(XtPointer client, XtIntervalId* /*id*/) {
        auto* self = static_cast<CancelEachQuestion*>(client);
        QuestionHold* hold = QuestionHold::innermost;
        if (hold != nullptr && hold->questionDialog() != nullptr &&
            XtIsManaged(hold->questionDialog())) {
            unsigned char style = 0;
            XtVaGetValues(hold->questionDialog(), XmNdialogStyle, &style, nullptr);
            self->styles.push_back(style);
            EXPECT_TRUE(xCancelQuestion());
        }
        self->timer = XtAppAddTimeOut(xAppContext(), 20, &Tick, self);
    }
    CancelEachQuestion() { timer = XtAppAddTimeOut(xAppContext(), 20, &Tick, this); }
    ~CancelEachQuestion() {
        if (timer != 0) {
            XtRemoveTimeOut(timer);
        }
    }
    CancelEachQuestion(const CancelEachQuestion&) = delete;
    CancelEachQuestion& operator=(const CancelEachQuestion&) = delete;
    CancelEachQuestion(CancelEachQuestion&&) = delete;
    CancelEachQuestion& operator=(CancelEachQuestion&&) = delete;

    // The question that ran last was seen, full-application modal.
    void expectOneMore(size_t& seen, const std::string& name) {
        ASSERT_EQ(styles.size(), seen + 1) << name << " was not seen running";
        EXPECT_EQ(styles.back(), XmDIALOG_FULL_APPLICATION_MODAL) << name;
        seen = styles.size();
        EXPECT_FALSE(xQuestionHolds()) << name;
    }
};

TEST(QuestionModal, EveryQuestionIsFullApplicationModalAndEndsCancelled) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    CancelEachQuestion watcher;
    size_t seen = 0;
    ResRecord* dialogs = xResTable(RT_Dialog);
    ASSERT_NE(dialogs, nullptr);
    int32_t run = 0;
    for (int32_t index = 1; index <= dialogs[0].type; ++index) {
        const int32_t rid = (RT_Dialog << RID_TYPE_SHIFT) | index;
        const ResRecord* record = xResTableEntry(rid);
        // Rows kept for later have no dialog behind them.
        if (record == nullptr || record->name == nullptr) {
            continue;
        }
        Widget dialog = xOpenDialog(rid);
        if (dialog == nullptr) {
            continue;
        }
        EXPECT_EQ(xModalDialog(dialog), 0) << record->name;
        watcher.expectOneMore(seen, record->name);
        ++run;
    }
    EXPECT_GT(run, 40) << "the dialogs of the interface file were not run";
    EXPECT_EQ(xAskSaveChanges("kept"), SaveAnswer::CANCEL);
    watcher.expectOneMore(seen, "Save Changes");
    EXPECT_FALSE(xAskRevert());
    watcher.expectOneMore(seen, "Revert");
    std::string path;
    EXPECT_FALSE(xAskOpenFile("Open", path, ""));
    watcher.expectOneMore(seen, "the open file dialog");
    path = "/tmp/kept.pld";
    EXPECT_FALSE(xAskSaveFile("Save", path));
    watcher.expectOneMore(seen, "the save file dialog");
    oColor colour{};
    EXPECT_FALSE(xPickColor("Colour", colour));
    watcher.expectOneMore(seen, "the colour picker");
}

} // namespace
} // namespace qv
