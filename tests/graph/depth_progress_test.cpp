// The progress bar of a solid graph being computed: drawn in the graph's frame in every view
// of its notebook while the items are collected and sorted; never for a quick graph, nor for
// an export.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_view.h"
#include "graph/depth_sort.h"
#include "graph/graph_draw_fixture.h"
#include "graph/graph_geometry.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"

namespace qv {
namespace {

using test::ReadExpr;

// A view that keeps the areas painted into it and draws nothing.
class PaintedView final : public NotebookView {
public:
    PaintedView() {
        resolution = 21;
        scale = 1;
        bounds = oZone{0, 0, 2000, 2000, 0, 0};
        clip = bounds;
    }
    void paintZone(const oZone& zone, const oColor* color) override {
        painted.emplace_back(zone, color != nullptr ? *color : foreColor);
    }
    std::vector<std::pair<oZone, oColor>> painted;
};

class ProgressBarTest : public test::GraphDrawFixture {
protected:
    ProgressBarTest()
        : GraphDrawFixture("t") {}
    ~ProgressBarTest() override { notebook->viewCount = 0; }
    ProgressBarTest(const ProgressBarTest&) = delete;
    ProgressBarTest& operator=(const ProgressBarTest&) = delete;
    ProgressBarTest(ProgressBarTest&&) = delete;
    ProgressBarTest& operator=(ProgressBarTest&&) = delete;

    // A saddle in a laid-out graph at the origin.
    MathObj AddGraph() {
        MathObj graph = NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("-1...1"), ReadExpr("-1...1"));
        GraphFieldsOf(graph)->frame = oZone{1, 1, 300, 200, 0, 0};
        AppendRow(NewDataObj(ReadExpr("(x,y,x^2-y^2)"), ReadExpr("x=-1...1"), ReadExpr("y=-1...1"),
                             ReadExpr("x"), 4),
                  graph);
        AppendRow(graph, root());
        // The first rebuild declares the graph's bounds and so lays the notebook out afresh:
        // the layout is set after it.
        RebuildKnowledge(root());
        for (MathObj o : {graph, root()}) {
            Blk(o).flags |= OBJ_LAID_OUT;
            Blk(o).box = {};
        }
        Blk(graph).box[BOX_RIGHT] = 600;
        Blk(graph).box[BOX_BOTTOM] = 400;
        return graph;
    }
    // Draws the graph into the recording port as the idle drawing (or an export) does.
    void Draw(MathObj graph, DepthProgress progress) {
        SetCurPort(&port);
        auto& m = _dispMetrics;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 600;
        m[M_ABS_BOTTOM] = 400;
        SetGraphScales(graph);
        frame = _graphGeom.frame;
        DrawGraph3D(graph, port, progress);
    }

    std::array<PaintedView, 2> views;
    oZone frame{};
};

// Every view of the notebook shows the bar, a strip across the lower quarter of the frame;
// a quick graph and an export show none.
TEST_F(ProgressBarTest, ShownInEveryViewButNotForQuickGraphsOrExport) {
    struct Case {
        const char* what;
        bool quick;
        DepthProgress progress;
        bool shown;
    };
    const Case cases[] = {
        {"computed for the views", false, DepthProgress::SHOWN, true},
        {"quick", true, DepthProgress::SHOWN, false},
        {"export", false, DepthProgress::NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (PaintedView& v : views) {
            v.painted.clear();
        }
        notebook->views = {&views[0], &views[1]};
        notebook->viewCount = 2;
        MathObj graph = AddGraph();
        if (c.quick) {
            GraphFieldsOf(graph)->flags |= GRAPH_QUICK;
        }
        Draw(graph, c.progress);
        notebook->viewCount = 0;
        for (const PaintedView& v : views) {
            if (!c.shown) {
                EXPECT_TRUE(v.painted.empty());
                continue;
            }
            // At the start both phases are painted empty (done part first, then what is
            // left); then the collection and the sort advance.
            ASSERT_GT(v.painted.size(), 4U);
            const oColor done = v.painted[0].second;
            EXPECT_FALSE(done == v.painted[1].second);
            const int32_t top = (3 * frame.bottom + frame.top) / 4;
            int32_t advanced = 0;
            for (const auto& [z, colour] : v.painted) {
                EXPECT_EQ(z.top, top);
                EXPECT_GT(z.bottom, z.top);
                EXPECT_GE(z.left, frame.left + frame.width() / 8 - 1);
                EXPECT_LE(z.right, frame.right - frame.width() / 8 + 1);
                advanced += colour == done && z.right > z.left ? 1 : 0;
            }
            EXPECT_GT(advanced, 0);
        }
        // The plot itself went to the port it was drawn for.
        EXPECT_FALSE(port.lines().empty());
        port.clear();
    }
}

} // namespace
} // namespace qv
