// The range arithmetic of the graph's own controls: zooming out and in, shifting by a pan,
// and the resolution button that stops at 0 and 10.

#include "graph/graph_gestures.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ReadExpr;

class GraphGestures : public test::SymbolsFixture {
protected:
    GraphGestures() { DeclareVar("x", CLASS_VARIABLE, root()); }
    MathObj AddGraph(const char* xRange, const char* yRange) {
        MathObj graph = NewGraphObj(ReadExpr(xRange), ReadExpr(yRange));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        AppendRow(graph, root());
        auto& m = _dispMetrics;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 600;
        m[M_ABS_BOTTOM] = 400;
        return graph;
    }
    static double End(MathObj graph, int32_t axis, int32_t end) {
        return CalcReal(GetSubObj(GetSubObj(graph, GraphSettingsIndex(graph) + axis), end));
    }
};

TEST_F(GraphGestures, ZoomOutAndInRoundTheirEnds) {
    struct Case {
        bool zoomIn;
        double low;
        double high;
    };
    const Case cases[] = {{false, -5, 15}, {true, 2.5, 7.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomIn ? "in" : "out");
        MathObj graph = AddGraph("0...10", "0...10");
        ZoomGraph(graph, c.zoomIn);
        for (const int32_t axis : {0, 1}) {
            EXPECT_DOUBLE_EQ(End(graph, axis, 0), c.low);
            EXPECT_DOUBLE_EQ(End(graph, axis, 1), c.high);
        }
        EXPECT_TRUE(notebook->changed);
    }
}

// A pan adds the same amount to both ends, rounded to a thirtieth of the range.
TEST_F(GraphGestures, AShiftMovesBothEnds) {
    MathObj graph = AddGraph("-3...3", "-3...3");
    ShiftGraphRanges(graph, 2.01, -1);
    EXPECT_DOUBLE_EQ(End(graph, 0, 0), -1);
    EXPECT_DOUBLE_EQ(End(graph, 0, 1), 5);
    EXPECT_DOUBLE_EQ(End(graph, 1, 0), -4);
    EXPECT_DOUBLE_EQ(End(graph, 1, 1), 2);
}

// The resolution button steps the exponent and stops at 10 and 0.
TEST_F(GraphGestures, TheResolutionButtonStopsAtTenAndZero) {
    MathObj graph = AddGraph("0...1", "0...1");
    GraphFields& f = *GraphFieldsOf(graph);
    struct Case {
        int32_t from;
        int32_t delta;
        int32_t to;
        bool changed;
    };
    const Case cases[] = {
        {5, 1, 6, true}, {9, 1, 10, true}, {10, 1, 10, false}, {1, -1, 0, true}, {0, -1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 10 + c.delta);
        f.exponent = static_cast<uint8_t>(c.from);
        EXPECT_EQ(StepGraphResolution(graph, c.delta), c.changed);
        EXPECT_EQ(f.exponent, c.to);
    }
}

} // namespace
} // namespace qv
