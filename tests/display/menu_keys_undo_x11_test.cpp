// Menu items that run several steps as one command, chosen from the menus of a real window on a
// row marked by a click: Ctrl+Z takes the whole command back, the notebook's saved text as it
// was before it, and Ctrl+Z again gives the text after it; with a window manager running and
// without one. Keys go through xdotool; screenshots go to test-output/.

#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "support/bare_or_managed.h"
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_manager.h"
#include "support/window_rows.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::Screenshot;
using test::Settle;

// The parameter: whether a window manager runs on the test's display.
class MenuStepsUndoX11 : public test::BareOrManaged<test::WindowFixture> {
protected:
    // A window on a notebook declaring x, with one given statement.
    FileView* open(const std::string& statement) {
        return test::OpenNotebookText(folder, "steps" + std::to_string(++opened) + ".pld",
                                      "~v356 200\n~w143 5 400 600 0 0 0 0 ~V?v0 (x)~p0\n"
                                      "0 ~A(" +
                                          statement + ")~p0\n0 ~e\n");
    }

    // A click on the marker at the left of the last row: the row selected whole.
    static void clickLastMarker(FileView* view) {
        const MathObj root = view->notebook->root;
        GetObjBox(GetSubObj(root, SubObjCount(root) - 1));
        test::ClickScreen(test::OnScreen(
            view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                         (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    }

    static void undoKey(FileView* view) {
        test::FocusNotebook(view);
        test::Shell("xdotool key --delay 60 ctrl+z");
        Settle();
        view->notebook->makeCurrent();
    }

    // Runs the item on the statement's row, then Ctrl+Z twice.
    void undoAndRedo(const std::string& statement, std::initializer_list<const char*> menus,
                     const std::string& shot) {
        FileView* view = open(statement);
        ASSERT_NE(view, nullptr);
        Notebook& notebook = *view->notebook;
        const std::string before = test::WriteNotebookText(notebook);
        clickLastMarker(view);
        ChooseMenu(view, menus);
        Settle();
        notebook.makeCurrent();
        const std::string after = test::WriteNotebookText(notebook);
        ASSERT_NE(after, before) << "the item changed nothing";
        const std::string name =
            "menu-steps-undo-" + shot + (GetParam() ? "-openbox" : "-bare") + "-";
        Screenshot(name + "1-done.png");
        undoKey(view);
        Screenshot(name + "2-undone.png");
        EXPECT_EQ(test::WriteNotebookText(notebook), before) << test::RowsText(notebook);
        undoKey(view);
        Screenshot(name + "3-redone.png");
        EXPECT_EQ(test::WriteNotebookText(notebook), after) << test::RowsText(notebook);
        // Closed unsaved: no question about saving.
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        test::pumpEvents(50);
    }

    test::TempFolder folder{"qv-menu-steps-undo"};
    int32_t opened = 0;
};

// The Insert items that type several template keys: two and three integral signs, a power
// holding a quotient.
TEST_P(MenuStepsUndoX11, UndoTakesBackEveryKeyAnInsertItemTypes) {
    struct Case {
        const char* menu;
        const char* item;
    };
    for (const Case c : {Case{"IIntegMenu", "IInteg__i4"}, Case{"IIntegMenu", "IInteg__i5"},
                         Case{"IRootMenu", "IRoot__i4"}}) {
        SCOPED_TRACE(c.item);
        undoAndRedo("x^2+1", {"InsertMenu", c.menu, c.item}, c.item);
    }
}

// Complete the Square derives in steps (the square added, simplified, factored, the number
// moved over), each a conclusion of the one before: Undo takes them all back.
TEST_P(MenuStepsUndoX11, UndoTakesBackEveryStepOfCompleteTheSquare) {
    for (const char* statement : {"x^2+6*x+5=0", "0=x^2+4*x+1"}) {
        SCOPED_TRACE(statement);
        undoAndRedo(statement, {"ManipulateMenu", "MacAlgMenu", "MacAlgCompSq"}, "complete-square");
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, MenuStepsUndoX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
