// Graphs drawn by the idle work of real notebook windows: the plot is computed off screen
// into a picture that the views show and the picture cache keeps, the error picture is kept
// too, and with automatic redraw off every view shows the placeholder at once.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib defines None.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "framework/graph_port.h"
#include "framework/owned.h"
#include "gen/rids.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/graph_image.h"
#include "graph/graph_style.h"
#include "graph/new_graph.h"
#include "graph/plot_coords.h"
#include "graph/plot_kinds.h"
#include "graph/recompute.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/notebook_files.h"
#include "support/read_pixels.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/pixmap.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

void GraphPrefsReDrawCB(Widget, XtPointer, XtPointer);

namespace {

using test::DrawQueued;
using test::PicturePixel;
using test::ReadExpr;

constexpr int32_t NEAR = 2;
constexpr int32_t DARK = 80;
constexpr int32_t PAPER = 240;

bool IsDark(const oColor& c) {
    return c.red < DARK && c.green < DARK && c.blue < DARK;
}

// Dark pixels of one row of the view between left and right, read back from its window.
int32_t DarkInRow(FileView* view, int32_t left, int32_t right, int32_t y) {
    if (dynamic_cast<oWindow*>(view->parent) == nullptr) {
        return -1;
    }
    const test::ReadPixels pixels = test::ReadViewPixels(view, oZone{left, y, right, y + 1, 0, 0});
    if (pixels.empty()) {
        return -1;
    }
    return static_cast<int32_t>(std::count_if(pixels.rgb.begin(), pixels.rgb.end(), [](uint32_t p) {
        return test::ChannelSum(p) < 3 * DARK;
    }));
}

void ShowNothing(void* /*view*/) {
}

// Lists a view made here in every window's Windows menu and the other view in its own, as
// the program lists each window it opens, so that closing either finds its entries.
void ListInWindowMenus(FileView* added, FileView* other) {
    const auto menusOf = [](FileView* v) {
        return static_cast<WindowMenus*>(dynamic_cast<oWindow*>(v->parent)->menuBar);
    };
    WindowMenus* const front = xFrontWindowMenus();
    for (FileView* v : {other, added}) {
        xSetFrontWindowMenus(menusOf(v));
        (void)xAppendWindowMenuItem(rid_WindowsMenu_pd, "second view", &ShowNothing, added);
    }
    xSetFrontWindowMenus(menusOf(added));
    (void)xAppendWindowMenuItem(rid_WindowsMenu_pd, "first view", &ShowNothing, other);
    xSetFrontWindowMenus(front);
}

class GraphWindows : public test::WindowFixture {
protected:
    static bool DarkNear(oPixMap& picture, const std::array<int32_t, 2>& at) {
        return test::ColourNear(picture, at, NEAR, IsDark);
    }
};

TEST_F(GraphWindows, AParabolaIsDrawnFromTheIdleQueueIntoItsPicture) {
    // The notebook declares x and y where its equation stands: it opens, draws and has its
    // knowledge built without a word (a graph declaring them again would be told "declared
    // twice").
    const test::AlertLog alerts;
    FileView* view =
        FileViewOf(OpenNotebookFile(test::NotebookFixturePath("graph_y_x2.pld"), false));
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    DrawQueued(notebook);
    notebook.makeCurrent();
    _knNeedsRebuild = true;
    RebuildKnowledge(notebook.root);
    for (const test::AlertLog::Entry& alert : alerts.entries()) {
        ADD_FAILURE() << alert.text;
    }
    MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(graph, nullptr);
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    for (const double x : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(DarkNear(*picture, PicturePixel(*view, graph, x, x * x)));
    }
    // Below the curve, away from the axes: paper.
    EXPECT_FALSE(DarkNear(*picture, PicturePixel(*view, graph, 2.5, 1)));
    test::Screenshot("graph-y-x2-fixture.png");
    // Drawn again, the view copies the picture and nothing is computed.
    const uint64_t evaluations = PlotPointEvaluations();
    view->invalidate(nullptr);
    test::Settle();
    EXPECT_EQ(PlotPointEvaluations(), evaluations);
    EXPECT_TRUE(notebook.graphDrawQueue.empty());
}

// A graph that cannot be drawn shows why in its frame, and that picture is kept.
TEST_F(GraphWindows, TheErrorPictureStaysCached) {
    FileView* view = NewFileNotebook(nullptr, nullptr, true);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    DeclareVar("x", CLASS_VARIABLE, notebook.root);
    MathObj graph = NewGraphObj(ReadExpr("-3...3"), ReadExpr("0...9"));
    // A tag without its comment cannot be drawn.
    AppendRow(NewYElem(ReadExpr("(1,2)"), ReadExpr("(2,3)"), 5), graph);
    AppendRow(graph, notebook.root);
    FinishNotebookOpen(view);
    DrawQueued(notebook);
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(test::ErrorPixels(*picture), 20);
    // Another redraw copies the same picture.
    view->invalidate(nullptr);
    test::Settle();
    EXPECT_EQ(PixHashGet(graph), picture);
    EXPECT_TRUE(notebook.graphDrawQueue.empty());
}

// With automatic redraw off, a recomputed graph shows its placeholder at once in every view
// of its notebook (here two windows) and is not queued.
TEST_F(GraphWindows, WithAutomaticRedrawOffEveryViewShowsThePlaceholder) {
    FileView* view =
        FileViewOf(OpenNotebookFile(test::NotebookFixturePath("graph_y_x2.pld"), false));
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const oZone place{660, 40, 1260, 760, 0, 0};
    FileView* second = oMake<FileView>(&notebook, "second view", &place).release();
    ASSERT_EQ(notebook.viewCount, 2);
    ListInWindowMenus(second, view);
    DrawQueued(notebook);
    MathObj graph = FindGraphBelow(notebook.root);
    ASSERT_NE(PixHashGet(graph), nullptr);
    notebook.settings.graphRedrawOff = 1;
    notebook.makeCurrent();
    RecomputeGraph(graph, 0);
    test::Settle();
    EXPECT_EQ(PixHashGet(graph), nullptr);
    EXPECT_TRUE(notebook.graphDrawQueue.empty());
    // The hatch of the placeholder: dark pixels at 45 degrees over the whole frame.
    for (FileView* v : {view, second}) {
        SetCurPort(v);
        GetObjBox(graph);
        SetGraphGeometry(graph);
        const oZone frame = _graphGeom.frame;
        // One row a quarter down the frame, read back from the window.
        EXPECT_GT(DarkInRow(v, frame.left + 4, frame.right - 4, frame.top + frame.height() / 4),
                  frame.width() / 40);
    }
    test::Screenshot("graph-placeholder.png");
}

// Graph > Redraw with automatic redraw off: the graph showing its placeholder is drawn again
// from the idle queue; a graph that has its picture keeps it.
TEST_F(GraphWindows, RedrawDrawsTheGraphsWaitingWithAutomaticRedrawOff) {
    FileView* view =
        FileViewOf(OpenNotebookFile(test::NotebookFixturePath("graph_y_x2.pld"), false));
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    DrawQueued(notebook);
    MathObj graph = FindGraphBelow(notebook.root);
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    GraphPrefsReDrawCB(nullptr, nullptr, nullptr);
    DrawQueued(notebook);
    EXPECT_EQ(PixHashGet(graph), picture);

    notebook.settings.graphRedrawOff = 1;
    notebook.makeCurrent();
    RecomputeGraph(graph, 0);
    DrawQueued(notebook);
    ASSERT_EQ(PixHashGet(graph), nullptr);
    GraphPrefsReDrawCB(nullptr, nullptr, nullptr);
    GraphPrefsReDrawCB(nullptr, nullptr, nullptr);
    DrawQueued(notebook);
    EXPECT_NE(PixHashGet(graph), nullptr);
    EXPECT_TRUE(notebook.graphDrawQueue.empty());
}

// One graph of every 2-D kind in one window, for the eye (the notebook declares no built-in
// function, so the expressions use none): curves with axes and grid lines,
// a point set, contour rings, an implicit circle, a density surface, a vector field and a
// tag with its stem. Each one is drawn from the queue into its picture, none shows an error.
TEST_F(GraphWindows, AGalleryOfEveryKindIsDrawn) {
    const oZone bounds{10, 10, 1270, 1000, 0, 0};
    FileView* view = NewFileNotebook(nullptr, &bounds, true);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    for (const char* name : {"x", "y", "n"}) {
        DeclareVar(name, CLASS_VARIABLE, notebook.root);
    }
    std::vector<MathObj> graphs;
    const auto graph = [&](const char* xRange, const char* yRange) {
        MathObj g = NewGraphObj(ReadExpr(xRange), ReadExpr(yRange));
        GraphFieldsOf(g)->frame = oZone{1, 1, 208, 144, 0, 0};
        AppendRow(g, notebook.root);
        // Three graphs a line.
        if (graphs.size() % 3 != 0) {
            Blk(g).indent = ROW_CONTINUES;
        }
        graphs.push_back(g);
        return g;
    };
    const auto axes = [&](MathObj g, const char* xRange, const char* yRange) {
        const std::string xr = std::string("x=") + xRange;
        const std::string yr = std::string("y=") + yRange;
        AppendRow(NewXElem(ReadExpr("(x,0)"), ReadExpr(xr), ReadExpr("x"), 5), g);
        AppendRow(NewXElem(ReadExpr("(0,y)"), ReadExpr(yr), ReadExpr("y"), 5), g);
    };
    MathObj curves = graph("-3...3", "-3...3");
    AppendRow(
        NewRElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"), ReadExpr("y=-3...3"), ReadExpr("0")),
        curves);
    AppendRow(
        NewRElem(ReadExpr("(x,y)"), ReadExpr("y=-3...3"), ReadExpr("x=-3...3"), ReadExpr("0")),
        curves);
    axes(curves, "-3...3", "-3...3");
    AppendRow(NewLineElem(ReadExpr("(x,x^3/9-x)"), ReadExpr("x=-3...3"), 5), curves);
    MathObj reciprocal = NewLineElem(ReadExpr("(x,1/x)"), ReadExpr("x=-3...3"), 5);
    SetColourOption(ElemOptionsOf(reciprocal)->colour, 0xFF0000);
    AppendRow(reciprocal, curves);
    MathObj points = graph("0...6", "0...6");
    axes(points, "0...6", "0...6");
    AppendRow(NewPointSetObj(ReadExpr("(n,n^2/5)"), ReadExpr("n=1...5"), ReadExpr("8"), 5), points);
    MathObj rings = graph("-3...3", "-3...3");
    AppendRow(NewContourElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"), ReadExpr("y=-3...3"),
                             ReadExpr("x^2+y^2"), 5),
              rings);
    MathObj circle = graph("-3...3", "-3...3");
    axes(circle, "-3...3", "-3...3");
    MathObj implicit = NewContourElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"), ReadExpr("y=-3...3"),
                                      ReadExpr("x^2+y^2-4"), 5);
    SetOptionValue(ElemOptionsOf(implicit)->popups[OPT_SPACING], rid_ContourSpacingMenu, 1);
    AppendRow(implicit, circle);
    MathObj density = graph("-3...3", "-3...3");
    MathObj surface = NewDataObj(ReadExpr("(x,y)"), ReadExpr("x=-3...3"), ReadExpr("y=-3...3"),
                                 ReadExpr("x*y"), 4);
    ElemOptions& o = *ElemOptionsOf(surface);
    SetOptionValue(o.popups[OPT_MAPPING], rid_ColorMappingMenu, 3);
    SetOptionValue(o.popups[OPT_MESH], rid_MeshMenu, 1);
    AppendRow(surface, density);
    MathObj field = graph("-3...3", "-3...3");
    AppendRow(
        NewFieldElem(ReadExpr("(x,y)"), ReadExpr("(-y,x)"), ReadExpr("(x=-3...3)*(y=-3...3)"), 5),
        field);
    MathObj tagged = graph("-3...3", "-3...3");
    axes(tagged, "-3...3", "-3...3");
    MathObj tag = NewYElem(ReadExpr("(-1,2)"), ReadExpr("(1,0)"), 5);
    SetOptionValue(ElemOptionsOf(tag)->popups[OPT_STEM], rid_TagStemMenu, 1);
    SetOptionValue(ElemOptionsOf(tag)->popups[OPT_ALIGNMENT], rid_TagAlignmentMenu, 31);
    AppendRow(tag, tagged);
    MathObj text = NewTextComment("A tag", 0, ORDINARY_COMMENT);
    AppendRow(text, tagged);
    Blk(text).indent = static_cast<uint8_t>(Blk(tag).indent + 1);
    AppendRow(NewLineElem(ReadExpr("(x,x^3/9)"), ReadExpr("x=-3...3"), 5), tagged);
    FinishNotebookOpen(view);
    DrawQueued(notebook);
    for (MathObj g : graphs) {
        oPixMap* picture = PixHashGet(g);
        ASSERT_NE(picture, nullptr);
        // Drawn (ink that is not paper), and not as an error.
        int32_t ink = 0;
        int32_t error = 0;
        const oZone b = picture->bounds;
        for (int32_t y = 2; y < b.height() - 2; y += 2) {
            for (int32_t x = 2; x < b.width() - 2; x += 2) {
                const oColor c = picture->colourAt(x, y);
                ink += c.red + c.green + c.blue < 3 * PAPER ? 1 : 0;
                error += test::IsGraphErrorRed(c) ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 20);
        EXPECT_EQ(error, 0);
    }
    test::Screenshot("graph-gallery.png");
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// The graphs among the notebook's rows, in order.
std::vector<MathObj> GraphsOf(const Notebook& notebook) {
    std::vector<MathObj> graphs;
    for (int32_t i = FirstProp(notebook.root); i < SubObjCount(notebook.root); ++i) {
        if (IsGraphObj(GetSubObj(notebook.root, i))) {
            graphs.push_back(GetSubObj(notebook.root, i));
        }
    }
    return graphs;
}

// The one graph of `after` that is not among `before`.
MathObj NewGraphAmong(const std::vector<MathObj>& before, const std::vector<MathObj>& after) {
    for (MathObj g : after) {
        if (std::find(before.begin(), before.end(), g) == before.end()) {
            return g;
        }
    }
    return nullptr;
}

bool RedNear(oPixMap& picture, const std::array<int32_t, 2>& at) {
    return test::ColourNear(picture, at, NEAR, [](const oColor& c) {
        return c.red > PAPER - DARK && c.green < DARK && c.blue < DARK;
    });
}

// Statement rows appended to the notebook, in force for what comes next.
MathObj AppendStatement(Notebook& notebook, const char* text) {
    MathObj row = NewStatementObj(ReadExpr(text));
    AppendRow(row, notebook.root);
    RebuildKnowledge(notebook.root);
    return row;
}

void SelectRelationOf(MathObj row) {
    UnselectAll();
    SelectObj(StatementExpr(row), SEL_WHOLE);
}

// In a new notebook: the new-graph command on a selected y = x^2, again on z = x^3, then a
// graph of y_1 with y_2 (below it) added as a line. Every curve is drawn in the window, the
// line goes into the graph above it, and no step alerts (no bound is declared twice, no
// range over y_1 is refused).
TEST_F(GraphWindows, QuickGraphsAndAnAddedLineAreDrawn) {
    test::AlertLog alerts;
    DoCommand(CMD_FILE_NEW);
    test::Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    std::vector<MathObj> quick;
    for (const char* text : {"y=x^2", "z=x^3"}) {
        const std::vector<MathObj> before = GraphsOf(notebook);
        SelectRelationOf(AppendStatement(notebook, text));
        DoCommand(CMD_NEW_GRAPH_GROUP | 1);
        quick.push_back(NewGraphAmong(before, GraphsOf(notebook)));
        ASSERT_NE(quick.back(), nullptr) << text;
        DrawQueued(notebook);
    }
    MathObj first = AppendStatement(notebook, "y_1=x^2-3");
    MathObj second = AppendStatement(notebook, "y_2=2*x+1");
    const std::vector<MathObj> before = GraphsOf(notebook);
    SelectRelationOf(first);
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    MathObj lines = NewGraphAmong(before, GraphsOf(notebook));
    ASSERT_NE(lines, nullptr);
    SelectRelationOf(second);
    ASSERT_EQ(NewGraph(WHAT_LINE, 0), 1);
    UnselectAll();
    DrawQueued(notebook);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    test::Screenshot("graph-quick-and-two-lines.png");

    const std::array<double (*)(double), 2> curves = {[](double x) { return x * x; },
                                                      [](double x) {
                                                          return x * x * x;
                                                      }};
    for (size_t g = 0; g < quick.size(); ++g) {
        oPixMap* picture = PixHashGet(quick[g]);
        ASSERT_NE(picture, nullptr);
        for (const double x : {-1.0, 0.5, 1.25}) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(DarkNear(*picture, PicturePixel(*view, quick[g], x, curves[g](x))));
        }
    }
    oPixMap* linesPicture = PixHashGet(lines);
    ASSERT_NE(linesPicture, nullptr);
    for (const double x : {-1.5, 0.5, 1.5}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(DarkNear(*linesPicture, PicturePixel(*view, lines, x, x * x - 3)));
        // The second curve takes the next colour of the cycle.
        EXPECT_TRUE(RedNear(*linesPicture, PicturePixel(*view, lines, x, 2 * x + 1)));
    }
}

// Control+G, the new 2-D graph's key, on a selected y = x^2 in a window: a graph of it, with
// its curve drawn.
TEST_F(GraphWindows, ControlGGraphsTheSelectedStatement) {
    test::AlertLog alerts;
    DoCommand(CMD_FILE_NEW);
    test::Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    SelectRelationOf(AppendStatement(notebook, "y=x^2"));
    test::Settle();
    auto* window = dynamic_cast<oWindow*>(view->parent);
    ASSERT_NE(window, nullptr);
    XSetInputFocus(xgGraph.xoDisplay, XtWindow(window->port()->drawArea()), RevertToParent,
                   CurrentTime);
    test::pumpEvents(50);
    test::Shell("xdotool key ctrl+g");
    test::Settle();
    const std::vector<MathObj> graphs = GraphsOf(notebook);
    ASSERT_EQ(graphs.size(), 1U);
    DrawQueued(notebook);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    test::Screenshot("graph-control-g.png");
    oPixMap* picture = PixHashGet(graphs[0]);
    ASSERT_NE(picture, nullptr);
    for (const double x : {-1.0, 0.5, 1.25}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(DarkNear(*picture, PicturePixel(*view, graphs[0], x, x * x)));
    }
}

} // namespace
} // namespace qv
