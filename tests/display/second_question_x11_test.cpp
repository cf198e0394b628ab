// A question asked in one notebook window, and what the user does behind it: the user's steps
// replayed through the real windows, keys and menus.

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
using test::ItemWidget;
using test::RecordedQuestionRuns;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::WhenShown;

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
// question up the user chooses File > New from the notebook's menu bar, then clicks where the
// new notebook would be and chooses Insert > Integral > Indefinite there. The question is the
// only thing that takes input: no second notebook and no second question come, and the answer
// then makes the first command's integral whole.
TEST_F(SecondQuestionX11, NoSecondQuestionComesFromBehindTheFirst) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* first = _frontFileView;
    ASSERT_NE(first, nullptr);
    FileView* second = nullptr;
    WhenShown(rid_ConfirmPredefNameDialog, [&](Widget /*dialog*/) {
        Screenshot("second-question-1-first-asked.png");
        ChooseMenu(first, {"FileMenu", "FileNewNotebook"});
        for (int turn = 0; turn < 20 && second == nullptr; ++turn) {
            test::pumpEvents(50);
            second = ViewBesides(first);
        }
        ChooseMenu(first, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
        Settle();
        Screenshot("second-question-2-refused.png");
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
    });
    // Should a step fail, the question left up is closed so that the test ends.
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 30000);
    ChooseMenu(first, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "a question the test waited for did not come";
    Screenshot("second-question-3-after.png");
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};
    EXPECT_EQ(questions.ended, expected);
    EXPECT_EQ(second, nullptr) << "File > New acted behind the question";
    EXPECT_EQ(ViewBesides(first), nullptr);
    EXPECT_EQ(RowsText(*first->notebook), "V\nA Integral(?*d*?)\n");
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
