// A definition in force typed over in a real window, so that it defines nothing any more and
// leaves force: Ctrl+Z gives it back in force, Ctrl+Z again the typed row out of force. A row
// made working from the menu over another in force: Ctrl+Z gives back both flags. Keys, clicks
// and menus go through xdotool; screenshots go to test-output/.

#include <string>

#include <gtest/gtest.h>
// After the test framework: Xlib defines None.
#include <X11/Intrinsic.h>

#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/bare_or_managed.h"
#include "support/notebook_files.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_rows.h"

namespace qv {
namespace {

using test::Screenshot;
using test::Settle;

// a = 2, put in force by the test, and a row reading it.
constexpr const char* IN_FORCE_NOTEBOOK = "~v356 200\n"
                                          "~w143 5 500 720 0 0 0 0 ~V?v0 (a)~p0\n"
                                          "0 ~A(a=2)~p0\n"
                                          "0 ~A(a+1)~p0\n"
                                          "0 ~e\n";

class InForceUndoX11 : public test::WindowFixture {
protected:
    static void Keys(FileView* view, const std::string& keys) {
        test::FocusNotebook(view);
        test::Shell("xdotool key --delay 60 " + keys);
        Settle();
        view->notebook->makeCurrent();
    }

    test::TempFolder folder{"qv-in-force-undo"};
};

TEST_F(InForceUndoX11, UndoOfTypingOverADefinitionGivesItBackInForce) {
    FileView* view = test::OpenNotebookText(folder, "in-force.pld", IN_FORCE_NOTEBOOK);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj row = GetSubObj(notebook.root, FirstProp(notebook.root) + 1);
    ASSERT_EQ(ObjType(row), OBJ_STATEMENT);
    (void)SetInForce(row, true);
    RebuildKnowledge(notebook.root);
    ASSERT_TRUE(IsInForce(row));
    const std::string before = test::WriteNotebookText(notebook);
    test::SelectWhole(view, StatementExpr(row));
    Keys(view, "3");
    row = GetSubObj(notebook.root, FirstProp(notebook.root) + 1);
    Screenshot("in-force-undo-1-typed-over.png");
    const std::string after = test::WriteNotebookText(notebook);
    ASSERT_NE(after.find("~A(3)"), std::string::npos) << after;
    ASSERT_FALSE(IsInForce(row));

    Keys(view, "ctrl+z");
    Screenshot("in-force-undo-2-undone.png");
    EXPECT_EQ(test::WriteNotebookText(notebook), before);
    Keys(view, "ctrl+z");
    EXPECT_EQ(test::WriteNotebookText(notebook), after);
}

// y = 2 in force, y = 1 above it not.
constexpr const char* TWO_DEFINITIONS_NOTEBOOK = "~v356 200\n"
                                                 "~w143 5 500 720 0 0 0 0 ~V?v0 (y)~p0\n"
                                                 "0 ~A(y=1)~p0\n"
                                                 "0 ~A(y=2)~p0\n"
                                                 "0 ~d~e\n";

// The parameter: whether a window manager runs on the test's display.
class MadeWorkingUndoX11 : public test::BareOrManaged<InForceUndoX11> {};

TEST_P(MadeWorkingUndoX11, UndoOfMakeWorkingStatementGivesBackBothFlags) {
    FileView* view = test::OpenNotebookText(folder, "made-working" + Suffix() + ".pld",
                                            TWO_DEFINITIONS_NOTEBOOK);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj older = GetSubObj(notebook.root, FirstProp(notebook.root) + 1);
    MathObj newer = GetSubObj(notebook.root, FirstProp(notebook.root) + 2);
    ASSERT_FALSE(IsInForce(older));
    ASSERT_TRUE(IsInForce(newer));
    const std::string before = test::WriteNotebookText(notebook);
    // A click between the two sides of y = 1 selects the relation whole.
    const MathObj relation = StatementExpr(older);
    const oZone left = test::AbsBox(GetSubObj(relation, 0));
    const oZone right = test::AbsBox(GetSubObj(relation, 1));
    test::ClickScreen(test::OnScreen(
        view, {(left.right + right.left) / 2, test::Centre(test::AbsBox(relation)).y}));
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(CurrentSelList()[0].obj, relation) << "the click did not select y = 1";
    test::ChooseMenu(view, {"ManipulateMenu", "WkStmtsMenu", "WkStmtsMakeWkStmt"});
    Settle();
    notebook.makeCurrent();
    Screenshot("made-working-1-made" + Suffix() + ".png");
    const std::string after = test::WriteNotebookText(notebook);
    ASSERT_TRUE(IsInForce(older));
    ASSERT_FALSE(IsInForce(newer));

    Keys(view, "ctrl+z");
    Screenshot("made-working-2-undone" + Suffix() + ".png");
    EXPECT_EQ(test::WriteNotebookText(notebook), before);
    Keys(view, "ctrl+z");
    EXPECT_EQ(test::WriteNotebookText(notebook), after);
}

INSTANTIATE_TEST_SUITE_P(Managers, MadeWorkingUndoX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& managed) {
                             return managed.param ? std::string("Openbox") : std::string("Bare");
                         });

} // namespace
} // namespace qv
