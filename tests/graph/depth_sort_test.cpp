// Solid graphs drawn by depth: the sort far to near, the item list that doubles when it
// fills, surfaces cut into cells and drawn on the recording port, and crossing surfaces
// whose nearer cells are drawn last.

#include "graph/depth_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/notebook_fonts.h"
#include "gen/rids.h"
#include "graph/graph_draw.h"
#include "graph/graph_draw_fixture.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"
#include "support/recording_port.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::RecordingPort;

// Looking straight down the z axis: the depth of a point is its z.
constexpr std::array<float, 9> TOP_VIEW = {1, 0, 0, 0, 1, 0, 0, 0, 1};

size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

class DepthSortTest : public test::GraphDrawFixture {
protected:
    DepthSortTest()
        : GraphDrawFixture("t") {}

    MathObj AddGraph() {
        MathObj graph = NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("-1...1"), ReadExpr("-1...1"));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 208, 208, 0, 0};
        AppendRow(graph, root());
        return graph;
    }
    static MathObj Add(MathObj graph, MathObj elem) {
        AppendRow(elem, graph);
        return elem;
    }
    static MathObj AddSurface(MathObj graph, const char* point, int32_t exponent) {
        return Add(graph, NewDataObj(ReadExpr(point), ReadExpr("x=-1...1"), ReadExpr("y=-1...1"),
                                     ReadExpr("x"), exponent));
    }
    void Prepare(MathObj graph) {
        RebuildKnowledge(root());
        auto& m = _dispMetrics;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 600;
        m[M_ABS_BOTTOM] = 600;
        SetGraphScales(graph);
        port.clear();
    }
    const std::vector<std::string>& Plot(MathObj graph) {
        Prepare(graph);
        DrawGraphContents(graph);
        return port.lines();
    }
    // The graph's items, collected with the graph as the current theory and sorted.
    static std::vector<DepthItem> SortedItems(MathObj graph, int64_t capacity, int32_t* doublings) {
        SetTheoryImmature(graph);
        std::vector<DepthItem> items = CollectAllDepthItems(graph, capacity, doublings);
        ClearCurrentTheory();
        (void)SortDepthItems(items);
        return items;
    }
};

// --- The sort -------------------------------------------------------------------------------

// Far first for every shape of input, each item kept once; runs of equal keys split in
// halves, so even a million equal keys recurse about twenty levels deep, within the stack
// guard.
TEST(DepthSortOrder, SortsFarFirstAndStaysShallow) {
    struct Case {
        const char* what;
        int32_t count;
        int32_t (*key)(int32_t i, std::mt19937& random);
    };
    const Case cases[] = {
        {"random", 100000,
         [](int32_t, std::mt19937& r) {
             return static_cast<int32_t>(r() % 20001) - 10000;
         }},
        {"all equal", 1000000,
         [](int32_t, std::mt19937&) {
             return 7;
         }},
        {"ascending", 100000,
         [](int32_t i, std::mt19937&) {
             return i;
         }},
        {"descending", 100000,
         [](int32_t i, std::mt19937&) {
             return -i;
         }},
        {"two keys", 100000,
         [](int32_t i, std::mt19937&) {
             return i % 2;
         }},
        {"two items", 2,
         [](int32_t i, std::mt19937&) {
             return i;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(5);
        std::vector<DepthItem> items(static_cast<size_t>(c.count));
        for (int32_t i = 0; i < c.count; ++i) {
            items[static_cast<size_t>(i)] = DepthItem{nullptr, i, c.key(i, random)};
        }
        int32_t deepest = 0;
        ASSERT_NO_THROW(deepest = SortDepthItems(items));
        EXPECT_TRUE(
            std::is_sorted(items.begin(), items.end(),
                           [](const DepthItem& a, const DepthItem& b) { return a.key > b.key; }));
        std::vector<bool> seen(static_cast<size_t>(c.count), false);
        for (const DepthItem& item : items) {
            seen[static_cast<size_t>(item.part)] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), c.count);
        EXPECT_LE(deepest, 21);
    }
}

// --- Surfaces -----------------------------------------------------------------------------

// An e = 3 surface: 9 x 9 nodes, each evaluated once, and 64 quadrilaterals; no stand-in
// text is shown any more.
TEST_F(DepthSortTest, AnExponent3SurfaceDrawsSixtyFourCells) {
    MathObj graph = AddGraph();
    AddSurface(graph, "(x,y,x*y)", 3);
    const uint64_t before = PlotPointEvaluations();
    const std::vector<std::string>& lines = Plot(graph);
    EXPECT_EQ(Count(lines, "paintPolygon"), 64U);
    EXPECT_EQ(PlotPointEvaluations() - before, 81U);
    const std::string standby = xGetResString(rid_StandbyString);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(standby) != std::string::npos; }),
        0);
    // Drawn again from the cached nodes: nothing evaluated.
    const uint64_t again = PlotPointEvaluations();
    EXPECT_EQ(Count(Plot(graph), "paintPolygon"), 64U);
    EXPECT_EQ(PlotPointEvaluations(), again);
}

// A drawing turns each node of a surface once, not once for each cell and corner that
// touches it, and the cells drawn from the turned nodes are those drawn by turning every
// corner on its own: the same corners, shades and mesh, and the same cells left out where
// a node has no value (0.01/x is far outside the box on the column x = 0).
TEST_F(DepthSortTest, EachNodeIsTurnedOncePerDrawingAndTheCellsStayTheSame) {
    MathObj graph = AddGraph();
    MathObj surface = AddSurface(graph, "(x,y,x*y+0.01/x)", 3);
    constexpr int32_t ILLUMINATED = 4;
    constexpr int32_t MESH_ON = 2;
    ElemOptionsOf(surface)->popups[OPT_OPTICAL].value = ILLUMINATED;
    ElemOptionsOf(surface)->popups[OPT_MESH].value = MESH_ON;
    const auto polygons = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                     [](const std::string& l) { return l.rfind("paintPolygon", 0) == 0; });
        return out;
    };
    std::vector<std::string> drawn;
    for (int32_t drawing = 0; drawing < 2; ++drawing) {
        SCOPED_TRACE(drawing);
        const uint64_t before = PlotPointsTurned();
        drawn = polygons(Plot(graph));
        EXPECT_EQ(PlotPointsTurned() - before, 81U);
    }
    EXPECT_EQ(drawn.size(), 64U - 16U);
    // The sorted cells drawn one by one outside a drawing turn each corner themselves.
    Prepare(graph);
    const std::vector<DepthItem> items = SortedItems(graph, CountDepthItems(graph), nullptr);
    port.clear();
    const uint64_t before = PlotPointsTurned();
    for (const DepthItem& item : items) {
        DrawDepthItem(item);
    }
    EXPECT_GT(PlotPointsTurned() - before, 81U);
    EXPECT_EQ(polygons(port.lines()), drawn);
}

// Two planes crossing along x = 0, seen from above: where x < 0 the plane z = x is nearer,
// where x > 0 the plane z = -x. At every cell the nearer plane's cell comes later in the
// drawing order than the farther plane's cell at the same place.
TEST_F(DepthSortTest, CrossingSurfacesDrawTheNearerCellLast) {
    MathObj graph = AddGraph();
    GraphFieldsOf(graph)->rotation = TOP_VIEW;
    MathObj rising = AddSurface(graph, "(x,y,x)", 3);
    MathObj falling = AddSurface(graph, "(x,y,-x)", 3);
    Prepare(graph);
    const std::vector<DepthItem> items = SortedItems(graph, 1000, nullptr);
    ASSERT_EQ(items.size(), 128U);
    std::map<std::pair<MathObj, int32_t>, size_t> position;
    for (size_t k = 0; k < items.size(); ++k) {
        position[{items[k].elem, items[k].part}] = k;
    }
    int32_t checked = 0;
    for (int32_t i = 0; i < 8; ++i) {
        // Row i of the grid runs over x from -1 + i/4 to -1 + (i + 1)/4.
        MathObj nearer = i < 4 ? rising : falling;
        MathObj farther = i < 4 ? falling : rising;
        for (int32_t j = 0; j < 8; ++j) {
            const int32_t part = i << 16 | j;
            SCOPED_TRACE(testing::Message() << "cell " << i << ", " << j);
            EXPECT_GT(position.at({nearer, part}), position.at({farther, part}));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 64);
    // The drawing follows the same order: 128 cells, the two planes interleaved.
    EXPECT_EQ(Count(Plot(graph), "paintPolygon"), 128U);
    int32_t switches = 0;
    for (size_t k = 1; k < items.size(); ++k) {
        switches += items[k].elem != items[k - 1].elem ? 1 : 0;
    }
    EXPECT_GE(switches, 8);
}

// A list that starts too small is doubled and filled again until every item fits: the
// result is the same as with room enough.
TEST_F(DepthSortTest, AnOverflowingItemListIsCompleteAfterDoubling) {
    MathObj graph = AddGraph();
    AddSurface(graph, "(x,y,x^2-y^2)", 3);
    Add(graph, NewLineElem(ReadExpr("(t,0,t)"), ReadExpr("t=-1...1"), 5));
    Add(graph, NewXElem(ReadExpr("(t,-1,-1)"), ReadExpr("t=-1...1"), ReadExpr("x"), 5));
    Prepare(graph);
    int32_t ample = 0;
    const std::vector<DepthItem> whole = SortedItems(graph, 100000, &ample);
    EXPECT_EQ(ample, 0);
    int32_t doublings = 0;
    const std::vector<DepthItem> grown = SortedItems(graph, 1, &doublings);
    EXPECT_GT(doublings, 5);
    ASSERT_EQ(grown.size(), whole.size());
    auto asTuples = [](const std::vector<DepthItem>& items) {
        std::vector<std::tuple<MathObj, int32_t, int32_t>> out;
        for (const DepthItem& item : items) {
            out.emplace_back(item.elem, item.part, item.key);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(asTuples(grown), asTuples(whole));
    // Surface cells, curve segments, axis segments, ticks and the axis name are all there.
    EXPECT_GE(whole.size(), 64U + 2U);
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(),
                            [](const DepthItem& d) { return d.part == DEPTH_AXIS_NAME; }));
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const DepthItem& d) {
        return (d.part & DEPTH_AXIS_TICK) != 0 && d.part != DEPTH_AXIS_NAME;
    }));
}

// Curves and axes in a solid graph are drawn segment by segment, each segment one short
// line of its own.
TEST_F(DepthSortTest, CurvesAreDrawnSegmentBySegment) {
    MathObj graph = AddGraph();
    MathObj curve = Add(graph, NewLineElem(ReadExpr("(t,t^2,t)"), ReadExpr("t=-1...1"), 5));
    const std::vector<std::string>& lines = Plot(graph);
    const int32_t samples = CurveSampleCount(ElemBuffer(curve));
    ASSERT_GT(samples, 2);
    EXPECT_EQ(Count(lines, "moveTo"), static_cast<size_t>(samples - 1));
    EXPECT_EQ(Count(lines, "lineTo"), static_cast<size_t>(samples - 1));
}

} // namespace
} // namespace qv
