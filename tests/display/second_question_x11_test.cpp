// A question asked in one notebook window while another window's menu asks a second one:
// the user's steps replayed through the real windows, keys and menus.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "math/questions.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/recorded_runs.h"
#include "support/rows_text.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::FocusNotebook;
using test::ItemWidget;
using test::RecordedQuestionRuns;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::WhenShown;
using test::WhenShownWith;

class SecondQuestionX11 : public test::WindowFixture {
protected:
    RecordedQuestionRuns questions;

    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }
};

FileView* ViewBesides(FileView* first) {
    for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
        if (v != first) {
            return v;
        }
    }
    return nullptr;
}

// Insert > Integral > Indefinite asks to name the differential in a new notebook; with that
// question up the user makes a second notebook from the File menu and asks the same question
// there from its own menu, then answers it. The second question takes the first down: the
// first run ends with 0 and its command goes on as cancelled, the second command finishes,
// and the program runs on with neither notebook holding a half-made row.
TEST_F(SecondQuestionX11, ASecondQuestionFromAnotherWindowEndsTheFirstAsCancelled) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* first = _frontFileView;
    ASSERT_NE(first, nullptr);
    const std::string firstRows = RowsText(*first->notebook);
    FileView* second = nullptr;
    Widget firstQuestion = nullptr;
    WhenShown(rid_ConfirmPredefNameDialog, [&](Widget dialog) {
        firstQuestion = dialog;
        Screenshot("second-question-1-first-asked.png");
        // File > New of the window behind the question: menus keep working while it runs.
        ChooseMenu(first, {"FileMenu", "FileNewNotebook"});
        for (int turn = 0; turn < 100 && second == nullptr; ++turn) {
            test::pumpEvents(50);
            second = ViewBesides(first);
        }
        ASSERT_NE(second, nullptr) << "File > New made no second notebook";
        Settle();
        // The same question, now made under the second window.
        WhenShownWith(
            rid_ConfirmPredefNameDialog,
            [&firstQuestion] { return ItemWidget(rid_ConfirmPredefNameDialog) != firstQuestion; },
            [](Widget /*dialog*/) {
                Screenshot("second-question-2-second-asked.png");
                test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
            });
        // A click into the new notebook, then Insert > Integral > Indefinite from its own
        // menu bar, through the server as the user does it.
        test::ClickScreen(test::OnScreen(second, oPoint{40, 40}));
        ChooseMenu(second, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    });
    // Should a step fail, the question left up is closed so that the test ends.
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 30000);
    ChooseMenu(first, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "a question the test waited for did not come";
    Screenshot("second-question-3-after.png");
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}, {"RunConfirmPredefNameDialog", 0}};
    EXPECT_EQ(questions.ended, expected);
    ASSERT_NE(second, nullptr);
    // The first command was cancelled: its notebook holds the rows it held before, with no
    // part of an integral and no empty row the command began; the second made its integral
    // whole.
    EXPECT_EQ(RowsText(*first->notebook), firstRows);
    EXPECT_NE(RowsText(*second->notebook).find("Integral("), std::string::npos)
        << RowsText(*second->notebook);
}

// The question cancelled by its own Cancel button: the command leaves no empty row behind,
// and Undo after it brings none back.
TEST_F(SecondQuestionX11, ACancelledNamingQuestionLeavesNoEmptyRow) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    const std::string rows = RowsText(*view->notebook);
    WhenShown(rid_ConfirmPredefNameDialog, [](Widget /*dialog*/) {
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_2)));
    });
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 30000);
    ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the question did not come";
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_CANCEL}};
    EXPECT_EQ(questions.ended, expected);
    EXPECT_EQ(RowsText(*view->notebook), rows);
    DoCommand(CMD_UNDO);
    Settle();
    EXPECT_EQ(RowsText(*view->notebook), rows);
    Screenshot("second-question-cancelled.png");
}

} // namespace
} // namespace qv
