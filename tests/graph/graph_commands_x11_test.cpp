// The graph commands in real notebook windows under the test display: an inequality graphed
// from its menu, a root found on a plotted curve and a graph exported through the file
// dialog. Menus are clicked with xdotool; the pictures are read back and screenshots saved
// in test-output/.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
// After the test framework: Xlib defines None.

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "gen/rids.h"
#include "graph/animation.h"
#include "graph/graph_geometry.h"
#include "graph/new_graph.h"
#include "graph/plot_coords.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_rows.h"
#include "x11/app_context.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/pixmap.h"
#include "x11/runner_seam.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ColourNear;
using test::DrawQueued;
using test::OutputPath;
using test::PicturePixel;
using test::Screenshot;
using test::SelectWhole;
using test::Settle;
using test::Shell;

// The file dialog the program runs: once it shows, its name field gets `path` and OK is
// clicked, from a timer of the dialog's own loop.
struct FileAnswer {
    std::string path;
    bool answered = false;
    int triesLeft = 150;
};

void FileAnswerCB(XtPointer client, XtIntervalId* /*id*/) {
    auto* answer = static_cast<FileAnswer*>(client);
    Widget dialog = XtNameToWidget(xDialogParentShell(), "*fileselection");
    if (!test::Showing(dialog)) {
        if (--answer->triesLeft > 0) {
            (void)XtAppAddTimeOut(xAppContext(), 100, &FileAnswerCB, answer);
        }
        return;
    }
    XmTextSetString(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT),
                    const_cast<char*>(answer->path.c_str()));
    answer->answered = true;
    Screenshot("graph-commands-4-export-dialog.png");
    test::ClickAt(test::WidgetCentre(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON)));
    XFlush(xgGraph.xoDisplay);
}

// Red or the lighter red of a grid's minor lines: red well above green and blue.
bool IsRed(const oColor& c) {
    return c.red > 180 && c.red - c.green > 60 && c.red - c.blue > 60;
}

class GraphCommandsX11 : public test::WindowFixture {
protected:
    // A notebook file of statement rows, opened in a window.
    FileView* OpenRows(std::initializer_list<const char*> texts) {
        return OpenText(test::RowsFileText(texts, 500, 720));
    }
    FileView* OpenText(const std::string& text) {
        return test::OpenNotebookText(folder, "graph" + std::to_string(++opened) + ".pld", text);
    }
    static MathObj FirstOfType(MathObj theory, char type) {
        for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
            if (ObjType(GetSubObj(theory, i)) == type) {
                return GetSubObj(theory, i);
            }
        }
        return nullptr;
    }
    static int32_t CountOfType(MathObj theory, char type) {
        int32_t n = 0;
        for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
            n += ObjType(GetSubObj(theory, i)) == type ? 1 : 0;
        }
        return n;
    }

    test::TempFolder folder{"qv-graph-commands"};
    int32_t opened = 0;
};

// y < x^2 graphed from its menu item: red grid points below the parabola, none above it.
TEST_F(GraphCommandsX11, AnInequalityIsGraphedAsRedPointsBelowTheParabola) {
    FileView* view = OpenRows({"y<x^2"});
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj row = FirstOfType(notebook.root, OBJ_STATEMENT);
    ASSERT_NE(row, nullptr);
    SelectWhole(view, StatementExpr(row));
    ChooseMenu(view, {"ManipulateMenu", "MacGraMenu", "MacGraMGInequal12"});
    notebook.makeCurrent();
    MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(graph, nullptr);
    DrawQueued(notebook);
    Screenshot("graph-commands-1-inequality.png");
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, -3}, {3, 4}, {-4, 2}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(ColourNear(*picture, PicturePixel(*view, graph, x, y), 4, IsRed));
    }
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 4}, {1, 5}, {-1.5, 5}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_FALSE(ColourNear(*picture, PicturePixel(*view, graph, x, y), 4, IsRed));
    }
}

// Takes every proposal as the window tests' default user does, and keeps the names asked
// about and the built-in symbols the user was asked to name.
class AskedNames final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (runner.starts_with("RunDeclare")) {
            names.emplace_back(ObjText(static_cast<DeclareDialogRecord*>(record)->name));
            return runner == "RunDeclareNormalDialog" ? 0 : DECLARE_FIRST_SYMBOL;
        }
        if (runner == "RunConfirmPredefNameDialog") {
            names.push_back("(named " +
                            std::to_string(static_cast<PredefNameRecord*>(record)->code) + ")");
            return PREDEF_ACCEPT;
        }
        return real(record);
    }
    std::vector<std::string> names;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// y = a sin(x) graphed from the Graph menu with a = 2 in force, in a notebook that declares
// nothing: x runs along the horizontal axis, so the curve is 2 sin(x), not a line. The user
// is asked about the four names typed, each once, and not about the pi the graph's animation
// runs over.
TEST_F(GraphCommandsX11, AnEquationWithAParameterIsPlottedAgainstX) {
    AskedNames asked;
    FileView* view = OpenRows({"a=2", "y=a*sin(x)"});
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    MathObj value = FirstOfType(notebook.root, OBJ_STATEMENT);
    ASSERT_NE(value, nullptr);
    (void)SetInForce(value, true);
    MathObj row = GetSubObj(notebook.root, IndexInParent(value) + 1);
    ASSERT_EQ(ObjType(row), OBJ_STATEMENT);
    SelectWhole(view, StatementExpr(row));
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DLinear"});
    notebook.makeCurrent();
    MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(graph, nullptr);
    MathObj curve = FirstOfType(graph, OBJ_CURVE);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(test::WriteExpr(GetSubObj(curve, 2)), "x=left...right");
    std::vector<std::string> names = asked.names;
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "sin", "x", "y"}));
    DrawQueued(notebook);
    Screenshot("graph-commands-6-parameter.png");
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    const auto ink = [](const oColor& c) {
        return c.red < 90 && c.green < 90 && c.blue < 90;
    };
    for (const double x : {-2.0, -1.0, 1.0, 2.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(ColourNear(*picture, PicturePixel(*view, graph, x, 2 * std::sin(x)), 2, ink));
    }
}

// Solve Graph Root on a graph of y = x^2 - 2 over 0 : 2, chosen from the menu: the group row
// after the graph holds x = 1.41421356...
TEST_F(GraphCommandsX11, SolveGraphRootInsertsTheRootAfterTheGraph) {
    std::ifstream in(test::NotebookFixturePath("graph_y_x2.pld"));
    std::stringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"(-3...3):(0...9)", "(0...2):(-2...2)"},
        {"(x,x^2):(x=-3...3)", "(x,x^2-2):(x=0...2)"},
        {"(x,0):(x=-3...3)", "(x,0):(x=0...2)"},
        {"(0,y):(y=0...9)", "(0,y):(y=-2...2)"}};
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    FileView* view = OpenText(text);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(graph, nullptr);
    DrawQueued(notebook);
    SelectWhole(view, graph);
    ChooseMenu(view, {"ManipulateMenu", "MacSolveMenu", "MacSolveGraphRoot"});
    notebook.makeCurrent();
    MathObj group = GetSubObj(notebook.root, IndexInParent(graph) + 1);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(ObjType(group), OBJ_SUB_THEORY);
    MathObj first = GetSubObj(group, FirstProp(group));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(test::WriteExpr(StatementExpr(first)).rfind("x=1.41421356", 0), 0U)
        << test::WriteExpr(StatementExpr(first));
    Settle();
    Screenshot("graph-commands-3-root.png");
}

// Export -> EPS asks for the file in the file dialog and writes a file that ghostscript draws.
TEST_F(GraphCommandsX11, ExportEPSWritesAFileGhostscriptRenders) {
    FileView* view = OpenText([] {
        std::ifstream in(test::NotebookFixturePath("graph_y_x2.pld"));
        std::stringstream whole;
        whole << in.rdbuf();
        return whole.str();
    }());
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(graph, nullptr);
    DrawQueued(notebook);
    SelectWhole(view, graph);
    FileAnswer answer;
    answer.path = folder.path() + "/parabola.eps";
    (void)XtAppAddTimeOut(xAppContext(), 100, &FileAnswerCB, &answer);
    ChooseMenu(view, {"GraphMenu", "ExportMenu", "ExportEPS"});
    Settle();
    EXPECT_TRUE(answer.answered);
    ASSERT_TRUE(std::filesystem::exists(answer.path));
    std::ifstream eps(answer.path);
    std::string firstLine;
    std::getline(eps, firstLine);
    EXPECT_EQ(firstLine, "%!PS-Adobe-2.0 EPSF-1.2");
    const std::string png = OutputPath("graph-commands-4-export.png");
    Shell("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop -sDEVICE=pnggray -r72 -sOutputFile=" + png +
          " " + answer.path);
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 0U);
}

// A graph made from the menus, clicked, then Graph > Start Animation: the graph animates and
// its frames differ (y = a x^2 with a free parameter a).
TEST_F(GraphCommandsX11, StartAnimationOnAClickedGraphMadeFromTheMenus) {
    FileView* view = OpenRows({"y=a*x^2"});
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj row = FirstOfType(notebook.root, OBJ_STATEMENT);
    ASSERT_NE(row, nullptr);
    SelectWhole(view, StatementExpr(row));
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DLinear"});
    notebook.makeCurrent();
    MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(graph, nullptr);
    DrawQueued(notebook);
    Screenshot("graph-animation-1-made.png");
    GetObjBox(graph);
    const oPoint centre{(_dispMetrics[M_ABS_LEFT] + _dispMetrics[M_ABS_RIGHT]) / 2,
                        (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2};
    test::ClickAt(test::OnScreen(view, centre));
    Settle();
    test::AlertLog alerts;
    ChooseMenu(view, {"GraphMenu", "GraphStart"});
    Settle();
    EXPECT_TRUE(alerts.entries().empty())
        << (alerts.entries().empty() ? "" : alerts.entries().front().text);
    EXPECT_EQ(AnimatedGraph(), graph);
    EXPECT_GT(AnimationFrameCount(), 1);
    const double first = AnimationValue();
    for (int i = 0; i < 20 && AnimationValue() == first; ++i) {
        Settle();
    }
    EXPECT_NE(AnimationValue(), first);
    Screenshot("graph-animation-2-running.png");
    ChooseMenu(view, {"GraphMenu", "GraphStop"});
    Settle();
}

// Graph > 2-D > Linear on a typed x^2 says what to type and inserts no graph.
TEST_F(GraphCommandsX11, AnExpressionAloneIsNotGraphed) {
    FileView* view = OpenRows({"x^2"});
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj row = FirstOfType(notebook.root, OBJ_STATEMENT);
    ASSERT_NE(row, nullptr);
    SelectWhole(view, StatementExpr(row));
    test::AlertLog alerts;
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DLinear"});
    notebook.makeCurrent();
    Settle();
    EXPECT_EQ(FindGraphBelow(notebook.root), nullptr);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_NE(alerts.entries().front().text.find("y = x^2"), std::string::npos)
        << alerts.entries().front().text;
    Screenshot("graph-expression-alone.png");
}

// Each 2-D graph kind chosen from the menu with a comment row selected by its marker, every
// name the questions propose accepted on the screen: no name is declared twice, no alert
// comes, and the graph's curve is drawn, for the log kinds as for the linear one.
TEST_F(GraphCommandsX11, EveryProposedNameTakenDeclaresEachNameOnce) {
    const test::RealQuestions questions;
    for (const char* item :
         {"Graph2DSemiLog", "Graph2DSemiLogX", "Graph2DLogLog", "Graph2DLinear"}) {
        SCOPED_TRACE(item);
        FileView* view = OpenText(test::COMMENT_ONLY_FILE_TEXT);
        ASSERT_NE(view, nullptr);
        Notebook& notebook = *view->notebook;
        const MathObj comment = FirstOfType(notebook.root, OBJ_COMMENT);
        ASSERT_NE(comment, nullptr);
        GetObjBox(comment);
        test::ClickScreen(test::OnScreen(
            view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                         (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
        ASSERT_EQ(SelectionCount(), 1);
        ASSERT_EQ(CurrentSelList()[0].obj, comment);
        test::AlertLog alerts;
        test::AnswerEachShowing(rid_DeclareNormalDialog, rid_DeclareNormaluDef);
        test::AnswerEachShowing(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_1);
        ChooseMenu(view, {"GraphMenu", "Graph2DMenu", item});
        notebook.makeCurrent();
        Settle();
        DrawQueued(notebook);
        Settle();
        (void)test::EndSteps();
        Screenshot(std::string("graph-proposed-names-") + item + ".png");
        for (const auto& alert : alerts.entries()) {
            ADD_FAILURE() << "alert: " << alert.text;
        }
        const MathObj graph = FindGraphBelow(notebook.root);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(CountOfType(graph, OBJ_CURVE), 1);
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        test::pumpEvents(50);
    }
}

// In a new notebook, a product over j from 1 to m typed through Insert > Higher Operator >
// Product, then y = x^2 typed and marked, then Graph > 2-D > Linear, every question answered
// with its default button on the screen: the graph comes with its curve, no alert comes, and
// no name is declared twice anywhere in the notebook.
TEST_F(GraphCommandsX11, AGraphAfterAProductDeclaresEachNameOnce) {
    const test::RealQuestions questions;
    test::AnswerEachShowing(rid_DeclareNormalDialog, rid_DeclareNormaluDef);
    test::AnswerEachShowing(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_1);
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    test::AlertLog alerts;
    ChooseMenu(view, {"InsertMenu", "IHighOpsMenu", "IHighOps__i4"});
    test::FocusNotebook(view);
    Shell("xdotool key --delay 80 j Tab j Tab 1 Tab m Return y equal x asciicircum 2 Return");
    Settle();
    notebook.makeCurrent();
    MathObj row = nullptr;
    for (int32_t i = FirstProp(notebook.root); i < SubObjCount(notebook.root); ++i) {
        const MathObj r = GetSubObj(notebook.root, i);
        if (ObjType(r) == OBJ_STATEMENT && test::WriteExpr(StatementExpr(r)) == "y=x^2") {
            row = r;
        }
    }
    ASSERT_NE(row, nullptr) << test::DescribeRows(notebook.root);
    GetObjBox(row);
    test::ClickScreen(
        test::OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                    (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    ASSERT_EQ(SelectionCount(), 1);
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DLinear"});
    notebook.makeCurrent();
    Settle();
    DrawQueued(notebook);
    Settle();
    (void)test::EndSteps();
    Screenshot("graph-after-product.png");
    for (const auto& alert : alerts.entries()) {
        ADD_FAILURE() << "alert: " << alert.text;
    }
    const MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(graph, nullptr) << test::DescribeRows(notebook.root);
    EXPECT_EQ(CountOfType(graph, OBJ_CURVE), 1);
    std::map<std::string, int32_t> declared;
    ForEachObj(notebook.root, [&declared](MathObj o) {
        if (ObjType(o) == OBJ_DECLARATION) {
            ++declared[DeclName(o)];
        }
    });
    for (const auto& [name, times] : declared) {
        EXPECT_EQ(times, 1) << name << " declared " << times << " times";
    }
}

} // namespace
} // namespace qv
