// Where the keyboard goes once a question has ended, with a window manager and without one, and
// with the palette up: however the question ends (a button, Escape, the window manager's
// close), the notebook in front has the focus again, and the next key the user types reaches
// it wherever the pointer rests.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "app/run_loop.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "display/palette_window.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/bare_or_managed.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/recorded_runs.h"
#include "support/rows_text.h"
#include "support/window_fixture.h"
#include "support/window_manager.h"
#include "support/window_stacking.h"

namespace qv {
namespace {

using test::RowsText;
using test::Screenshot;
using test::Shell;

class QuestionEndFocusX11 : public test::BareOrManaged<test::WindowFixture> {
protected:
    test::RecordedQuestionRuns questions;

    void SetUp() override {
        BareOrManaged::SetUp();
        // The program shows the palette from its start; a window manager may hand it the focus.
        kOpenPalette();
    }
    void TearDown() override {
        (void)test::EndSteps();
        kClosePalette();
        BareOrManaged::TearDown();
    }
};

struct QuestionEnd {
    const char* name;
    // Save Changes, asked by File > Close of the changed notebook; else the naming question
    // Insert > Integral > Indefinite asks in a new notebook.
    bool saveChanges;
    std::function<void(Widget dialog)> end;
};

// A question asked in the notebook is ended one way or another, the pointer rests where no
// window is, and the user types a letter: it reaches the notebook.
TEST_P(QuestionEndFocusX11, AfterAQuestionEndsTheNextKeyReachesTheNotebookInFront) {
    const std::vector<QuestionEnd> ends{
        {"Use", false,
         [](Widget) {
             test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
         }},
        {"Cancel", false,
         [](Widget) {
             test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_ConfirmPredefNamedlgItem_2)));
         }},
        // The manager's own key for it (Alt+F4), or without one the close it would send.
        {"the window manager's close", false,
         [this](Widget dialog) {
             if (GetParam()) {
                 Shell("xdotool key alt+F4");
             } else {
                 test::SendManagerClose(test::DialogShellOf(dialog));
             }
         }},
        {"Escape", true,
         [](Widget) {
             Shell("xdotool key Escape");
         }},
    };
    for (const QuestionEnd& end : ends) {
        SCOPED_TRACE(end.name);
        (void)CloseAllWindows();
        questions.ended.clear();
        FileView* view = test::NewNotebookAt(100, 150);
        ASSERT_NE(view, nullptr);
        bool asked = false;
        bool stayed = false;
        auto act = [&end, &asked](Widget dialog) {
            asked = true;
            end.end(dialog);
        };
        // A question the way tried did not end is cancelled, so the test goes on.
        auto cancel = [&stayed](Widget dialog) {
            stayed = true;
            test::SendManagerClose(test::DialogShellOf(dialog));
        };
        if (end.saveChanges) {
            view->notebook->changed = true;
            test::WhenFoundShown(test::SaveChangesQuestion, act);
            test::WhenFoundShown(test::SaveChangesQuestion, cancel, 12000);
            test::ChooseMenu(view, {"FileMenu", "FileCloseNotebook"});
        } else {
            test::WhenShown(rid_ConfirmPredefNameDialog, act);
            test::WhenShown(rid_ConfirmPredefNameDialog, cancel, 12000);
            test::ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
        }
        ASSERT_TRUE(test::HandleUntil([this] { return !questions.ended.empty(); }))
            << "the question did not end";
        (void)test::EndSteps();
        ASSERT_TRUE(asked) << "the question did not come";
        EXPECT_FALSE(stayed) << "the question did not end";
        const std::string answered = RowsText(*view->notebook);
        Shell("xdotool mousemove 1270 1015");
        const bool focused =
            test::HandleUntil([view] { return test::HasFocus(test::ShellOf(view)); });
        Shell("xdotool type k");
        const bool reached =
            test::HandleUntil([view, &answered] { return RowsText(*view->notebook) != answered; });
        Screenshot("question-end-focus-" + std::to_string(&end - ends.data()) + Suffix() + ".png");
        EXPECT_TRUE(focused) << "the notebook in front did not get the focus back";
        EXPECT_TRUE(reached) << "the key reached no notebook";
        const std::string rows = RowsText(*view->notebook);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), 'k'), 1) << rows;
        view->notebook->changed = false;
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, QuestionEndFocusX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
