// A question and the keyboard focus among several notebook windows, with a window manager
// that moves the focus and raises the window clicked, and without one: the question stays in
// front with the focus while it runs, letters typed at a question of buttons reach no notebook,
// and a closed window leaves the focus with the notebook now in
// front.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "math/questions.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/app_display.h"
#include "support/bare_or_managed.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/recorded_runs.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_manager.h"
#include "support/window_stacking.h"
#include "x11/runner_seam.h"
#include "x11/save_question.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ItemWidget;
using test::NewNotebookAt;
using test::RecordedQuestionRuns;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::Shell;

// The parameter: whether a window manager runs on the test's display.
class QuestionFocusX11 : public test::BareOrManaged<test::WindowFixture> {
protected:
    RecordedQuestionRuns questions;

    void TearDown() override {
        (void)test::EndSteps();
        BareOrManaged::TearDown();
    }

    // A click into the view's window where nothing covers it, as the user brings it forward.
    void ClickInto(FileView* view, const std::vector<Widget>& covering) {
        const std::optional<oPoint> point = test::UncoveredPoint(view, covering);
        ASSERT_TRUE(point.has_value()) << "the window is covered everywhere";
        test::ClickScreen(*point);
        // Without a manager a click moves no focus; the user's click gives it to the window.
        if (!GetParam()) {
            test::FocusNotebook(view);
        }
        Settle();
    }
};

// Insert > Integral > Indefinite asks to name the differential. With that question up the
// user clicks the part of the other notebook that shows beside it: that notebook comes
// forward for the moment, but the question goes back above every notebook and has the
// keyboard focus, so the program never looks frozen behind a window.
TEST_P(QuestionFocusX11, AQuestionStaysInFrontWithTheFocusWhenAnotherNotebookIsClicked) {
    FileView* first = NewNotebookAt(100, 150);
    FileView* second = NewNotebookAt(660, 480);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    test::FocusNotebook(first);
    bool askedInFront = false;
    bool askedWithFocus = false;
    bool inFront = false;
    bool withFocus = false;
    test::WhenShown(rid_ConfirmPredefNameDialog, [&](Widget dialog) {
        Widget shell = test::DialogShellOf(dialog);
        const std::vector<Widget> notebooks{test::ShellOf(first), test::ShellOf(second)};
        askedInFront = test::StackedAbove(shell, notebooks);
        askedWithFocus = test::HasFocus(shell);
        ClickInto(second, {test::ShellOf(first), shell});
        test::pumpEvents(300);
        Screenshot("question-focus-1-other-clicked" + Suffix() + ".png");
        inFront = test::StackedAbove(shell, notebooks);
        withFocus = test::HasFocus(shell);
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
    });
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 12000);
    ChooseMenu(first, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the question did not come";
    EXPECT_TRUE(askedInFront) << "the question was shown behind a notebook";
    EXPECT_TRUE(askedWithFocus) << "the question was shown without the focus";
    EXPECT_TRUE(inFront) << "the question stayed behind the notebook clicked";
    EXPECT_TRUE(withFocus) << "the notebook clicked kept the focus";
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};
    EXPECT_EQ(questions.ended, expected);
    EXPECT_EQ(RowsText(*first->notebook), "V\nA Integral(?*d*?)\n");
}

// Letters typed at a question of buttons once it has been on the screen long enough to be seen
// (with a manager it takes the focus, without one the program gives it) are the question's,
// which has no use for them: they reach no notebook, now or after the answer. (Letters typed
// before anyone could have seen it do.)
TEST_P(QuestionFocusX11, LettersTypedAtAQuestionOfButtonsReachNoNotebook) {
    FileView* view = NewNotebookAt(100, 150);
    ASSERT_NE(view, nullptr);
    test::FocusNotebook(view);
    test::WhenShown(
        rid_ConfirmPredefNameDialog,
        [this](Widget /*dialog*/) {
            ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough())
                << "the question was never on the screen";
            Shell("xdotool type --delay 30 'x*e^2'");
            test::pumpEvents(100);
            Screenshot("question-focus-2-typed-at-question" + Suffix() + ".png");
            test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
        },
        50);
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 12000);
    // Characters that reach the notebook behind the question make names it asks about.
    test::CloseIfStillShown(rid_DeclareNormalDialog, rid_DeclareNormaldlgItem_2, 3000);
    ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the question did not come";
    Screenshot("question-focus-3-integrand" + Suffix() + ".png");
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};
    EXPECT_EQ(questions.ended, expected);
    EXPECT_EQ(RowsText(*view->notebook), "V\nA Integral(?*d*?)\n");
}

// Closing the window in front hands the keyboard to the notebook now in front: what the user
// types next lands there, not nowhere.
TEST_P(QuestionFocusX11, ClosingAWindowLeavesTheFocusWithTheNotebookNowInFront) {
    FileView* first = NewNotebookAt(100, 150);
    FileView* second = NewNotebookAt(660, 480);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ClickInto(second, {test::ShellOf(first)});
    const std::string rows = RowsText(*first->notebook);
    ChooseMenu(second, {"FileMenu", "FileCloseNotebook"});
    Settle();
    EXPECT_EQ(_fileViewList, first);
    EXPECT_EQ(_frontFileView, first);
    EXPECT_TRUE(test::HasFocus(test::ShellOf(first))) << "the focus was left on no window";
    Shell("xdotool type --delay 30 'ab'");
    Settle();
    Screenshot("question-focus-4-after-close" + Suffix() + ".png");
    EXPECT_EQ(rows, "");
    EXPECT_EQ(RowsText(*first->notebook), "A ab\n");
}

// After a window closed, the notebook left in front is closed with changes: its Save Changes
// question takes the focus, and Return answers it (Save, the default, writes the file).
TEST_P(QuestionFocusX11, TheSaveChangesQuestionAfterAClosedWindowTakesReturn) {
    test::TempFolder folder{"qv-save-focus"};
    folder.writeFile("kept.pld", "~v356 200\n~w100 150 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    const std::string path = folder.path() + "/kept.pld";
    FileView* first = FileViewOf(OpenNotebookFile(path, false));
    ASSERT_NE(first, nullptr);
    Settle();
    test::MoveWindow(first, 100, 150);
    FileView* second = NewNotebookAt(660, 480);
    ASSERT_NE(second, nullptr);
    first->notebook->changed = true;
    ClickInto(second, {test::ShellOf(first)});
    ChooseMenu(second, {"FileMenu", "FileCloseNotebook"});
    Settle();
    bool withFocus = false;
    bool inFront = false;
    test::WhenFoundShown(test::SaveChangesQuestion, [&](Widget dialog) {
        withFocus = test::HasFocus(test::DialogShellOf(dialog));
        inFront = test::StackedAbove(test::DialogShellOf(dialog), {test::ShellOf(first)});
        Screenshot("question-focus-5-save-changes" + Suffix() + ".png");
        // A Return sooner would be refused: nobody could have read the question yet.
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
        Shell("xdotool key Return");
    });
    // A Return that never reaches the question leaves it up: it is cancelled so the test ends.
    test::CloseFoundIfStillShown(test::SaveChangesQuestion, "Cancel", 20000);
    ChooseMenu(first, {"FileMenu", "FileCloseNotebook"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the Save Changes question did not come";
    EXPECT_TRUE(withFocus) << "the Save Changes question came without the focus";
    EXPECT_TRUE(inFront) << "the Save Changes question came behind the notebook";
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"xAskSaveChanges", static_cast<int32_t>(SaveAnswer::SAVE)}};
    EXPECT_EQ(questions.ended, expected);
    EXPECT_EQ(_fileViewList, nullptr) << "the notebook was not closed";
}

INSTANTIATE_TEST_SUITE_P(Managers, QuestionFocusX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
