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
#include "notebook/selection.h"
#include "support/bare_or_managed.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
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

// y = 2 in force, y = 1 above it not: a graph of y = 1 brings it into force and takes y = 2
// out. Both flags belong to the command: Ctrl+Z gives y = 2 back in force (its marker drawn as
// a row in force), Ctrl+Z again y = 1.
constexpr const char* TAKEN_OVER_NOTEBOOK = "~v356 200\n"
                                            "~w143 5 500 720 0 0 0 0 ~V?v0 (x)~p0\n"
                                            "0 ~V?v0 (y)~p0\n"
                                            "0 ~A(y=1)~p0\n"
                                            "0 ~A(y=2)~p0\n"
                                            "0 ~d~e\n";

// The parameter: whether a window manager runs on the test's display.
class GraphTakesOverUndoX11 : public test::BareOrManaged<GraphUndoX11> {};

TEST_P(GraphTakesOverUndoX11, UndoGivesBackInForceTheRowAGraphedRowTookOverFrom) {
    const test::RealQuestions questions;
    FileView* view =
        test::OpenNotebookText(folder, "taken-over" + Suffix() + ".pld", TAKEN_OVER_NOTEBOOK);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    ASSERT_NE(Statement(notebook, "y=1"), nullptr);
    ASSERT_NE(Statement(notebook, "y=2"), nullptr);
    ASSERT_TRUE(IsInForce(Statement(notebook, "y=2")));
    const std::string before = test::WriteNotebookText(notebook);
    // A click between the two sides of y = 1 selects the relation whole.
    const MathObj relation = StatementExpr(Statement(notebook, "y=1"));
    const oZone box = test::AbsBox(relation);
    const oZone left = test::AbsBox(GetSubObj(relation, 0));
    const oZone right = test::AbsBox(GetSubObj(relation, 1));
    test::ClickScreen(test::OnScreen(view, {(left.right + right.left) / 2, test::Centre(box).y}));
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(CurrentSelList()[0].obj, relation) << "the click did not select y = 1";
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DLinear"});
    Settle();
    (void)test::EndSteps();
    notebook.makeCurrent();
    const std::string after = test::WriteNotebookText(notebook);
    Screenshot("graph-taken-over-1-graphed" + Suffix() + ".png");
    ASSERT_NE(test::FirstObjOfType(notebook.root, OBJ_GRAPH_2D), nullptr) << after;
    ASSERT_TRUE(IsInForce(Statement(notebook, "y=1")));
    ASSERT_FALSE(IsInForce(Statement(notebook, "y=2")));

    CtrlZ(view);
    Screenshot("graph-taken-over-2-undone" + Suffix() + ".png");
    EXPECT_EQ(test::WriteNotebookText(notebook), before);
    EXPECT_FALSE(IsInForce(Statement(notebook, "y=1")));
    EXPECT_TRUE(IsInForce(Statement(notebook, "y=2")));
    CtrlZ(view);
    Screenshot("graph-taken-over-3-redone" + Suffix() + ".png");
    EXPECT_EQ(test::WriteNotebookText(notebook), after);
}

INSTANTIATE_TEST_SUITE_P(Managers, GraphTakesOverUndoX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& managed) {
                             return managed.param ? std::string("Openbox") : std::string("Bare");
                         });

} // namespace
} // namespace qv
