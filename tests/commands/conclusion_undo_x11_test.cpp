// A conclusion made from the Manipulate menu of a real window, then Undo and Undo again with
// Ctrl+Z: the first gives back the notebook as it was before the command, source row
// included, the second the notebook as the command left it, conclusion, arrow and label
// included. Keys and menus go through xdotool; screenshots go to test-output/.

#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "base/error_codes.h"
#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/bare_or_managed.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/new_notebook_fixture.h"
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/window_manager.h"
#include "support/window_rows.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::Screenshot;
using test::Settle;
using test::Shell;

class ConclusionUndoX11 : public test::NewNotebookFixture {
protected:
    // The rows but the declarations.
    static std::string Statements(Notebook& notebook) {
        std::string rows;
        std::istringstream lines(test::RowsText(notebook));
        for (std::string line; std::getline(lines, line);) {
            rows += line != std::string(1, OBJ_DECLARATION) ? line + "\n" : "";
        }
        return rows;
    }

    static void roundThenUndoTwice(FileView* view, const std::string& suffix);

    // A window on a notebook saved as `text`, its notebook current.
    FileView* openText(const char* file, const char* text) {
        FileView* view = test::OpenNotebookText(folder, file, text);
        if (view != nullptr) {
            view->notebook->makeCurrent();
        }
        return view;
    }
    const test::TempFolder folder{"qv-conclusion-undo"};

    // cos(x) typed into the new notebook, then Taylor Series with the question's Expand
    // clicked; `shot` names a screenshot of the question, none when empty.
    static void taylorSeriesOfCos(FileView* view, const std::string& shot) {
        test::FocusNotebook(view);
        keys("c o s parenleft x parenright");
        test::WhenShown(rid_TaylorDialog, [shot](Widget /*dialog*/) {
            if (!shot.empty()) {
                Screenshot(shot);
            }
            test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_TaylordlgItem_19)));
        });
        ChooseMenu(view, {"ManipulateMenu", "MacCalMenu", "MacCalTaylor"});
        Settle();
        ASSERT_TRUE(test::EndSteps()) << "the Taylor question did not come";
        view->notebook->makeCurrent();
    }

    static void keys(const std::string& keys) {
        Shell("xdotool key --delay 60 " + keys);
        Settle();
    }
};

// The first statement row of the notebook.
MathObj FirstStatement(Notebook& notebook) {
    return test::FirstObjOfType(notebook.root, OBJ_STATEMENT);
}

// cos(x) typed, Taylor Series with the question's Expand clicked, then Ctrl+Z twice.
TEST_F(ConclusionUndoX11, UndoAndRedoOfATaylorSeriesKeepItsSourceAndConclusion) {
    FileView* view = _frontFileView;
    Notebook& notebook = *view->notebook;
    ASSERT_NO_FATAL_FAILURE(taylorSeriesOfCos(view, "conclusion-undo-1-taylor-question.png"));
    const std::string after = test::WriteNotebookText(notebook);
    const std::string rowsAfter = test::RowsText(notebook);
    ASSERT_NE(rowsAfter.find("A cos(x)\nC "), std::string::npos) << rowsAfter;
    Screenshot("conclusion-undo-2-expanded.png");
    test::FocusNotebook(view);
    keys("ctrl+z");
    notebook.makeCurrent();
    Screenshot("conclusion-undo-3-undone.png");
    // The declarations aside (the names typed are declared as the command begins): the
    // typed row alone, as it was.
    EXPECT_EQ(Statements(notebook), "A cos(x)\n");

    keys("ctrl+z");
    notebook.makeCurrent();
    Screenshot("conclusion-undo-4-redone.png");
    EXPECT_EQ(test::RowsText(notebook), rowsAfter);
    EXPECT_EQ(test::WriteNotebookText(notebook), after);
}

// The source row of a Taylor series cut with Edit > Cut takes its conclusion along (the
// conclusion is indented under it); Ctrl+Z gives both back as they were, steps, arrow and
// label included, and Ctrl+Z again cuts them again.
TEST_F(ConclusionUndoX11, UndoOfACutSourceRowGivesBackItsConclusionWhole) {
    FileView* view = _frontFileView;
    Notebook& notebook = *view->notebook;
    ASSERT_NO_FATAL_FAILURE(taylorSeriesOfCos(view, ""));
    const std::string before = test::WriteNotebookText(notebook);
    ASSERT_NE(test::RowsText(notebook).find("A cos(x)\nC "), std::string::npos);
    MathObj source = FirstStatement(notebook);
    ASSERT_NE(source, nullptr);
    UnselectAll();
    SelectObj(source, SEL_WHOLE);
    ChooseMenu(view, {"EditMenu", "EditCut"});
    Settle();
    notebook.makeCurrent();
    const std::string cut = test::WriteNotebookText(notebook);
    ASSERT_EQ(Statements(notebook), "") << "the cut did not take the conclusion along";
    Screenshot("conclusion-undo-5-cut.png");

    test::FocusNotebook(view);
    keys("ctrl+z");
    notebook.makeCurrent();
    Screenshot("conclusion-undo-6-cut-undone.png");
    EXPECT_EQ(test::WriteNotebookText(notebook), before);
    keys("ctrl+z");
    notebook.makeCurrent();
    EXPECT_EQ(test::WriteNotebookText(notebook), cut);
}

// 1.5 + 1 typed and calculated; its 1.5 taken out, which leaves a placeholder its
// conclusion waits for. Then 3 typed into the placeholder, and the conclusion is derived
// again: Ctrl+Z gives back the source with its placeholder and the conclusion as it stood,
// not derived, and Ctrl+Z again both as the key left them. Undone once more, 3 typed again
// derives the conclusion again.
TEST_F(ConclusionUndoX11, UndoOfAKeyFillingAPlaceholderGivesBackTheConclusionItUpdated) {
    FileView* view = _frontFileView;
    Notebook& notebook = *view->notebook;
    test::FocusNotebook(view);
    keys("1 period 5 plus 1");
    notebook.makeCurrent();
    const auto source = [&notebook] {
        return FirstStatement(notebook);
    };
    ASSERT_NE(source(), nullptr);
    test::SelectWhole(view, StatementExpr(source()));
    ChooseMenu(view, {"ManipulateMenu", "ManipulateCalculate"});
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(Statements(notebook), "A 1.5+1\nC 1.5+1=2.5\n");
    // The first term of the source's sum.
    const auto term = [&source] {
        return GetSubObj(StatementExpr(source()), 0);
    };
    test::SelectWhole(view, term());
    ChooseMenu(view, {"EditMenu", "EditClear"});
    Settle();
    notebook.makeCurrent();
    ASSERT_EQ(Statements(notebook), "A ?+1\nC 1.5+1=2.5\n");
    const std::string before = test::WriteNotebookText(notebook);

    const auto typeThree = [&] {
        test::SelectWhole(view, term());
        test::FocusNotebook(view);
        keys("3");
        notebook.makeCurrent();
    };
    typeThree();
    Screenshot("conclusion-undo-7-placeholder-filled.png");
    const std::string after = test::WriteNotebookText(notebook);
    ASSERT_EQ(Statements(notebook), "A 3+1\nC 3+1=4\n");

    keys("ctrl+z");
    notebook.makeCurrent();
    Screenshot("conclusion-undo-8-filling-undone.png");
    EXPECT_EQ(test::WriteNotebookText(notebook), before);
    keys("ctrl+z");
    notebook.makeCurrent();
    EXPECT_EQ(test::WriteNotebookText(notebook), after);

    keys("ctrl+z");
    notebook.makeCurrent();
    typeThree();
    EXPECT_EQ(Statements(notebook), "A 3+1\nC 3+1=4\n");
}

// A conclusion factored from part of a statement that holds a question mark elsewhere (its
// recomputation waits for the statement to be complete); a number of the statement typed over
// outdates it. Ctrl+Z gives the statement back and the conclusion as it was, not outdated, and
// Ctrl+Z again the typed number and the outdated conclusion.
TEST_F(ConclusionUndoX11, UndoOfAnEditOfTheSourceLeavesItsConclusionAsItWas) {
    FileView* view = _frontFileView;
    Notebook& notebook = *view->notebook;
    test::FocusNotebook(view);
    keys("x asciicircum 2 Right plus 2 asterisk x plus 1 equal question");
    notebook.makeCurrent();
    MathObj source = FirstStatement(notebook);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(ObjType(StatementExpr(source)), OBJ_EQUAL) << test::RowsText(notebook);
    UnselectAll();
    SelectObj(GetSubObj(StatementExpr(source), 0), SEL_WHOLE);
    ChooseMenu(view, {"ManipulateMenu", "ManipulateFactor"});
    Settle();
    notebook.makeCurrent();
    MathObj conclusion = test::FirstObjOfType(notebook.root, OBJ_CONCLUSION);
    ASSERT_NE(conclusion, nullptr) << test::RowsText(notebook);
    ASSERT_FALSE(IsOutOfDate(conclusion));
    const std::string before = test::WriteNotebookText(notebook);
    Screenshot("conclusion-undo-source-edit-1-factored.png");

    MathObj two = test::FirstObjWhere(StatementExpr(source), [](MathObj o) {
        return ObjType(o) == OBJ_INT && IntObjValue(o) == 2;
    });
    ASSERT_NE(two, nullptr);
    UnselectAll();
    SelectObj(two, SEL_WHOLE);
    test::FocusNotebook(view);
    keys("3");
    notebook.makeCurrent();
    const std::string typed = test::WriteNotebookText(notebook);
    ASSERT_NE(typed, before) << "the number was not typed over";
    Screenshot("conclusion-undo-source-edit-2-typed.png");

    keys("ctrl+z");
    notebook.makeCurrent();
    Screenshot("conclusion-undo-source-edit-3-undone.png");
    EXPECT_EQ(test::WriteNotebookText(notebook), before);
    keys("ctrl+z");
    notebook.makeCurrent();
    EXPECT_EQ(test::WriteNotebookText(notebook), typed);
}

// 3.75 typed and selected, Manipulate > Arithmetic > Round: the row round(3.75) the command adds
// and the conclusion it calculates are one step: Ctrl+Z takes both away, with the declaration
// of round made for them, and Ctrl+Z again gives all of it back. `suffix` names the
// screenshots.
void ConclusionUndoX11::roundThenUndoTwice(FileView* view, const std::string& suffix) {
    Notebook& notebook = *view->notebook;
    test::FocusNotebook(view);
    keys("3 period 7 5");
    notebook.makeCurrent();
    MathObj typed = FirstStatement(notebook);
    ASSERT_NE(typed, nullptr);
    UnselectAll();
    SelectObj(typed, SEL_WHOLE);
    const std::string before = test::WriteNotebookText(notebook);
    ChooseMenu(view, {"ManipulateMenu", "MacArithMenu", "MacArithMARound"});
    Settle();
    notebook.makeCurrent();
    const std::string after = test::WriteNotebookText(notebook);
    ASSERT_EQ(Statements(notebook), "A 3.75\nA round(3.75)\nC round(3.75)=4\n");
    Screenshot("conclusion-undo-7-rounded" + suffix + ".png");

    for (const std::string* expected : {&before, &after}) {
        test::FocusNotebook(view);
        keys("ctrl+z");
        notebook.makeCurrent();
        EXPECT_EQ(test::WriteNotebookText(notebook), *expected);
        if (expected == &before) {
            Screenshot("conclusion-undo-8-round-undone" + suffix + ".png");
        }
    }
}

TEST_F(ConclusionUndoX11, UndoOfRoundTakesBackTheRowItAddedWithItsConclusion) {
    roundThenUndoTwice(_frontFileView, "");
}

TEST_F(ConclusionUndoX11, UndoOfRoundTakesBackTheRowItAddedUnderAWindowManager) {
    const test::WindowManager manager;
    ASSERT_TRUE(manager.running()) << "the window manager did not start";
    roundThenUndoTwice(_frontFileView, "-managed");
}

// A graph holding a statement and the conclusion drawn from it (round(left) = -3 under an
// axis). Un-calculate on the graph's own domain saves the graph whole; Ctrl+Z puts that copy
// back, whose conclusion must depend on the copy's statement beside it, not on the row of the
// graph taken out, which the record frees.
constexpr const char* GRAPH_WITH_A_CONCLUSION =
    "~v356 200\n"
    "~w143 5 600 720 0 0 0 0 ~V?f38 (round)~p0\n"
    "0 ~V?c1 ('p)~p0\n"
    "0 ~V?v0 (y)~p0\n"
    "0 ~V?v0 (x)~p0\n"
    "0 ~A(y=x^2)~p0\n"
    "0 ~G1 1 160 352\n"
    "0 1 5 4 10\n"
    "(-3...3):(0...9):(?=~\n"
    " 0...2*'p):('p/5):(10)~Q\n"
    "]|Expr|[#b @`b___})%# b'4\" *^: ;bP8&c0!*Graph building blocks|\n"
    "  |}& b!( b\"0 b#8 b$@ b%H b&P WW}]|[~p1\n"
    "0 ~R8405120 1 (x,y):(y=bottom...top):(x=left...right):(~\n"
    " 0)~p0\n"
    "1 ~R8405120 1 (x,y):(x=left...right):(y=bottom...~\n"
    " top):(0)~p0\n"
    "1 ~X2 8405120 (left,y):(y=bottom...top):(y)~p0\n"
    "1 ~A(round(left))~p0\n"
    "1 ~A(round(left)=-3)~p0\n"
    "2 ~sb/^!!!   }\n"
    "$&!! c#T\"!c#L\"__c/__ }\n"
    "^ _~X1 8405120 (~\n"
    " x,bottom):(x=left...right):(x)~p0\n"
    "1 ~V?c64 (left)~p0\n"
    "1 ~V?c65 (right)~p0\n"
    "1 ~V?c66 (bottom)~p0\n"
    "1 ~V?c67 (top)~p0\n"
    "1 ~L1 0 ? (x,y):(x=left...right)~p0\n"
    "0 ~c1\n"
    "5 5 -1 4 5 -1 ~e\n";

TEST_F(ConclusionUndoX11, UndoOfAWholeGraphKeepsItsConclusionsOnTheRowsBesideThem) {
    FileView* view = openText("graph.pld", GRAPH_WITH_A_CONCLUSION);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const MathObj domain = test::FirstObjWhere(notebook.root, [](MathObj o) {
        return ObjType(o) == OBJ_RANGE && ParentOf(o) != nullptr &&
               ObjType(ParentOf(o)) == OBJ_GRAPH_2D;
    });
    ASSERT_NE(domain, nullptr);
    test::SelectWhole(view, domain);
    const std::string before = test::WriteNotebookText(notebook);
    ChooseMenu(view, {"ManipulateMenu", "ManipulateUnCalculate"});
    Settle();
    notebook.makeCurrent();
    const std::string after = test::WriteNotebookText(notebook);
    Screenshot("conclusion-undo-9-graph-uncalculated.png");

    for (const std::string* expected : {&before, &after, &before}) {
        test::FocusNotebook(view);
        keys("ctrl+z");
        notebook.makeCurrent();
        EXPECT_EQ(test::WriteNotebookText(notebook), *expected);
    }
    Screenshot("conclusion-undo-10-graph-undone.png");
    notebook.changed = false;
}

// A graph of the function g: its grid lines and curve plot the list (x,g). Taylor Series of the
// grid lines' list, with the question's Expand clicked, stops after the first term (the
// derivative of g stays unevaluated) and writes (0,g) in place; Ctrl+Z gives back (x,g) and
// Ctrl+Z again (0,g), not the list applied to 1 that a product with 1 is read as, and the
// text stays so once the knowledge is built again.
constexpr const char* GRAPH_OF_A_FUNCTION =
    "~v356 200\n"
    "~w143 5 600 720 0 0 0 0 ~V?f0 (g)~p0\n"
    "0 ~V?c1 ('p)~p0\n"
    "0 ~V?v0 (x)~p0\n"
    "0 ~NR1 1 0 1 6 ? ? ? ?\n1\n2\n5\n10\n17\n26\n(g(x))~p0\n"
    "0 ~G1 1 160 352\n"
    "0 1 5 4 10\n"
    "(0...5):(1...26):(?=~\n"
    " 0...2*'p):('p/5):(10)~Q\n"
    "]|Expr|[#b @`b___})%# b'4\" *^: ;bP8&c0!*Graph building blocks|\n"
    "  |}& b!( b\"0 b#8 b$@ b%H b&P WW}]|[~p1\n"
    "0 ~R8405120 1 (x,g):(g=bottom...top):(x=left...right):(~\n"
    " 0)~p0\n"
    "1 ~R8405120 1 (x,g):(x=left...right):(g=bottom...~\n"
    " top):(0)~p0\n"
    "1 ~X2 8405120 (left,g):(g=bottom...top):(g)~p0\n"
    "1 ~X1 8405120 (x,bottom):(x=left...right):(x)~p0\n"
    "1 ~V?c64 (left)~p0\n"
    "1 ~V?c65 (right)~p0\n"
    "1 ~V?c66 (bottom)~p0\n"
    "1 ~V?c67 (top)~p0\n"
    "1 ~L1 0 ? (x,g):(x=left...right)~p0\n"
    "0 ~e\n";

TEST_F(ConclusionUndoX11, UndoAndRedoOfATaylorSeriesOnAGraphRowOfAFunctionGiveItsTexts) {
    FileView* view = openText("function-graph.pld", GRAPH_OF_A_FUNCTION);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const MathObj grid = test::FirstObjOfType(notebook.root, OBJ_GRID_LINES);
    ASSERT_NE(grid, nullptr);
    const MathObj plotted = GetSubObj(grid, FirstSubObjIndex(grid));
    ASSERT_EQ(test::WriteExpr(plotted), "x,g");
    test::SelectWhole(view, plotted);
    const std::string before = test::WriteNotebookText(notebook);
    const test::AlertLog alerts;
    test::WhenShown(rid_TaylorDialog, [](Widget /*dialog*/) {
        test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_TaylordlgItem_19)));
    });
    ChooseMenu(view, {"ManipulateMenu", "MacCalMenu", "MacCalTaylor"});
    Settle();
    ASSERT_TRUE(test::EndSteps()) << "the Taylor question did not come";
    notebook.makeCurrent();
    EXPECT_TRUE(test::HasAlert(alerts, TaylorCutShortError));
    const MathObj expanded = test::FirstObjOfType(notebook.root, OBJ_GRID_LINES);
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(test::WriteExpr(GetSubObj(expanded, FirstSubObjIndex(expanded))), "0,g");
    const std::string after = test::WriteNotebookText(notebook);
    Screenshot("conclusion-undo-12-taylor-of-a-function.png");

    for (const std::string* expected : {&before, &after}) {
        test::FocusNotebook(view);
        keys("ctrl+z");
        notebook.makeCurrent();
        EXPECT_EQ(test::WriteNotebookText(notebook), *expected);
    }
    RebuildKnowledge(notebook.root);
    EXPECT_EQ(test::WriteNotebookText(notebook), after);
    notebook.changed = false;
}

// g(1.5) with g a function, and g selected: Manipulate > Lists > Sort List and Union List say
// that a list is needed, Manipulate > Arithmetic > Round and Insert > Integral that a function
// is used as a variable, and none adds a row or changes one. A list's result in place of g, or
// round(g), would be read as a product the next time its row is built, and the integral's
// g*d*x as g applied to d, so the row would not survive Undo and Redo.
constexpr const char* AN_APPLIED_FUNCTION = "~v356 200\n"
                                            "~w143 5 600 720 0 0 0 0 ~V?f0 (g)~p0\n"
                                            "0 ~A(g(1.5))~p0\n"
                                            "0 ~e\n";

struct RefusedCommand {
    std::initializer_list<const char*> path;
    int32_t alert;
};

TEST_F(ConclusionUndoX11, CommandsOnAnAppliedFunctionSaySoAndAddNoRow) {
    const RefusedCommand commands[] = {
        {{"ManipulateMenu", "MacListMenu", "MacListSortList"}, ListNeedsMatrixError},
        {{"ManipulateMenu", "MacListMenu", "MacListUnionList"}, ListNeedsMatrixError},
        {{"ManipulateMenu", "MacArithMenu", "MacArithMARound"}, UsedFuncAsVarError},
        {{"InsertMenu", "IIntegMenu", "IInteg__i1"}, UsedFuncAsVarError},
        {{"InsertMenu", "IIntegMenu", "IInteg__i4"}, UsedFuncAsVarError},
    };
    FileView* view = openText("applied.pld", AN_APPLIED_FUNCTION);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    for (const RefusedCommand& command : commands) {
        SCOPED_TRACE(*std::prev(command.path.end()));
        notebook.makeCurrent();
        const MathObj function = test::FirstObjWhere(notebook.root, [](MathObj o) {
            return ParentOf(o) != nullptr && ObjType(ParentOf(o)) == OBJ_APPLY;
        });
        ASSERT_NE(function, nullptr);
        test::SelectWhole(view, function);
        const std::string before = test::WriteNotebookText(notebook);
        const test::AlertLog alerts;
        ChooseMenu(view, command.path);
        Settle();
        notebook.makeCurrent();
        EXPECT_TRUE(test::HasAlert(alerts, command.alert));
        EXPECT_EQ(test::WriteNotebookText(notebook), before);
    }
    Screenshot("conclusion-undo-11-commands-on-a-function.png");
}

// A conclusion drawn with Commute from a row that holds a placeholder, then Edit > Clear on the
// row's x: the conclusion is marked out of date, and, its source incomplete, is not derived
// again. Ctrl+Z gives the row back and the conclusion up to date as it was; Ctrl+Z again marks
// it once more.
constexpr const char* A_ROW_WITH_A_PLACEHOLDER = "~v356 200\n"
                                                 "~w143 5 600 720 0 0 0 0 ~V?v0 (x)~p0\n"
                                                 "0 ~A(x^2+2*(x+?)+1)~p0\n"
                                                 "0 ~e\n";

TEST_F(ConclusionUndoX11, UndoOfAClearGivesBackTheConclusionUpToDate) {
    FileView* view = openText("incomplete.pld", A_ROW_WITH_A_PLACEHOLDER);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj source = FirstStatement(notebook);
    ASSERT_NE(source, nullptr);
    test::SelectWhole(view, source);
    ChooseMenu(view, {"ManipulateMenu", "ManipulateCommute"});
    Settle();
    notebook.makeCurrent();
    ASSERT_NE(test::RowsText(notebook).find("\nC "), std::string::npos) << test::RowsText(notebook);
    const MathObj x = test::FirstObjOfType(StatementExpr(source), OBJ_VAR);
    ASSERT_NE(x, nullptr);
    test::SelectWhole(view, x);
    const std::string before = test::WriteNotebookText(notebook);
    ChooseMenu(view, {"EditMenu", "EditClear"});
    Settle();
    notebook.makeCurrent();
    const std::string after = test::WriteNotebookText(notebook);
    ASSERT_NE(after, before);
    Screenshot("conclusion-undo-12-cleared.png");

    for (const std::string* expected : {&before, &after}) {
        test::FocusNotebook(view);
        keys("ctrl+z");
        notebook.makeCurrent();
        EXPECT_EQ(test::WriteNotebookText(notebook), *expected);
        if (expected == &before) {
            Screenshot("conclusion-undo-13-clear-undone.png");
        }
    }
    notebook.changed = false;
}

// The graph notebook above with a last row, after the graph (the rows the dependencies name
// keep their places), a relation that defines nothing (no name alone on a side): a placeholder
// keeps the conclusion Factor draws from its left side from being derived again, so that only
// Undo and Redo can give back its mark.
std::string ARelationAfterAGraph() {
    std::string text = GRAPH_WITH_A_CONCLUSION;
    // The graph's rows end where the relation begins.
    text.insert(text.find("~c1\n"), "~t~p0\n0 ~A(x^2+2*x+1=x^2+2*?+1)~p0\n0 ");
    return text;
}

// A command that changes nothing the conclusion reads, from the menus: Round on the 2 of
// 2*x (the number turned into its typed text as a key on it begins, then a row of its own),
// and Axes on the relation, added to the graph above it (the relation, brought into force,
// defines nothing and goes out of force again, as it was).
struct CommandLeavingTheSource {
    const char* name;
    std::initializer_list<const char*> menu;
    bool onTheTwo; // else on the source row
};

// The parameter: whether a window manager runs on the test's display.
class ConclusionMarkUndoX11 : public test::BareOrManaged<ConclusionUndoX11> {
protected:
    // The notebook's last statement row: the relation, before a command adds rows.
    static MathObj Relation(const Notebook& notebook) {
        MathObj found = nullptr;
        for (int32_t i = FirstProp(notebook.root); i < SubObjCount(notebook.root); ++i) {
            MathObj row = GetSubObj(notebook.root, i);
            found = ObjType(row) == OBJ_STATEMENT ? row : found;
        }
        return found;
    }

    // The 2 of 2*x in `row`.
    static MathObj TheTwo(MathObj row) {
        MathObj two = nullptr;
        ForEachObj(StatementExpr(row), [&two](MathObj o) {
            two = two == nullptr && ObjType(o) == OBJ_INT && IntObjValue(o) == 2 &&
                          ObjType(ParentOf(o)) == OBJ_PRODUCT
                      ? o
                      : two;
        });
        return two;
    }

    static void AxesThenUndoThrice(FileView* view, MathObj row, const std::function<void()>& check,
                                   const std::string& shots);

    // The notebook opened, the relation's left side factored from the Manipulate menu; the
    // conclusion drawn, up to date.
    MathObj factoredRelation(FileView* view) {
        Notebook& notebook = *view->notebook;
        MathObj relation = Relation(notebook);
        if (relation == nullptr) {
            return nullptr;
        }
        test::SelectWhole(view, GetSubObj(StatementExpr(relation), 0));
        ChooseMenu(view, {"ManipulateMenu", "ManipulateFactor"});
        Settle();
        notebook.makeCurrent();
        relation = Relation(notebook);
        MathObj conclusion = GetSubObj(notebook.root, IndexInParent(relation) + 1);
        return ObjType(conclusion) == OBJ_CONCLUSION && !IsOutOfDate(conclusion) ? conclusion
                                                                                 : nullptr;
    }
};

TEST_P(ConclusionMarkUndoX11, UndoAndRedoOfACommandThatLeavesTheSourceKeepTheConclusionUpToDate) {
    const CommandLeavingTheSource commands[] = {
        {"round", {"ManipulateMenu", "MacArithMenu", "MacArithMARound"}, true},
        {"axes", {"GraphMenu", "Graph2DMenu", "Graph2DAxes"}, false},
    };
    for (const CommandLeavingTheSource& command : commands) {
        SCOPED_TRACE(command.name);
        FileView* view = openText((std::string(command.name) + Suffix() + ".pld").c_str(),
                                  ARelationAfterAGraph().c_str());
        ASSERT_NE(view, nullptr);
        Notebook& notebook = *view->notebook;
        MathObj conclusion = factoredRelation(view);
        ASSERT_NE(conclusion, nullptr) << test::RowsText(notebook);
        MathObj relation = Relation(notebook);
        ASSERT_NE(TheTwo(relation), nullptr);
        test::SelectWhole(view, command.onTheTwo ? TheTwo(relation) : relation);
        const std::string before = test::WriteNotebookText(notebook);
        const test::AlertLog alerts;
        ChooseMenu(view, command.menu);
        Settle();
        notebook.makeCurrent();
        const std::string after = test::WriteNotebookText(notebook);
        ASSERT_NE(after, before) << "the command changed nothing";
        EXPECT_FALSE(IsOutOfDate(conclusion)) << "the command outdated the conclusion";

        for (const std::string* expected : {&before, &after}) {
            test::FocusNotebook(view);
            keys("ctrl+z");
            notebook.makeCurrent();
            EXPECT_EQ(test::WriteNotebookText(notebook), *expected);
            if (expected == &before) {
                Screenshot("conclusion-undo-14-" + std::string(command.name) + "-undone" +
                           Suffix() + ".png");
            }
        }
        notebook.changed = false;
    }
}

// Axes on `row`, which brings it into force; then Ctrl+Z three times: the text before Axes,
// after it, before it again, out-of-date marks and rows in force included. `check` runs after
// Axes; `shots` names the screenshots.
void ConclusionMarkUndoX11::AxesThenUndoThrice(FileView* view, MathObj row,
                                               const std::function<void()>& check,
                                               const std::string& shots) {
    Notebook& notebook = *view->notebook;
    test::SelectWhole(view, row);
    const std::string before = test::WriteNotebookText(notebook);
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DAxes"});
    Settle();
    notebook.makeCurrent();
    const std::string after = test::WriteNotebookText(notebook);
    ASSERT_TRUE(IsInForce(row)) << "Axes did not bring the row into force\n" << after;
    ASSERT_NO_FATAL_FAILURE(check());
    Screenshot(shots + "-axes.png");
    for (const std::string* expected : {&before, &after, &before}) {
        test::FocusNotebook(view);
        keys("ctrl+z");
        notebook.makeCurrent();
        EXPECT_EQ(test::WriteNotebookText(notebook), *expected);
    }
    Screenshot(shots + "-undone.png");
    notebook.changed = false;
}

// The graph notebook above with rows after it (`rows`, each line a row).
std::string RowsAfterAGraph(const std::string& rows) {
    std::string text = GRAPH_WITH_A_CONCLUSION;
    text.insert(text.find("~c1\n"), "~t~p0\n0 " + rows);
    return text;
}

// Two definitions of v, the first out of force, the second in force, and v+1, whose
// conclusion reads the second. Axes on the first takes the second out of force, which
// outdates the conclusion, derived again at once: those are the command's first changes, made
// before it records anything itself.
TEST_P(ConclusionMarkUndoX11, UndoAndRedoOfAxesGiveBackTheConclusionOfTheRowItTookOutOfForce) {
    FileView* view = openText(
        ("definitions" + Suffix() + ".pld").c_str(),
        RowsAfterAGraph("~V?v0 (v)~p0\n0 ~A(v=2)~p0\n0 ~A(v=3)~p0\n0 ~d~A(v+1)~p0\n0 ").c_str());
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj sum = Relation(notebook);
    MathObj first = GetSubObj(notebook.root, IndexInParent(sum) - 2);
    MathObj second = GetSubObj(notebook.root, IndexInParent(sum) - 1);
    ASSERT_TRUE(IsInForce(second)) << test::RowsText(notebook);
    ASSERT_FALSE(IsInForce(first));
    test::SelectWhole(view, sum);
    ChooseMenu(view, {"ManipulateMenu", "ManipulateCalculate"});
    Settle();
    notebook.makeCurrent();
    ASSERT_NE(test::RowsText(notebook).find("C v+1=4\n"), std::string::npos)
        << test::RowsText(notebook);
    AxesThenUndoThrice(
        view, first,
        [&notebook, second] {
            EXPECT_FALSE(IsInForce(second));
            EXPECT_NE(test::RowsText(notebook).find("C v+1=3\n"), std::string::npos);
        },
        "conclusion-undo-15-definitions" + Suffix());
}

// v = x^2+2x+1 in force, its right side factored: the conclusion v = (x+1)^2 defines v too.
// Axes on the conclusion brings it into force, which takes its source out of force and so
// outdates the conclusion itself, already in force as the record copies it: Undo must still
// take it back out of force.
TEST_P(ConclusionMarkUndoX11, UndoOfAxesOnAConclusionTakesItBackOutOfForce) {
    FileView* view =
        openText(("conclusion" + Suffix() + ".pld").c_str(),
                 RowsAfterAGraph("~V?v0 (v)~p0\n0 ~A(v=x^2+2*x+1)~p0\n0 ~d~A(7)~p0\n0 ").c_str());
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj source = GetSubObj(notebook.root, IndexInParent(Relation(notebook)) - 1);
    ASSERT_TRUE(IsInForce(source)) << test::RowsText(notebook);
    test::SelectWhole(view, GetSubObj(StatementExpr(source), 1));
    ChooseMenu(view, {"ManipulateMenu", "ManipulateFactor"});
    Settle();
    notebook.makeCurrent();
    source = GetSubObj(notebook.root, IndexInParent(Relation(notebook)) - 2);
    MathObj conclusion = GetSubObj(notebook.root, IndexInParent(source) + 1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION) << test::RowsText(notebook);
    ASSERT_FALSE(IsInForce(conclusion));
    AxesThenUndoThrice(
        view, conclusion, [source] { EXPECT_FALSE(IsInForce(source)); },
        "conclusion-undo-16-conclusion" + Suffix());
}

INSTANTIATE_TEST_SUITE_P(Managers, ConclusionMarkUndoX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& managed) {
                             return managed.param ? std::string("Openbox") : std::string("Bare");
                         });

} // namespace
} // namespace qv
