// A definition in force typed over in a real window, so that it defines nothing any more and
// leaves force: Ctrl+Z gives it back in force, Ctrl+Z again the typed row out of force. Keys
// go through xdotool; screenshots go to test-output/.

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
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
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

} // namespace
} // namespace qv
