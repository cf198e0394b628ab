// Graph commands chosen from the Graph menu of a real window, each followed by Ctrl+Z twice:
// the first gives back the notebook as it was before the command, rows the command brought
// into force included, the second the notebook as the command left it. Menus and keys go
// through xdotool; screenshots go to test-output/.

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
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "support/window_rows.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::Screenshot;
using test::Settle;

struct GraphStep {
    const char* item;
    // The statement selected for the command; it is in force once the command ran.
    const char* plotted;
    // A statement the command reads a value from and brings into force, or "".
    const char* read;
};

// a = 2 is read by the first graph, which brings it into force; b = 3 is plotted by the axes
// the second command adds to that graph, which bring b = 3 into force; so is c = 1 + 2 by
// the third, a row a conclusion was drawn from.
constexpr GraphStep GRAPH_STEPS[] = {
    {"Graph2DLinear", "y=a*x", "a=2"},
    {"Graph2DAxes", "b=3", ""},
    {"Graph2DAxes", "c=1+2", ""},
};

// The names declared, so that the commands ask nothing; no row in force.
constexpr const char* GRAPH_NOTEBOOK = "~v356 200\n"
                                       "~w143 5 500 720 0 0 0 0 ~V?v0 (a)~p0\n"
                                       "0 ~V?v0 (b)~p0\n"
                                       "0 ~V?v0 (c)~p0\n"
                                       "0 ~V?v0 (x)~p0\n"
                                       "0 ~V?v0 (y)~p0\n"
                                       "0 ~A(a=2)~p0\n"
                                       "0 ~A(y=a*x)~p0\n"
                                       "0 ~A(b=3)~p0\n"
                                       "0 ~A(c=1+2)~p0\n"
                                       "0 ~e\n";

class GraphUndoX11 : public test::WindowFixture {
protected:
    static MathObj Statement(Notebook& notebook, const char* text) {
        for (int32_t i = FirstProp(notebook.root); i < SubObjCount(notebook.root); ++i) {
            const MathObj row = GetSubObj(notebook.root, i);
            if (ObjType(row) == OBJ_STATEMENT && test::WriteExpr(StatementExpr(row)) == text) {
                return row;
            }
        }
        return nullptr;
    }

    static void CtrlZ(FileView* view) {
        test::FocusNotebook(view);
        test::Shell("xdotool key ctrl+z");
        Settle();
        view->notebook->makeCurrent();
    }

    test::TempFolder folder{"qv-graph-undo"};
};

TEST_F(GraphUndoX11, UndoTakesOutOfForceWhatAGraphCommandBroughtIntoIt) {
    const test::RealQuestions questions;
    FileView* view = test::OpenNotebookText(folder, "graph-undo.pld", GRAPH_NOTEBOOK);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    // A conclusion of c = 1 + 2, kept as it is when its source changes: Undo must not leave
    // it waiting to be derived again.
    test::SelectWhole(view, StatementExpr(Statement(notebook, "c=1+2")));
    ChooseMenu(view, {"ManipulateMenu", "ManipulateCalculate"});
    ChooseMenu(view, {"ConclusionsMenu", "ConclusionsImmediateRecalc"});
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(notebook.settings.immediateRecalc, 0);
    ASSERT_EQ(ObjType(GetSubObj(notebook.root, IndexInParent(Statement(notebook, "c=1+2")) + 1)),
              OBJ_CONCLUSION);
    int32_t shot = 0;
    for (const GraphStep& step : GRAPH_STEPS) {
        SCOPED_TRACE(step.item);
        notebook.makeCurrent();
        for (const char* text : {step.plotted, step.read}) {
            if (text[0] != '\0') {
                ASSERT_NE(Statement(notebook, text), nullptr) << text;
                ASSERT_FALSE(IsInForce(Statement(notebook, text))) << text;
            }
        }
        test::SelectWhole(view, StatementExpr(Statement(notebook, step.plotted)));
        const std::string before = test::WriteNotebookText(notebook);
        ChooseMenu(view, {"GraphMenu", "Graph2DMenu", step.item});
        Settle();
        (void)test::EndSteps();
        notebook.makeCurrent();
        const std::string after = test::WriteNotebookText(notebook);
        Screenshot("graph-undo-" + std::to_string(++shot) + "-" + step.item + ".png");
        ASSERT_NE(after, before);
        for (const char* text : {step.plotted, step.read}) {
            if (text[0] != '\0') {
                ASSERT_NE(Statement(notebook, text), nullptr) << text;
                EXPECT_TRUE(IsInForce(Statement(notebook, text))) << text;
            }
        }

        CtrlZ(view);
        Screenshot("graph-undo-" + std::to_string(++shot) + "-" + step.item + "-undone.png");
        EXPECT_EQ(test::WriteNotebookText(notebook), before);
        CtrlZ(view);
        EXPECT_EQ(test::WriteNotebookText(notebook), after);
    }
}

} // namespace
} // namespace qv
