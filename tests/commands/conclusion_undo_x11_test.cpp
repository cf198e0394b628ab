// A conclusion made from the Manipulate menu of a real window, then Undo and Undo again with
// Ctrl+Z: the first gives back the notebook as it was before the command, source row
// included, the second the notebook as the command left it, conclusion, arrow and label
// included. Keys and menus go through xdotool; screenshots go to test-output/.

#include <sstream>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/dialog_steps.h"
#include "support/new_notebook_fixture.h"
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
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

    static void keys(const std::string& keys) {
        Shell("xdotool key --delay 60 " + keys);
        Settle();
    }
};

// cos(x) typed, Taylor Series with the question's Expand clicked, then Ctrl+Z twice.
TEST_F(ConclusionUndoX11, UndoAndRedoOfATaylorSeriesKeepItsSourceAndConclusion) {
    FileView* view = _frontFileView;
    Notebook& notebook = *view->notebook;
    test::FocusNotebook(view);
    keys("c o s parenleft x parenright");
    test::WhenShown(rid_TaylorDialog, [](Widget /*dialog*/) {
        Screenshot("conclusion-undo-1-taylor-question.png");
        test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_TaylordlgItem_19)));
    });
    ChooseMenu(view, {"ManipulateMenu", "MacCalMenu", "MacCalTaylor"});
    Settle();
    ASSERT_TRUE(test::EndSteps()) << "the Taylor question did not come";
    notebook.makeCurrent();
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
    test::FocusNotebook(view);
    keys("c o s parenleft x parenright");
    test::WhenShown(rid_TaylorDialog, [](Widget /*dialog*/) {
        test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_TaylordlgItem_19)));
    });
    ChooseMenu(view, {"ManipulateMenu", "MacCalMenu", "MacCalTaylor"});
    Settle();
    ASSERT_TRUE(test::EndSteps()) << "the Taylor question did not come";
    notebook.makeCurrent();
    const std::string before = test::WriteNotebookText(notebook);
    ASSERT_NE(test::RowsText(notebook).find("A cos(x)\nC "), std::string::npos);
    MathObj source = nullptr;
    ForEachObj(notebook.root, [&source](MathObj o) {
        source = source == nullptr && ObjType(o) == OBJ_STATEMENT ? o : source;
    });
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
        MathObj row = nullptr;
        ForEachObj(notebook.root, [&row](MathObj o) {
            row = row == nullptr && ObjType(o) == OBJ_STATEMENT ? o : row;
        });
        return row;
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
    MathObj source = nullptr;
    ForEachObj(notebook.root, [&source](MathObj o) {
        source = source == nullptr && ObjType(o) == OBJ_STATEMENT ? o : source;
    });
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(ObjType(StatementExpr(source)), OBJ_EQUAL) << test::RowsText(notebook);
    UnselectAll();
    SelectObj(GetSubObj(StatementExpr(source), 0), SEL_WHOLE);
    ChooseMenu(view, {"ManipulateMenu", "ManipulateFactor"});
    Settle();
    notebook.makeCurrent();
    MathObj conclusion = nullptr;
    ForEachObj(notebook.root, [&conclusion](MathObj o) {
        conclusion = conclusion == nullptr && ObjType(o) == OBJ_CONCLUSION ? o : conclusion;
    });
    ASSERT_NE(conclusion, nullptr) << test::RowsText(notebook);
    ASSERT_FALSE(IsOutOfDate(conclusion));
    const std::string before = test::WriteNotebookText(notebook);
    Screenshot("conclusion-undo-source-edit-1-factored.png");

    MathObj two = nullptr;
    ForEachObj(StatementExpr(source), [&two](MathObj o) {
        two = two == nullptr && ObjType(o) == OBJ_INT && IntObjValue(o) == 2 ? o : two;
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

} // namespace
} // namespace qv
