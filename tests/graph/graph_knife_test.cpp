// The knife: its button arms it once or keeps it armed; in 2-D a dragged band becomes the
// ranges, one step for Undo; in 3-D the blocks dragged over a surface grid become the x, y
// and z ranges, the nearest surface taking the press, and presses on no surface end in an
// alert at the 31st miss in a row.

#include "graph/graph_knife.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "display/disp_metrics.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "graph/graph_controls.h"
#include "graph/graph_draw.h"
#include "graph/graph_draw_fixture.h"
#include "graph/graph_geometry.h"
#include "graph/graph_gestures.h"
#include "graph/plot_coords.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "support/bell_count.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "x11/input.h"
#include "x11/pane.h"

namespace qv {
namespace {

using test::ReadExpr;

// Looking straight down the z axis: the depth of a point is its z.
constexpr std::array<float, 9> KNIFE_TOP_VIEW = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A pane whose mouse is scripted: the positions while the button is down, then the release.
// It draws nothing; XOR lines and inverted polygons are counted.
class ScriptedPane final : public oPane {
public:
    ScriptedPane(std::vector<oPoint> moves, oPoint release)
        : moves(std::move(moves))
        , release(release) {
        bounds = oZone{-2000, -2000, 2000, 2000, 0, 0};
        clip = bounds;
    }
    int32_t trackDrag(const DragCallback& move, const DragEndCallback& end,
                      const DragCallback& /*feedback*/) override {
        for (const oPoint p : moves) {
            move(p);
        }
        return end(release);
    }
    void startInvertLine(int32_t /*lineWidth*/) override { ++invertedLines; }
    void moveTo(int32_t /*x*/, int32_t /*y*/) override {}
    void lineTo(int32_t /*x*/, int32_t /*y*/) override {}
    void endLine() override {}
    void paintPolygon(std::span<const oPoint> /*points*/, const oColor* /*fill*/, TransferMode mode,
                      int32_t /*lineWidth*/, int32_t /*shape*/) override {
        invertedPolygons += mode == TransferMode::TM_INVERT ? 1 : 0;
    }
    void paintZone(const oZone& /*zone*/, const oColor* /*color*/) override {}
    void clipToZone(const oZone* zone) override { clip = zone != nullptr ? *zone : bounds; }
    void invalidate(const oZone* /*zone*/) override { ++invalidations; }

    std::vector<oPoint> moves;
    oPoint release;
    int32_t invertedLines = 0;
    int32_t invertedPolygons = 0;
    int32_t invalidations = 0;
};

class GraphKnife : public test::GraphDrawFixture {
protected:
    GraphKnife()
        : GraphDrawFixture("t") {}
    ~GraphKnife() override { _doubleClick = 0; }
    GraphKnife(const GraphKnife&) = delete;
    GraphKnife& operator=(const GraphKnife&) = delete;
    GraphKnife(GraphKnife&&) = delete;
    GraphKnife& operator=(GraphKnife&&) = delete;

    // The graph laid out at the origin, so that a press finds its box.
    MathObj Add(MathObj graph, int32_t side) {
        GraphFieldsOf(graph)->frame = oZone{1, 1, side, side, 0, 0};
        AppendRow(graph, root());
        for (MathObj o : {graph, root()}) {
            Blk(o).flags |= OBJ_LAID_OUT;
            Blk(o).box = {};
        }
        Blk(graph).box[BOX_RIGHT] = 2 * side;
        Blk(graph).box[BOX_BOTTOM] = 2 * side;
        RebuildKnowledge(root());
        Scales(graph);
        return graph;
    }
    MathObj Add2D() { return Add(NewGraphObj(ReadExpr("0...10"), ReadExpr("0...10")), 300); }
    MathObj Add3D() {
        MathObj graph = NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("-1...1"), ReadExpr("-1...1"));
        GraphFieldsOf(graph)->rotation = KNIFE_TOP_VIEW;
        return Add(graph, 300);
    }
    static MathObj AddSurface(MathObj graph, const char* point) {
        MathObj surface = NewDataObj(ReadExpr(point), ReadExpr("x=-1...1"), ReadExpr("y=-1...1"),
                                     ReadExpr("x"), 3);
        AppendRow(surface, graph);
        return surface;
    }
    static void Scales(MathObj graph) {
        auto& m = _dispMetrics;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = Blk(graph).box[BOX_RIGHT];
        m[M_ABS_BOTTOM] = Blk(graph).box[BOX_BOTTOM];
        SetGraphScales(graph);
    }
    // Computes the graph's points (the surfaces' grids).
    void Compute(MathObj graph) {
        Scales(graph);
        DrawGraphContents(graph);
        Scales(graph);
    }
    static double End(MathObj graph, int32_t axis, int32_t end) {
        return CalcReal(GetSubObj(GetSubObj(graph, GraphSettingsIndex(graph) + axis), end));
    }
    static void ExpectRange(MathObj graph, int32_t axis, double low, double high) {
        SCOPED_TRACE(testing::Message() << "axis " << axis);
        EXPECT_DOUBLE_EQ(End(graph, axis, 0), low);
        EXPECT_DOUBLE_EQ(End(graph, axis, 1), high);
    }
    // The pixel of a 2-D plot value, scales set.
    static oPoint Pixel2D(double x, double y) {
        const oZone& d = _graphGeom.drawnArea;
        return oPoint{d.left + static_cast<int32_t>(x / _graphGeom.axes[0].perPixel + 0.5),
                      d.top + static_cast<int32_t>((10 - y) / _graphGeom.axes[1].perPixel + 0.5)};
    }
    // The centre of the grid cell whose first corner is at (row, column).
    static oPoint CellCentre(MathObj surface, int32_t row, int32_t column) {
        ObjHandle* grid = ElemBuffer(surface);
        const int32_t columns = PlotGridColumns(grid);
        oPoint sum{0, 0};
        for (const auto& [dr, dc] : {std::pair{0, 0}, {1, 1}}) {
            int32_t x = 0;
            int32_t y = 0;
            EXPECT_TRUE(
                PlotPointToPixel(GetGridPoint(grid, (row + dr) * columns + column + dc), x, y, -1));
            sum.x += x;
            sum.y += y;
        }
        return oPoint{sum.x / 2, sum.y / 2};
    }
    static oPoint KnifeButtonCentre() {
        const oZone b = GraphControlButtonRect(0);
        return oPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
};

// A click toggles the knife for one gesture; a double click arms it and keeps it armed.
TEST_F(GraphKnife, TheButtonArmsOnceOrKeepsArmed) {
    MathObj graph = Add2D();
    GraphFields& f = *GraphFieldsOf(graph);
    struct Case {
        uint8_t before;
        bool twice;
        uint8_t after;
    };
    const Case cases[] = {
        {0, false, GRAPH_KNIFE_ARMED},
        {GRAPH_KNIFE_ARMED, false, 0},
        {GRAPH_KNIFE_ARMED | GRAPH_KNIFE_KEPT, false, 0},
        {0, true, GRAPH_KNIFE_ARMED | GRAPH_KNIFE_KEPT},
        {GRAPH_KNIFE_ARMED, true, GRAPH_KNIFE_ARMED | GRAPH_KNIFE_KEPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.before} << (c.twice ? " double" : " single"));
        f.flags = c.before;
        _doubleClick = c.twice ? 1 : 0;
        Scales(graph);
        ScriptedPane pane({}, KnifeButtonCentre());
        EXPECT_TRUE(GraphControlClick(graph, KnifeButtonCentre(), pane));
        EXPECT_EQ(f.flags & (GRAPH_KNIFE_ARMED | GRAPH_KNIFE_KEPT), c.after);
        EXPECT_EQ(pane.invalidations, 1);
    }
}

// The band's corners become the range ends, rounded; a band of a few pixels is a slip.
TEST_F(GraphKnife, ABandBecomesTheRanges) {
    struct Case {
        std::array<double, 4> band; // x0, y0, x1, y1 in plot units
        bool cut;
        std::array<double, 4> ranges; // x low, x high, y low, y high
    };
    const Case cases[] = {
        {{2, 8, 6, 4}, true, {2, 6, 4, 8}},
        {{7, 1, 3, 9}, true, {3, 7, 1, 9}},
        {{5, 5, 5.05, 5.05}, false, {0, 10, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band[0]);
        MathObj graph = Add2D();
        ASSERT_GT(_graphGeom.drawnArea.width(), 100);
        const oPoint a = Pixel2D(c.band[0], c.band[1]);
        const oPoint b = Pixel2D(c.band[2], c.band[3]);
        const oZone band{
            std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), 0, 0};
        EXPECT_EQ(KnifeZoom2D(graph, band), c.cut);
        ExpectRange(graph, 0, c.ranges[0], c.ranges[1]);
        ExpectRange(graph, 1, c.ranges[2], c.ranges[3]);
    }
}

// An armed press drags a band: the ranges follow it, the knife is put away unless kept, and
// Undo brings the old ranges back.
TEST_F(GraphKnife, AnArmedPressCutsOnceForUndo) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "once");
        MathObj graph = Add2D();
        GraphFields& f = *GraphFieldsOf(graph);
        f.flags |= GRAPH_KNIFE_ARMED | (kept ? GRAPH_KNIFE_KEPT : 0);
        const oPoint from = Pixel2D(2, 8);
        const oPoint to = Pixel2D(6, 4);
        ScriptedPane pane({Pixel2D(3, 7), Pixel2D(5, 5), to}, to);
        notebook->changed = false;
        EXPECT_TRUE(GraphControlClick(graph, from, pane));
        ExpectRange(graph, 0, 2, 6);
        ExpectRange(graph, 1, 4, 8);
        EXPECT_TRUE(notebook->changed);
        // Each band drawn once and taken away once.
        EXPECT_EQ(pane.invertedLines % 2, 0);
        EXPECT_GE(pane.invertedLines, 6);
        EXPECT_EQ((f.flags & GRAPH_KNIFE_ARMED) != 0, kept);
        DoUndo();
        MathObj restored = GetSubObj(root(), SubObjCount(root()) - 1);
        ExpectRange(restored, 0, 0, 10);
        ExpectRange(restored, 1, 0, 10);
    }
}

// Two planes crossing along x = 0, seen from above: where x < 0 the plane z = x is nearer and
// takes the press, where x > 0 the plane z = -x.
TEST_F(GraphKnife, TheNearestSurfaceTakesThePress) {
    MathObj graph = Add3D();
    MathObj rising = AddSurface(graph, "(x,y,x)");
    MathObj falling = AddSurface(graph, "(x,y,-x)");
    Compute(graph);
    struct Case {
        int32_t row;
        int32_t column;
        MathObj nearer;
    };
    const Case cases[] = {{1, 1, rising}, {2, 6, rising}, {5, 2, falling}, {6, 6, falling}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        KnifeBlock hit;
        ASSERT_TRUE(FindKnifeBlock(graph, CellCentre(c.nearer, c.row, c.column), hit));
        EXPECT_EQ(hit.grid, ElemBuffer(c.nearer));
        EXPECT_EQ(hit.row, c.row);
        EXPECT_EQ(hit.column, c.column);
        EXPECT_EQ(hit.k, 1);
    }
    KnifeBlock none;
    EXPECT_FALSE(FindKnifeBlock(graph, oPoint{-500, -500}, none));
}

// The blocks from the first to the last dragged over give the ranges of their points; a
// single block changes nothing.
TEST_F(GraphKnife, DraggedBlocksBecomeTheSolidRanges) {
    struct Case {
        const char* point;
        int32_t lastRow;
        int32_t lastColumn;
        bool cut;
        std::array<double, 6> ranges;
    };
    const Case cases[] = {
        {"(x,y,x)", 3, 3, true, {-1, 0, -1, 0, -1, 0}},
        {"(x,y,x)", 7, 1, true, {-1, 1, -1, -0.5, -1, 1}},
        // A flat surface: its collapsed z is widened to take in 0.
        {"(x,y,0.5)", 3, 3, true, {-1, 0, -1, 0, 0, 0.5}},
        // A surface through 0: the collapsed z widens to -1 : 1.
        {"(x,y,0)", 3, 3, true, {-1, 0, -1, 0, -1, 1}},
        {"(x,y,x)", 0, 0, false, {-1, 1, -1, 1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point << " to " << c.lastRow << ", " << c.lastColumn);
        MathObj graph = Add3D();
        MathObj surface = AddSurface(graph, c.point);
        Compute(graph);
        ObjHandle* grid = ElemBuffer(surface);
        const KnifeBlock first{grid, 0, 0, 1};
        const KnifeBlock last{grid, c.lastRow, c.lastColumn, 1};
        EXPECT_EQ(KnifeCut3D(graph, first, last), c.cut);
        for (int32_t axis = 0; axis < 3; ++axis) {
            const auto a = static_cast<size_t>(axis);
            ExpectRange(graph, axis, c.ranges[2 * a], c.ranges[2 * a + 1]);
        }
    }
}

// An armed 3-D press on the surface selects blocks as the drag goes and cuts at the release.
TEST_F(GraphKnife, ASolidPressCutsToTheDraggedBlocks) {
    MathObj graph = Add3D();
    MathObj surface = AddSurface(graph, "(x,y,x)");
    Compute(graph);
    GraphFieldsOf(graph)->flags |= GRAPH_KNIFE_ARMED;
    const oPoint from = CellCentre(surface, 2, 2);
    const oPoint to = CellCentre(surface, 5, 5);
    ScriptedPane pane({CellCentre(surface, 3, 3), CellCentre(surface, 4, 4), to}, to);
    EXPECT_TRUE(GraphControlClick(graph, from, pane));
    for (const int32_t axis : {0, 1, 2}) {
        ExpectRange(graph, axis, -0.5, 0.5);
    }
    EXPECT_EQ(GraphFieldsOf(graph)->flags & GRAPH_KNIFE_ARMED, 0);
    // Blocks shown and taken away again: an even number of inversions.
    EXPECT_GT(pane.invertedPolygons, 0);
    EXPECT_EQ(pane.invertedPolygons % 2, 0);
}

// Presses on no surface only beep, and the 31st in a row says why; a hit starts the count
// again.
TEST_F(GraphKnife, MissedSolidPressesEndInAnAlert) {
    MathObj graph = Add3D();
    MathObj surface = AddSurface(graph, "(x,y,x)");
    Compute(graph);
    test::BellCount bell;
    const oPoint off{-500, -500};
    for (int32_t press = 1; press <= 51; ++press) {
        if (press == 20) {
            // A hit on a single block: nothing is cut, and the misses count from 0 again.
            const oPoint on = CellCentre(surface, 4, 4);
            ScriptedPane hit({}, on);
            Knife3DClick(graph, on, hit);
            ExpectRange(graph, 0, -1, 1);
            continue;
        }
        ScriptedPane missed({}, off);
        Knife3DClick(graph, off, missed);
        // 19 misses, the hit, then 31 misses again.
        EXPECT_EQ(alerts.entries().size(), press < 51 ? 0U : 1U) << press;
    }
    ASSERT_FALSE(alerts.entries().empty());
    EXPECT_EQ(alerts.entries().back().text, test::CodeText(NoSurfaceForKnifeError));
    // Misses 8 and 16 of the first run, 8, 16 and 24 of the second.
    EXPECT_EQ(bell.rings, 5);
}

} // namespace
} // namespace qv
