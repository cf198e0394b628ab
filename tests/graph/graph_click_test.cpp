/*
 * Checks the hit testing of a graph: for a point, GraphClickPart must give the part hit, the help
 * text and the zone around the point that shares that answer. No window is opened; the fixture
 * writes the global display metrics by hand, and the tests build small graphs, set their frame and
 * flags directly and compare the answers with zones worked out from those numbers. The metrics
 * must be in place before a point is looked up, and they are put back after each test because
 * other code shares them.
 */
#include "graph/graph_click.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "graph/graph_controls.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "support/expr_text.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadExpr;

// A 352 x 160 frame at scale 16 (size step 1: buttons 14 wide, 27 apart, 23 high, the
// column 109 high), the row's box 368 x 240 at the origin.
class GraphClickTest : public ::testing::Test {
protected:
    // The initializer copies the metrics before the body overwrites them, so the destructor can
    // restore the earlier values even when an assertion has ended a test early.
    GraphClickTest()
        : saved(_dispMetrics) {
        auto& m = _dispMetrics;
        m[M_SCALE] = 16;
        m[M_QUARTER_SCALE] = 4;
        m[M_UNIT] = 16;
        m[M_CELL] = 16;
        m[M_HALF_CELL] = 8;
        m[M_SIZE_STEP] = 1;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        // The row's box is larger than the frame, which leaves a strip 368 - 352 = 16 wide at the
        // right and 240 - 160 = 80 high below for points that miss the frame.
        m[M_ABS_RIGHT] = 368;
        m[M_ABS_BOTTOM] = 240;
    }
    ~GraphClickTest() override { _dispMetrics = saved; }
    GraphClickTest(const GraphClickTest&) = delete;
    GraphClickTest& operator=(const GraphClickTest&) = delete;
    GraphClickTest(GraphClickTest&&) = delete;
    GraphClickTest& operator=(GraphClickTest&&) = delete;

    static ObjPtr graph(bool solid, uint8_t flags) {
        ObjPtr g(solid ? NewGraph3DObj(ReadExpr("0...1"), ReadExpr("0...1"), ReadExpr("0...1"))
                       : NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1")));
        GraphFields& f = *GraphFieldsOf(g.get());
        f.frame = oZone{0, 0, 352, 160, 0, 0};
        // Replaces the flags instead of adding to them, so a test gets exactly the bits it names.
        f.flags = flags;
        return g;
    }

    struct Answer {
        int32_t part = -1;
        int32_t help = 0;
        oZone zone{};
    };
    static Answer at(MathObj g, oPoint point) {
        Answer a;
        // The general help text is filled in before the call, so cases that expect 0 show that the
        // call clears it outside the frame. The part starts at -1, so an untouched part can't pass
        // for 0.
        a.help = rid_GraphHelpString;
        GraphClickPart(g, point, a.part, a.help, a.zone);
        return a;
    }

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

TEST_F(GraphClickTest, FrameCellsControlsAndPlotArea) {
    const ObjPtr g = graph(false, 0);
    struct Case {
        const char* what;
        oPoint point;
        int32_t part;
        int32_t help;
        oZone zone;
    };
    // Right and bottom edges are exclusive. Button tops are 1 + 27k, so the details button (k = 3)
    // spans 82 to 82 + 23 = 105. The point {351, 50} lies just past the zoom button's right edge
    // of 351 and falls to the control column, which starts at 333, 3 left of the 336 where the
    // plot ends.
    const std::array cases = {
        Case{"plot", {100, 80}, GRAPH_PART_PLOT, rid_GraphHelpString, {16, 0, 336, 160, 0, 0}},
        Case{"resize box", {350, 150}, 0, rid_GraphSizeBoxHelpString, {336, 144, 352, 160, 0, 0}},
        Case{"knife button", {340, 5}, 0, rid_GraphKnifeBoxHelpString, {337, 1, 351, 24, 0, 0}},
        Case{"zoom button", {340, 30}, 0, rid_GraphRocketBoxHelpString, {337, 28, 351, 51, 0, 0}},
        Case{"details button",
             {340, 90},
             0,
             rid_GraphDetailsBoxHelpString,
             {337, 82, 351, 105, 0, 0}},
        Case{"control column", {351, 50}, 0, rid_GraphHelpString, {333, 0, 352, 109, 0, 0}},
        Case{"under the column",
             {340, 120},
             GRAPH_PART_PLOT,
             rid_GraphHelpString,
             {336, 109, 352, 144, 0, 0}},
        Case{"properties icon", {5, 5}, 0, rid_PropIconHelpString, {0, 0, 16, 16, 0, 0}},
        Case{"left column", {5, 150}, GRAPH_PART_PLOT, rid_GraphHelpString, {0, 16, 16, 160, 0, 0}},
        Case{"right of the frame", {360, 50}, 0, 0, {352, 0, 368, 160, 0, 0}},
        Case{"under the frame", {100, 170}, 0, 0, {0, 160, 368, 240, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = at(g.get(), c.point);
        EXPECT_EQ(a.part, c.part);
        EXPECT_EQ(a.help, c.help);
        EXPECT_EQ(a.zone, c.zone);
    }
}

TEST_F(GraphClickTest, AnArmedKnifeChangesThePlotPart) {
    const ObjPtr armed = graph(false, GRAPH_KNIFE_ARMED);
    const ObjPtr kept = graph(false, GRAPH_KNIFE_ARMED | GRAPH_KNIFE_KEPT);
    // These are the three places that answer GRAPH_PART_PLOT when no knife is armed: the plot, the
    // left column and the area under the controls.
    for (const oPoint p : {oPoint{100, 80}, oPoint{5, 150}, oPoint{340, 120}}) {
        EXPECT_EQ(at(armed.get(), p).part, GRAPH_PART_KNIFE);
        EXPECT_EQ(at(armed.get(), p).help, rid_GraphKnifeHelpString);
        EXPECT_EQ(at(kept.get(), p).part, GRAPH_PART_KNIFE_KEPT);
    }
    // The controls keep their own parts.
    EXPECT_EQ(at(armed.get(), oPoint{340, 5}).part, 0);
}

TEST_F(GraphClickTest, SolidGraphsHaveTheOrientationBox) {
    const ObjPtr g = graph(true, 0);
    const Answer corner = at(g.get(), oPoint{5, 150});
    EXPECT_EQ(corner.part, 0);
    EXPECT_EQ(corner.help, rid_GraphOrientationBoxHelpStB0);
    // The box is one cell of 16 in the bottom-left corner, from 160 - 16 = 144, so the left column
    // below ends at 144 here and not at 160 as in a flat graph.
    EXPECT_EQ(corner.zone, (oZone{0, 144, 16, 160, 0, 0}));
    const Answer column = at(g.get(), oPoint{5, 100});
    EXPECT_EQ(column.part, GRAPH_PART_PLOT);
    EXPECT_EQ(column.zone, (oZone{0, 16, 16, 144, 0, 0}));
}

// With details shown, the range lines and the element rows under the frame have their own
// help texts.
TEST_F(GraphClickTest, DetailsUnderTheFrame) {
    const ObjPtr g = graph(false, GRAPH_DETAILS_SHOWN);
    MathObj curve = NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 5);
    AppendRow(curve, g.get());
    // No layout runs here, so the element row's top is set by hand; it is the border at 200
    // between the range lines and the element rows.
    Blk(curve).box[BOX_TOP] = 200;
    const Answer ranges = at(g.get(), oPoint{100, 180});
    EXPECT_EQ(ranges.help, rid_GraphDetailsHeaderHelpStr3E);
    EXPECT_EQ(ranges.zone, (oZone{0, 160, 368, 200, 0, 0}));
    const Answer rows = at(g.get(), oPoint{100, 210});
    EXPECT_EQ(rows.help, rid_GraphDetailsPropsHelpString);
    EXPECT_EQ(rows.zone, (oZone{0, 200, 368, 240, 0, 0}));
    EXPECT_EQ(rows.part, 0);
}

// Too short a frame has no controls: the right column is plot area up to the resize box.
TEST_F(GraphClickTest, ShortFramesHideTheControls) {
    const ObjPtr g = graph(false, 0);
    // A height of 100 is less than the 109 of the control column. The zone then ends at 100 - 16 =
    // 84, the top of the resize box.
    GraphFieldsOf(g.get())->frame = oZone{0, 0, 352, 100, 0, 0};
    const Answer a = at(g.get(), oPoint{340, 5});
    EXPECT_EQ(a.part, GRAPH_PART_PLOT);
    EXPECT_EQ(a.zone, (oZone{336, 0, 352, 84, 0, 0}));
}

} // namespace
} // namespace qv
