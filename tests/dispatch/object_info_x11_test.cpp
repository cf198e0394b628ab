// Get Info through its real dialogs in a notebook window: the labels filled from their
// formats, More dimmed where there is nothing more, and a press on an object of the variable
// page selecting it in the notebook. Screenshots go to test-output/.

#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"

namespace qv {
namespace {

using test::ItemWidget;
using test::Screenshot;
using test::Settle;

class ObjectInfoX11 : public test::WindowFixture {
protected:
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }

    // A new notebook window holding x declared, "x = 2" in force, "x + 1" and a matrix.
    void SetUp() override {
        WindowFixture::SetUp();
        DoCommand(CMD_FILE_NEW);
        Settle();
        ASSERT_NE(_frontFileView, nullptr);
        Notebook& notebook = *_frontFileView->notebook;
        notebook.makeCurrent();
        MathObj root = notebook.root;
        DeclareVar("x", CLASS_VARIABLE, root);
        definition = NewStatementObj(test::ReadExpr("x=2"));
        AppendRow(definition, root);
        use = NewStatementObj(test::ReadExpr("x+1"));
        AppendRow(use, root);
        matrix = NewStatementObj(test::ReadExpr("(1,2,3;4,5,6)"));
        AppendRow(matrix, root);
        RebuildKnowledge(root);
        (void)SetInForce(definition, true);
        RebuildKnowledge(root);
        RelayoutViews(nullptr, SEL_WHOLE, nullptr);
        InvalNotebook(&notebook);
        Settle();
    }

    MathObj definition = nullptr;
    MathObj use = nullptr;
    MathObj matrix = nullptr;
};

TEST_F(ObjectInfoX11, AMatrixShowsItsKindAndDimensionsWithMoreDimmed) {
    UnselectAll();
    SelectObj(GetSubObj(matrix, 0), SEL_WHOLE);
    std::string kind;
    std::string properties;
    bool moreSensitive = true;
    test::WhenShown(rid_GetInfoDialog, [&](Widget /*dialog*/) {
        Screenshot("get-info-matrix.png");
        kind = xGetItemText(rid_GetInfoThisIsAStr);
        properties = xGetItemText(rid_GetInfoProps);
        moreSensitive = XtIsSensitive(ItemWidget(rid_GetInfoMore)) != 0;
        test::PressButton(rid_GetInfodlgItem_1);
    });
    test::CloseIfStillShown(rid_GetInfoDialog, rid_GetInfodlgItem_1);
    DoCommand(CMD_GET_INFO);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(kind, "Kind: matrix");
    EXPECT_EQ(properties, "2 by 3 matrix");
    EXPECT_FALSE(moreSensitive);
}

TEST_F(ObjectInfoX11, PressingTheDefinitionOnTheVariablePageSelectsIt) {
    UnselectAll();
    SelectObj(GetSubObj(GetSubObj(use, 0), 0), SEL_WHOLE);
    std::string kind;
    std::string cls;
    bool moreSensitive = false;
    test::WhenShown(rid_GetInfoDialog, [&](Widget /*dialog*/) {
        Screenshot("get-info-variable.png");
        kind = xGetItemText(rid_GetInfoThisIsAStr);
        cls = xGetItemText(rid_GetInfoClassStr);
        moreSensitive = XtIsSensitive(ItemWidget(rid_GetInfoMore)) != 0;
        test::PressButton(rid_GetInfoMore);
    });
    // An empty item takes no press; the page stays up for the press on the definition.
    bool stayedUp = false;
    test::WhenShown(rid_MoreVarInfoDialog, [&stayedUp](Widget dialog) {
        Screenshot("get-info-variable-page.png");
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_MoreVarInfoRangeMin)));
        test::pumpEvents(300);
        stayedUp = test::Showing(dialog) && _dialogResult == DIALOG_RUNNING;
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_MoreVarInfoDefinition)));
    });
    test::CloseIfStillShown(rid_MoreVarInfoDialog, rid_MoreVarInfodlgItem_1);
    DoCommand(CMD_GET_INFO);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(kind, "Kind: declared name");
    EXPECT_EQ(cls, "Class: variable");
    EXPECT_TRUE(moreSensitive);
    EXPECT_TRUE(stayedUp);
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(CurrentSelList()[0].obj, definition);
    Settle();
    Screenshot("get-info-definition-selected.png");
}

} // namespace
} // namespace qv
