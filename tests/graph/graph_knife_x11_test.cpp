// The knife in a real notebook window: its button pressed with xdotool arms it, a rectangle
// dragged over the plot becomes the graph's ranges and the plot is drawn again; and the note
// a view shows while an animation frame is computed, with its calculator picture.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "framework/pixel_format.h"
#include "graph/animation.h"
#include "graph/graph_controls.h"
#include "graph/graph_geometry.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "support/app_display.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/pointer_actions.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

using test::At;
using test::OnScreen;
using test::PressAndMove;
using test::RangeEnd;
using test::ReadExpr;
using test::Settle;
using test::WhileHandling;

class GraphKnifeWindows : public test::WindowFixture {
protected:
    void SetUp() override {
        test::WindowFixture::SetUp();
        view = test::NewNotebookDeclaring({"x"});
        ASSERT_NE(view, nullptr);
    }
    // y = x over 0 : 10 in a graph of 0 : 10 by 0 : 10, drawn from the idle queue.
    MathObj AddLine() {
        Notebook& notebook = *view->notebook;
        MathObj graph = NewGraphObj(ReadExpr("0...10"), ReadExpr("0...10"));
        GraphFieldsOf(graph)->frame = oZone{1, 1, 352, 300, 0, 0};
        AppendRow(NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...10"), 5), graph);
        AppendRow(graph, notebook.root);
        FinishNotebookOpen(view);
        DrawQueued();
        return graph;
    }
    void DrawQueued() { test::DrawQueued(*view->notebook); }
    // The graph's geometry and scales in the view.
    void Scales(MathObj graph) {
        SetCurPort(view);
        GetObjBox(graph);
        SetGraphScales(graph);
    }
    // The view's pixel of a plot value, scales set.
    static oPoint Pixel(double x, double y) {
        const oZone& d = _graphGeom.drawnArea;
        return oPoint{d.left + static_cast<int32_t>(x / _graphGeom.axes[0].perPixel + 0.5),
                      d.top + static_cast<int32_t>((10 - y) / _graphGeom.axes[1].perPixel + 0.5)};
    }

    FileView* view = nullptr;
};

// The knife button is pressed, then a band from (2, 8) to (6, 4) is dragged: the ranges
// become 2 : 6 and 4 : 8, the knife is put away and the plot is drawn again.
TEST_F(GraphKnifeWindows, ADraggedBandZoomsTheRanges) {
    MathObj graph = AddLine();
    Scales(graph);
    const oZone knife = GraphControlButtonRect(0);
    ASSERT_LT(knife.left, knife.right);
    const oPoint button{(knife.left + knife.right) / 2, (knife.top + knife.bottom) / 2};
    // A quick click, released before the press is tracked.
    WhileHandling("mousemove " + At(OnScreen(view, button)) + " click 1");
    EXPECT_NE(GraphFieldsOf(graph)->flags & GRAPH_KNIFE_ARMED, 0);
    test::Screenshot("graph-knife-armed.png");

    Scales(graph);
    const oPoint from = OnScreen(view, Pixel(2, 8));
    const oPoint to = OnScreen(view, Pixel(6, 4));
    WhileHandling(PressAndMove(from, to, 5) + " mouseup 1");
    DrawQueued();
    EXPECT_NEAR(RangeEnd(graph, 0, 0), 2, 0.11);
    EXPECT_NEAR(RangeEnd(graph, 0, 1), 6, 0.11);
    EXPECT_NEAR(RangeEnd(graph, 1, 0), 4, 0.11);
    EXPECT_NEAR(RangeEnd(graph, 1, 1), 8, 0.11);
    EXPECT_EQ(GraphFieldsOf(graph)->flags & GRAPH_KNIFE_ARMED, 0);
    EXPECT_TRUE(view->notebook->changed);
    EXPECT_NE(PixHashGet(graph), nullptr);
    test::Screenshot("graph-knife-cut.png");
}

// The computing note: the calculator picture at the frame's bottom left, drawn (dark pixels
// among light ones, no empty or filled box), with the two lines right of it.
TEST_F(GraphKnifeWindows, TheComputingNoteShowsTheCalculator) {
    MathObj graph = AddLine();
    Scales(graph);
    const oZone frame = _graphGeom.frame;
    std::unique_ptr<oPixMap> picture = xNewPixMap(frame, view->resolution, OCC_DISPLAY | OCC_COLOR);
    ASSERT_NE(picture, nullptr);
    picture->setColors(&view->foreColor, &view->backColor);
    SetCurPort(picture.get());
    picture->eraseZone(frame);
    DrawComputingNote(graph);
    const int32_t q = _dispMetrics[M_QUARTER_SCALE];
    const int32_t side = 16 * std::max(_dispMetrics[M_UNIT], 1);
    int32_t dark = 0;
    for (int32_t y = frame.bottom - q - side; y < frame.bottom - q; ++y) {
        for (int32_t x = frame.left + q; x < frame.left + q + side; ++x) {
            const oColor c = picture->colourAt(x - frame.left, y - frame.top);
            dark += c.red + c.green + c.blue < 3 * 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, side);
    EXPECT_LT(dark, side * side * 3 / 4);
    // Text right of the calculator.
    int32_t text = 0;
    for (int32_t y = frame.bottom - q - side; y < frame.bottom - q; ++y) {
        for (int32_t x = frame.left + 2 * q + side; x < frame.left + 2 * q + 4 * side; ++x) {
            const oColor c = picture->colourAt(x - frame.left, y - frame.top);
            text += c.red + c.green + c.blue < 3 * 128 ? 1 : 0;
        }
    }
    EXPECT_GT(text, 10);
    // Shown in the view for a look.
    SetCurPort(view);
    GetObjBox(graph);
    SetGraphGeometry(graph);
    DrawComputingNote(graph);
    test::pumpEvents(100);
    test::Screenshot("graph-computing-note.png");
}

} // namespace
} // namespace qv
