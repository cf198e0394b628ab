// The input-math page through its real dialog over a notebook window: the keys show their
// pictures, a clicked key acts on the notebook's selection while the page stays up, and OK
// ends the page with 1. A screenshot of the page goes to test-output/.

#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "gen/rids.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "plugin/input_math_dialog.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"

namespace qv {
namespace {

using test::ItemWidget;
using test::Settle;

class InputMathPageX11 : public test::WindowFixture {
protected:
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }
};

TEST_F(InputMathPageX11, AClickedKeyActsOnTheSelectionAndOKEndsThePage) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    ASSERT_NE(_frontFileView, nullptr);
    Notebook& notebook = *_frontFileView->notebook;
    notebook.makeCurrent();
    MathObj row = NewStatementObj(test::ReadExpr("x+1"));
    AppendRow(row, notebook.root);
    RelayoutViews(nullptr, SEL_WHOLE, nullptr);
    InvalNotebook(&notebook);
    Settle();
    UnselectAll();
    SelectObj(GetSubObj(row, 0), SEL_WHOLE);
    const std::string before = test::WriteExpr(GetSubObj(row, 0));

    // The 7 key (item 88) first; once the notebook shows its work, OK.
    bool stillShownAfterKey = false;
    test::WhenShown(rid_QVPInputMathDialog, [](Widget /*dialog*/) {
        test::Screenshot("input-math-page.png");
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_QVPInputMathdlgItem_88)));
    });
    test::WhenShownWith(
        rid_QVPInputMathDialog,
        [row, &before] { return test::WriteExpr(GetSubObj(row, 0)) != before; },
        [&stillShownAfterKey](Widget dialog) {
            stillShownAfterKey = test::Showing(dialog) && _dialogResult == DIALOG_RUNNING;
            test::PressButton(rid_QVPInputMathokbutton);
        });
    test::CloseIfStillShown(rid_QVPInputMathDialog, rid_QVPInputMathokbutton);
    InputMathRecord record;
    const int32_t result = RunQVPInputMathDialog(&record);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(stillShownAfterKey);
    // The key typed its digit over the selection.
    const std::string after = test::WriteExpr(GetSubObj(row, 0));
    EXPECT_NE(after, before);
    EXPECT_NE(after.find('7'), std::string::npos) << after;
    // Every key had its port while the page ran.
    for (const oDlgWidget* port : record.slots) {
        EXPECT_NE(port, nullptr);
    }
}

} // namespace
} // namespace qv
