// A row dragged onto a graph in a real notebook window: the pointer is driven by xdotool from a
// background shell with Control held, the graph shows the drop as feedback while the pointer
// is over it, and the dropped equation's curve is drawn into the graph's picture.

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "dialogs/name_dialogs.h"
#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "graph/element_builders.h"
#include "graph/graph_geometry.h"
#include "graph/new_graph.h"
#include "graph/plot_coords.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/selection_record.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/key_session.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/proposals_taken.h"
#include "support/read_pixels.h"
#include "support/test_paths.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/file_names.h"
#include "x11/pixmap.h"
#include "x11/runner_seam.h"

struct _WidgetRec;

namespace qv {

// The interface file binds it; the generated table declares it the same way.
void Graph2DLinearCB(_WidgetRec*, void*, void*);

namespace {

using test::AbsBox;
using test::Centre;
using test::ClickScreen;

using test::At;
using test::DrawQueued;
using test::MeanOf;
using test::OnScreen;
using test::OutputPath;
using test::PicturePixel;
using test::RunDrag;
using test::Settle;

bool SameColour(const oColor& a, int32_t rgb) {
    const auto near = [](int32_t x, int32_t y) {
        return x - y < 40 && y - x < 40;
    };
    return near(a.red, (rgb >> 16) & 0xFF) && near(a.green, (rgb >> 8) & 0xFF) &&
           near(a.blue, rgb & 0xFF);
}

class GraphDropX11 : public test::WindowFixture {
protected:
    static std::vector<MathObj> Curves(MathObj graph) {
        std::vector<MathObj> curves;
        for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
            if (ObjType(GetSubObj(graph, i)) == OBJ_CURVE) {
                curves.push_back(GetSubObj(graph, i));
            }
        }
        return curves;
    }
    // Whether a pixel of the colour lies within `reach` of the point of the picture.
    static bool ColourNear(oPixMap& picture, const std::array<int32_t, 2>& at, int32_t reach,
                           int32_t rgb) {
        return test::ColourNear(picture, at, reach,
                                [rgb](const oColor& c) { return SameColour(c, rgb); });
    }

    // Control-drags the row's expression onto the graph and drops it there, the first step
    // of the drag going `firstDy` down (up when negative) so it starts clear of the row; no
    // question or alert may come.
    void DropRowOnGraph(FileView* view, MathObj row, MathObj graph, int32_t firstDy) {
        const oPoint press = OnScreen(view, Centre(AbsBox(StatementExpr(row))));
        const oPoint over = OnScreen(view, Centre(AbsBox(graph)));
        RunDrag("xdotool mousemove " + At(press) + " keydown ctrl sleep 0.2 mousedown 1 sleep 0.3" +
                " mousemove " + At({press.x + 10, press.y + firstDy}) + " sleep 0.2 mousemove " +
                At(over) + " sleep 0.5 mousemove " + At({over.x + 4, over.y + 4}) +
                " sleep 0.5 mouseup 1 sleep 0.2 keyup ctrl");
        EXPECT_TRUE(dialogs.others.empty()) << dialogs.others.front();
        EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    }
    // The statement right after `row` in its theory, or null when the next row is none.
    static MathObj RowAfter(MathObj row) {
        MathObj next = GetSubObj(ParentOf(row), IndexInParent(row) + 1);
        return next != nullptr && ObjType(next) == OBJ_STATEMENT ? next : nullptr;
    }

    // What a drop of `dropped` onto `graph` made: a row under it that defines a fresh y_n (its
    // text ending in `definitionEnd`), and a second curve that plots (x, y_n). The graph is
    // then drawn and the screenshot saved; `rgb` is the new curve's colour.
    static void ExpectFreshCurve(Notebook& notebook, MathObj dropped, MathObj graph,
                                 std::string_view definitionEnd, const std::string& screenshot,
                                 int32_t& rgb) {
        notebook.makeCurrent();
        const MathObj fresh = RowAfter(dropped);
        ASSERT_NE(fresh, nullptr);
        const std::string freshText = test::WriteExpr(StatementExpr(fresh));
        ASSERT_TRUE(freshText.starts_with("y_") && freshText.ends_with(definitionEnd)) << freshText;
        const std::vector<MathObj> curves = Curves(graph);
        ASSERT_EQ(curves.size(), 2U);
        EXPECT_EQ(test::WriteExpr(GetSubObj(curves[1], 1)),
                  "x," + freshText.substr(0, freshText.find('=')));
        DrawQueued(notebook);
        test::Screenshot(screenshot);
        rgb = ColourOptionRGB(ElemOptionsOf(curves[1])->colour);
    }

    // The drop runs inside the drag handler, on this thread: a dialog or alert shown there
    // would wait for a click nobody gives, and the test would never end. Dialogs are
    // answered and alerts recorded instead, and the test expects none of either.
    test::ProposalsTaken dialogs;
    test::AlertLog alerts;
};

// The row y = x^2 dragged with Control onto a graph whose only curve is a line: while the
// pointer is over the graph its box is shown inverted, and after the release the graph has a
// second curve, drawn in its own colour along the parabola and nowhere off it.
TEST_F(GraphDropX11, AnEquationDraggedOntoAGraphAddsItsCurveDrawn) {
    // A notebook as the user makes it: x and y declared, the row, and a graph of -3...3 by
    // 0...9 with its own bounds, axes and one curve, a line, so that the parabola can only
    // come from the drop.
    const oZone bounds{10, 10, 900, 800, 0, 0};
    FileView* view = NewFileNotebook(nullptr, &bounds, true);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    for (const char* name : {"x", "y"}) {
        (void)DeclareVar(name, CLASS_VARIABLE, notebook.root);
    }
    // A graph's animation runs over 0...2 pi: the built-in constant.
    DeclareSpecialSymbol(notebook.root, SYMBOL_PI);
    MathObj row = NewStatementObj(test::ReadExpr("y=x^2"));
    AppendRow(row, notebook.root);
    MathObj graph = NewGraphObj(test::ReadExpr("-3...3"), test::ReadExpr("0...9"));
    GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
    AppendRow(graph, notebook.root);
    DeclareGraphBlock(graph, PLOT_LINEAR);
    RebuildKnowledge(notebook.root);
    RebuildKnowledge(graph);
    {
        const TheoryScope scope(graph);
        const auto x = test::ReadOwned("x");
        const auto y = test::ReadOwned("y");
        AddAxes(graph, PLOT_LINEAR, x.get(), y.get(), nullptr);
        AppendRow(NewLineElem(test::ReadExpr("(x,x/2+6)"), test::ReadExpr("x=left...right"),
                              GraphDrawMode(graph)),
                  graph);
    }
    FinishNotebookOpen(view);
    ASSERT_EQ(test::WriteExpr(StatementExpr(row)), "y=x^2");
    ASSERT_EQ(Curves(graph).size(), 1U);
    DrawQueued(notebook);

    notebook.makeCurrent();
    ShowSelection(false);
    UnselectAll();
    SelectObj(StatementExpr(row), SEL_WHOLE);
    ShowSelection(true);
    Settle();
    const oPoint press = OnScreen(view, Centre(AbsBox(StatementExpr(row))));
    const oZone graphBox = AbsBox(graph);
    SetCurPort(view);
    SetGraphGeometry(graph);
    const oZone frame = _graphGeom.frame;
    const oPoint over = OnScreen(view, Centre(frame));
    // The feedback is judged inside the frame, clear of its edges.
    const oPoint low = OnScreen(view, {frame.left + 20, frame.top + 20});
    const oPoint high = OnScreen(view, {frame.right - 20, frame.bottom - 20});
    const oZone inside{low.x, low.y, high.x, high.y, 0, 0};
    const std::string mid = OutputPath("graph-drop-1-over-graph.png");
    const std::string away = OutputPath("graph-drop-2-left-graph.png");
    const oPoint beside = OnScreen(view, {graphBox.right + 40, graphBox.top + 10});
    RunDrag("xdotool mousemove " + At(press) + " keydown ctrl sleep 0.2 mousedown 1 sleep 0.3" +
            " mousemove " + At({press.x + 10, press.y + 10}) + " sleep 0.2 mousemove " + At(over) +
            " sleep 0.5; import -display \"$DISPLAY\" -window root " + mid +
            "; xdotool mousemove " + At(beside) + " sleep 0.5; import -display \"$DISPLAY\" " +
            "-window root " + away + "; xdotool mousemove " + At({over.x + 4, over.y + 4}) +
            " sleep 0.5 mouseup 1 sleep 0.2 keyup ctrl");
    EXPECT_TRUE(dialogs.others.empty()) << dialogs.others.front();
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    // The graph's box is inverted while the pointer is over it, and plain when it is not.
    const double shown = MeanOf(mid, inside);
    const double gone = MeanOf(away, inside);
    EXPECT_LT(shown, 0.5);
    EXPECT_GT(gone, 0.5);

    notebook.makeCurrent();
    const std::vector<MathObj> curves = Curves(graph);
    ASSERT_EQ(curves.size(), 2U);
    const int32_t rgb = ColourOptionRGB(ElemOptionsOf(curves[1])->colour);
    ASSERT_NE(rgb, ColourOptionRGB(ElemOptionsOf(curves[0])->colour));
    DrawQueued(notebook);
    test::Screenshot("graph-drop-3-dropped.png");
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{-2.5, 6.25}, {-1, 1}, {1.5, 2.25}, {2, 4}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(ColourNear(*picture, PicturePixel(*view, graph, x, y), 2, rgb));
    }
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{0, 4}, {-2, 1}, {2, 7.5}, {1, 5}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_FALSE(ColourNear(*picture, PicturePixel(*view, graph, x, y), 4, rgb));
    }
}

// As a user does it in a new notebook: y = x^2 typed and graphed from the Graph menu, then
// y = sin(x) typed below and dragged with Control onto the graph. The graph's y is x^2
// already, so the drop defines y_n = sin(x) under the dropped row and the new curve, drawn
// in its own colour, follows sin and not the parabola.
TEST_F(GraphDropX11, ASecondDefinitionOfTheGraphedVariableIsPlottedUnderAFreshName) {
    const oZone bounds{10, 10, 900, 800, 0, 0};
    FileView* view = NewFileNotebook(nullptr, &bounds, true);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    FinishNotebookOpen(view);
    notebook.makeCurrent();
    const auto typeRow = [&notebook](std::string_view keys) {
        UnselectAll();
        test::TypeKeys(keys);
        UnselectAll();
        MathObj row = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
        return ObjType(row) == OBJ_STATEMENT ? row : nullptr;
    };
    MathObj first = typeRow("y=x^2");
    ASSERT_NE(first, nullptr);
    SelectObj(StatementExpr(first), SEL_WHOLE);
    Graph2DLinearCB(nullptr, nullptr, nullptr);
    MathObj graph = nullptr;
    for (int32_t i = FirstProp(notebook.root); i < SubObjCount(notebook.root); ++i) {
        graph = IsGraphObj(GetSubObj(notebook.root, i)) ? GetSubObj(notebook.root, i) : graph;
    }
    ASSERT_NE(graph, nullptr);
    MathObj dropped = typeRow("y=sin(x)");
    ASSERT_NE(dropped, nullptr);
    ASSERT_EQ(Curves(graph).size(), 1U);
    DrawQueued(notebook);
    notebook.makeCurrent();
    ShowSelection(false);
    UnselectAll();
    SelectObj(StatementExpr(dropped), SEL_WHOLE);
    ShowSelection(true);
    Settle();
    DropRowOnGraph(view, dropped, graph, 10);
    int32_t rgb = 0;
    ExpectFreshCurve(notebook, dropped, graph, "", "graph-drop-4-fresh-name.png", rgb);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_NE(rgb, ColourOptionRGB(ElemOptionsOf(Curves(graph)[0])->colour));
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    // Along sin, and not along x^2 where the two differ.
    for (const double x : {-2.0, -1.0, 1.2, 2.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(ColourNear(*picture, PicturePixel(*view, graph, x, std::sin(x)), 2, rgb));
        EXPECT_FALSE(ColourNear(*picture, PicturePixel(*view, graph, x, x * x), 2, rgb));
    }
}

// The graphs starter as a new user opens it: its rows come from the file, and the first graph
// plots y, which y = x^2 above it defines. The row y = sin(x) further down, selected by its
// marker and dragged with Control onto that graph, is a second definition of y: the drop
// defines y_n = sin(x) under the dropped row and draws a red sine through (pi/2, 1), not a
// second parabola.
TEST_F(GraphDropX11, TheStarterGraphPlotsASecondDefinitionOfItsVariableUnderAFreshName) {
    const std::string path =
        test::SourceFolder() + "/data/Starters/3)_Graphs/1)_Plotting_a_function.pld";
    (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    // Tall enough to show the first graph and the row below it, which the window the file
    // asks for leaves out of sight.
    test::SetWindowHeight(view, 940);
    Notebook& notebook = *view->notebook;
    MathObj root = notebook.root;
    std::vector<MathObj> statements;
    MathObj graph = nullptr;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT) {
            statements.push_back(row);
        }
        graph = graph == nullptr && IsGraphObj(row) ? row : graph;
    }
    ASSERT_EQ(statements.size(), 2U);
    ASSERT_NE(graph, nullptr);
    MathObj dropped = statements[1];
    ASSERT_EQ(test::WriteExpr(StatementExpr(dropped)), "y=sin(x)");
    ASSERT_EQ(Curves(graph).size(), 1U);
    const oZone rowBox = AbsBox(dropped);
    ASSERT_LT(rowBox.bottom, view->height) << "the dropped row is in sight";

    // The row's marker, at its left edge, selects the row.
    ClickScreen(OnScreen(view, {rowBox.left + 2, (rowBox.top + rowBox.bottom) / 2}));
    notebook.makeCurrent();
    ASSERT_EQ(SelectionCount(), 1);
    SelList selected;
    GetSelection(selected);
    ASSERT_EQ(GetSelProp(selected[0].obj), dropped);
    DropRowOnGraph(view, dropped, graph, -10);
    int32_t rgb = 0;
    ExpectFreshCurve(notebook, dropped, graph, "=sin(x)", "graph-drop-5-starter.png", rgb);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(SameColour(oColor{0xFF, 0, 0, 0}, rgb)) << std::hex << rgb;
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    // Along sin where the graph shows it (0...9 high), and not along x^2 where the two differ.
    for (const double x : {1.2, std::numbers::pi / 2, 2.5}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(ColourNear(*picture, PicturePixel(*view, graph, x, std::sin(x)), 2, rgb));
        EXPECT_FALSE(ColourNear(*picture, PicturePixel(*view, graph, x, x * x), 2, rgb));
    }
}

} // namespace
} // namespace qv
