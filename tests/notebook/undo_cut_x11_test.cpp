// Cuts in a real window, then Ctrl+Z twice: the first gives back the notebook as it was before
// the cut, the second exactly as the cut left it. A function's name cut from its application
// in a row scrolled out of view (Undo scrolls back to it while it replays), and a function's
// declaration cut while a conclusion is drawn from a row that applies it. Keys, clicks and the
// wheel go through xdotool; screenshots go to test-output/.

#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "math/conclusions.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/view_services.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/bare_or_managed.h"
#include "support/notebook_files.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/read_pixels.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_manager.h"
#include "support/window_rows.h"

namespace qv {
namespace {

using test::Screenshot;
using test::Settle;

// g a function applied to 2 in the first statement, then rows enough to scroll it away.
std::string AppliedText() {
    std::string text = "~v356 200\n~w143 5 400 600 0 0 0 0 ~V?f0 (g)~p0\n0 ~V?v0 (x)~p0\n"
                       "0 ~A(g(2))~p0\n";
    for (int32_t i = 1; i <= 40; ++i) {
        text += "0 ~A(x+" + std::to_string(i) + ")~p0\n";
    }
    return text + "0 ~e\n";
}

// The parameter: whether a window manager runs on the test's display.
class UndoCutX11 : public test::BareOrManaged<> {
protected:
    static void keys(const std::string& keys) {
        test::Shell("xdotool key --delay 60 " + keys);
        Settle();
    }

    // How many pixels of the view a plain redraw changes: none, unless a row still shows what
    // it held when it was drawn before the Undo had put everything back.
    static int32_t StalePixels(FileView* view) {
        const test::ReadPixels shown = test::ReadViewPixels(view, view->bounds);
        InvalNotebook(view->notebook, NotebookStale::DRAWING);
        Settle();
        return test::DifferingPixels(shown, test::ReadViewPixels(view, view->bounds));
    }

    // Ctrl+Z twice in the view: `before` back, then `after`, each as the saved rows and each
    // shown as it stands.
    static void undoTwice(FileView* view, const std::string& before, const std::string& after,
                          const std::string& shots) {
        Notebook& notebook = *view->notebook;
        test::FocusNotebook(view);
        keys("ctrl+z");
        notebook.makeCurrent();
        Screenshot(shots + "-undone.png");
        EXPECT_EQ(test::SavedRowsText(notebook), before);
        EXPECT_EQ(StalePixels(view), 0) << "the view does not show the rows given back";
        keys("ctrl+z");
        notebook.makeCurrent();
        Screenshot(shots + "-redone.png");
        EXPECT_EQ(test::SavedRowsText(notebook), after);
        EXPECT_EQ(StalePixels(view), 0) << "the view does not show the rows the redo put back";
    }

    const test::TempFolder folder{"qv-undo-cut"};
};

// g clicked in g(2), the row scrolled away with the wheel, Ctrl+X: the hole the name left,
// ?(2), is taken apart by the knowledge pass of the redraw after the cut: ?*2.
// Undo scrolls back to the row, which then stands partly above the view's top edge, and the
// view shows both what Undo and what Undo again put there.
TEST_P(UndoCutX11, RedoOfAFunctionNameCutGivesBackTheHoleItLeftWithItsArgument) {
    FileView* view = test::OpenNotebookText(folder, "applied" + Suffix() + ".pld", AppliedText());
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj row = test::FirstObjOfType(notebook.root, OBJ_STATEMENT);
    MathObj g = GetSubObj(GetSubObj(row, 0), 0);
    const std::string before = test::SavedRowsText(notebook);
    test::ClickScreen(test::OnScreen(view, test::Centre(test::AbsBox(g))));
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(CurrentSelList()[0].obj, g) << "the click did not select g";
    const oPoint area = test::OnScreen(view, {view->bounds.left + 200, view->bounds.top + 150});
    test::Shell("xdotool mousemove " + test::At(area) + " click --repeat 8 --delay 80 5");
    Settle();
    notebook.makeCurrent();
    ASSERT_LT(test::AbsBox(row).bottom, view->bounds.top) << "the row is still in view";
    keys("ctrl+x");
    notebook.makeCurrent();
    const std::string cut = test::SavedRowsText(notebook);
    ASSERT_NE(cut.find("~A(?*2)"), std::string::npos) << cut;
    undoTwice(view, before, cut, "undo-cut-name" + Suffix());
}

// 3.75 clicked, Manipulate > Arithmetic > Round: round(3.75) and its conclusion round(3.75)=4,
// with round declared. Its declaration clicked and cut: the next draw finds round free and
// takes both applications apart (round*3.75), which outdates no conclusion.
TEST_P(UndoCutX11, RedoOfACutFunctionDeclarationLeavesTheConclusionOfItsApplicationAsTheCutDid) {
    FileView* view =
        test::OpenNotebookText(folder, "rounded" + Suffix() + ".pld",
                               "~v356 200\n~w143 5 400 600 0 0 0 0 ~A(3.75)~p0\n0 ~e\n");
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj number = GetSubObj(test::FirstObjOfType(notebook.root, OBJ_STATEMENT), 0);
    // A double click on the number selects it whole.
    test::Shell("xdotool mousemove " +
                test::At(test::OnScreen(view, test::Centre(test::AbsBox(number)))) +
                " click --repeat 2 --delay 60 1");
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(CurrentSelList()[0].obj, number) << "the double click did not select 3.75";
    test::ChooseMenu(view, {"ManipulateMenu", "MacArithMenu", "MacArithMARound"});
    Settle();
    notebook.makeCurrent();
    MathObj decl = test::FirstObjOfType(notebook.root, OBJ_DECLARATION);
    ASSERT_NE(decl, nullptr) << test::SavedRowsText(notebook);
    ASSERT_NE(test::FirstObjOfType(notebook.root, OBJ_CONCLUSION), nullptr)
        << test::SavedRowsText(notebook);
    const std::string before = test::SavedRowsText(notebook);
    Screenshot("undo-cut-declaration" + Suffix() + "-rounded.png");
    // A click on the words after the declared name (not the name or the menus) selects the row.
    const oZone name = test::AbsBox(GetSubObj(decl, 0));
    test::ClickScreen(test::OnScreen(view, {name.right + 30, test::Centre(name).y}));
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(CurrentSelList()[0].obj, decl) << "the click did not select the declaration";
    test::ChooseMenu(view, {"EditMenu", "EditCut"});
    Settle();
    notebook.makeCurrent();
    const std::string cut = test::SavedRowsText(notebook);
    ASSERT_NE(cut.find("~A(round*3.75=4)"), std::string::npos) << cut;
    Screenshot("undo-cut-declaration" + Suffix() + "-cut.png");
    undoTwice(view, before, cut, "undo-cut-declaration" + Suffix());
}

INSTANTIATE_TEST_SUITE_P(Managers, UndoCutX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& managed) {
                             return managed.param ? std::string("Openbox") : std::string("Bare");
                         });

} // namespace
} // namespace qv
