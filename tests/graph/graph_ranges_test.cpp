#include "graph/graph_ranges.h"

#include <string>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/walk_steps.h"
#include "notebook/graph_objects.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::WriteExpr;

class GraphRanges : public test::SymbolsFixture {
protected:
    // A graph of one curve (x, f) over x = 0 ... 1, its names bound.
    MathObj curveGraph(const std::string& f) {
        AppendRow(NewDeclObj(NewNameObj("x"), CLASS_VARIABLE), root());
        MathObj graph = NewGraphObj(ReadExpr("-3...3"), ReadExpr("-3...3"));
        AppendRow(graph, root());
        AppendRow(NewLineElem(ReadExpr("(x," + f + ")"), ReadExpr("x=0...1"), 5), graph);
        ForEachObj(graph, BindNumberOrName);
        RebuildNotebookKnowledge();
        return graph;
    }
    static std::string range(MathObj graph, int32_t axis) {
        return WriteExpr(GetSubObj(graph, GraphSettingsIndex(graph) + axis));
    }
};

TEST_F(GraphRanges, FittingFollowsTheFirstCurve) {
    struct Case {
        const char* f;
        const char* x;
        const char* y;
    };
    for (const Case& c : {Case{"x", "0...1", "0...1"}, Case{"5", "0...1", "0...10"}}) {
        SCOPED_TRACE(c.f);
        MathObj graph = curveGraph(c.f);
        AutoScaleGraph(graph);
        EXPECT_EQ(range(graph, GRAPH_X_RANGE), c.x);
        EXPECT_EQ(range(graph, GRAPH_Y_RANGE), c.y);
    }
}

// Plain numbers are rounded to a step of about a thirtieth of the range; other ends stay.
TEST_F(GraphRanges, NewEndsAreRoundedNumbers) {
    MathObj graph = NewGraphObj(nullptr, nullptr);
    AppendRow(graph, root());
    SetGraphRanges(graph, NewRealObj(0.0123), NewRealObj(0.98765), ReadExpr("2"), ReadExpr("2"));
    // A step of 0.02 over 0.0123 ... 0.98765; equal ends are widened by 1 % of their sizes.
    const auto end = [&](int32_t axis, int32_t i) {
        return CalcReal(GetSubObj(GetSubObj(graph, GraphSettingsIndex(graph) + axis), i));
    };
    EXPECT_DOUBLE_EQ(end(GRAPH_X_RANGE, 0), 0.02);
    EXPECT_DOUBLE_EQ(end(GRAPH_X_RANGE, 1), 0.98);
    EXPECT_DOUBLE_EQ(end(GRAPH_Y_RANGE, 0), 1.96);
    EXPECT_DOUBLE_EQ(end(GRAPH_Y_RANGE, 1), 2.04);
    // Whole numbers stay integers.
    SetGraphRanges(graph, ReadExpr("-3.1"), ReadExpr("30.2"), ReadExpr("0"), ReadExpr("1"));
    EXPECT_EQ(range(graph, GRAPH_X_RANGE), "-3...30");
}

} // namespace
} // namespace qv
