// The declaration of a name still in use, cut in a real window: Ctrl+Z gives it back, and
// Ctrl+Z again leaves the notebook as the cut left it, the name in use undeclared, with no
// question asked and no declaration made anew by the knowledge Undo rebuilds. Keys, clicks
// and menus go through xdotool; screenshots go to test-output/.

#include <memory>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/bare_or_managed.h"
#include "support/new_notebook_fixture.h"
#include "support/notebook_files.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/view_points.h"
#include "support/window_manager.h"

namespace qv {
namespace {

using test::Screenshot;
using test::Settle;

// Where the words "is declared as" lie from the left of a declaration's row, in pixels.
constexpr int32_t WORDS_OFFSET = 60;

// The parameter: whether a window manager runs on the test's display.
class UndoDeclarationX11 : public test::BareOrManaged<test::NewNotebookFixture> {
protected:
    static void keys(const std::string& keys) {
        test::Shell("xdotool key --delay 60 " + keys);
        Settle();
    }

    static MathObj Declaration(Notebook& notebook, const std::string& name) {
        MathObj found = nullptr;
        for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
            MathObj row = GetSubObj(notebook.root, i);
            if (found == nullptr && ObjType(row) == OBJ_DECLARATION && DeclName(row) == name) {
                found = row;
            }
        }
        return found;
    }
};

TEST_P(UndoDeclarationX11, RedoOfACutDeclarationInUseAsksNothingAndDeclaresNothing) {
    FileView* view = _frontFileView;
    Notebook& notebook = *view->notebook;
    test::FocusNotebook(view);
    // y = x^2, simplified: reading its knowledge declares y and x, as the questions propose;
    // the simplifier then says it changed nothing.
    const test::AlertLog alerts;
    keys("y equal x asciicircum 2");
    test::ChooseMenu(view, {"ManipulateMenu", "ManipulateSimplify"});
    Settle();
    notebook.makeCurrent();
    const std::string before = test::WriteNotebookText(notebook);
    MathObj y = Declaration(notebook, "y");
    ASSERT_NE(y, nullptr) << before;
    // A click on the words of the declaration's row (not its name or menus) selects it.
    const oZone box = test::AbsBox(y);
    test::ClickScreen(test::OnScreen(view, {box.left + WORDS_OFFSET, test::Centre(box).y}));
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(CurrentSelList()[0].obj, y) << "the click did not select the declaration";
    test::ChooseMenu(view, {"EditMenu", "EditCut"});
    Settle();
    notebook.makeCurrent();
    const std::string cut = test::WriteNotebookText(notebook);
    ASSERT_EQ(Declaration(notebook, "y"), nullptr) << cut;
    Screenshot("undo-declaration-1-cut" + Suffix() + ".png");

    const int32_t asked = DeclarationQuestionsAsked();
    test::FocusNotebook(view);
    keys("ctrl+z");
    notebook.makeCurrent();
    EXPECT_EQ(test::WriteNotebookText(notebook), before);
    keys("ctrl+z");
    notebook.makeCurrent();
    Screenshot("undo-declaration-2-redone" + Suffix() + ".png");
    EXPECT_EQ(test::WriteNotebookText(notebook), cut);
    EXPECT_EQ(Declaration(notebook, "y"), nullptr);
    EXPECT_EQ(DeclarationQuestionsAsked(), asked);
}

INSTANTIATE_TEST_SUITE_P(Managers, UndoDeclarationX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
