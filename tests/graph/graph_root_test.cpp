// Solve Graph Root on curves and contour pairs: the answers inserted after the graph, the
// refusals, and the work the search does.

#include "graph/graph_root.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::WriteExpr;

class GraphRootTest : public test::SymbolsFixture {
protected:
    GraphRootTest()
        : saved(_dispMetrics) {
        auto& m = _dispMetrics;
        m[M_SCALE] = 16;
        m[M_UNIT] = 16;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 368;
        m[M_ABS_BOTTOM] = 240;
        for (const char* name : {"x", "y"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
    }
    ~GraphRootTest() override { _dispMetrics = saved; }
    GraphRootTest(const GraphRootTest&) = delete;
    GraphRootTest& operator=(const GraphRootTest&) = delete;
    GraphRootTest(GraphRootTest&&) = delete;
    GraphRootTest& operator=(GraphRootTest&&) = delete;

    MathObj AddGraph(const char* xRange, const char* yRange) {
        MathObj graph = NewGraphObj(ReadExpr(xRange), ReadExpr(yRange));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        AppendRow(graph, root());
        return graph;
    }
    static void AddCurve(MathObj graph, const char* point, const char* range) {
        AppendRow(NewLineElem(ReadExpr(point), ReadExpr(range), 5), graph);
    }
    static void AddContour(MathObj graph, const char* function, const char* first,
                           const char* second) {
        AppendRow(NewContourElem(ReadExpr("(x,y)"), ReadExpr(first), ReadExpr(second),
                                 ReadExpr(function), 5),
                  graph);
    }
    // Runs the command; its error code, 0 when it succeeded.
    int32_t Run() {
        RebuildKnowledge(root());
        try {
            FindGraphRoot();
        } catch (const QvError& e) {
            return e.code;
        }
        return 0;
    }
    // The statements of the row after the graph, as the pair (its two equations).
    MathObj Answer(MathObj graph, int32_t which) const {
        MathObj group = Child(root(), IndexInParent(graph) + 1);
        EXPECT_NE(group, nullptr);
        if (group == nullptr || ObjType(group) != OBJ_SUB_THEORY) {
            ADD_FAILURE() << "no group row after the graph";
            return nullptr;
        }
        return Expr(GetSubObj(group, FirstProp(group) + which));
    }
    static double Value(MathObj equation) { return CalcReal(GetSubObj(equation, 1)); }

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

TEST_F(GraphRootTest, ACurveZeroIsFoundToFullPrecision) {
    MathObj graph = AddGraph("0...2", "-2...2");
    AddCurve(graph, "(x,x^2-2)", "x=0...2");
    const uint64_t before = GraphRootEvaluations();
    ASSERT_EQ(Run(), 0);
    MathObj first = Answer(graph, 0);
    MathObj second = Answer(graph, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WriteExpr(GetSubObj(first, 0)), "x");
    EXPECT_NEAR(Value(first), 1.4142135623730951, 1.4142135623730951 * 1e-12);
    EXPECT_EQ(WriteExpr(GetSubObj(second, 0)), "x^2-2");
    EXPECT_NEAR(Value(second), 0, 1e-14);
    // Two range ends to choose the curve, then the first bracket: its two ends and the
    // probes of the false-position steps.
    EXPECT_EQ(GraphRootEvaluations() - before, 16U);
}

// The answers are the command's own record: Undo takes them away and leaves the row the
// command before inserted.
TEST_F(GraphRootTest, UndoTakesTheAnswersAwayAndNothingBefore) {
    MathObj graph = AddGraph("0...2", "-2...2");
    AddCurve(graph, "(x,x-1)", "x=0...2");
    UndoReset();
    MathObj before = NewBlankRowObj();
    AppendRow(before, root());
    UndoSavePropIns(before);
    const int32_t rows = SubObjCount(root());
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(SubObjCount(root()), rows + 1);
    DoUndo();
    EXPECT_EQ(SubObjCount(root()), rows);
    EXPECT_EQ(GetSubObj(root(), rows - 1), before);
    EXPECT_EQ(GetSubObj(root(), IndexInParent(graph) + 1), before);
}

TEST_F(GraphRootTest, AProbeOnTheRootAnswersAtOnce) {
    MathObj graph = AddGraph("0...2", "-2...2");
    AddCurve(graph, "(x,x-1)", "x=0...2");
    const uint64_t before = GraphRootEvaluations();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Value(Answer(graph, 0)), 1.0);
    EXPECT_EQ(Value(Answer(graph, 1)), 0.0);
    // The two ends for the choice, the bracket's two ends and its first probe.
    EXPECT_EQ(GraphRootEvaluations() - before, 5U);
}

TEST_F(GraphRootTest, RefusalsInsertNothing) {
    struct Case {
        const char* what;
        bool solid;
        const char* curve;
        std::array<const char*, 2> contours;
        int32_t code;
    };
    const std::array<Case, 5> cases = {{
        {"no sign change anywhere", false, "(x,x^2+1)", {nullptr, nullptr}, CantFindRootError},
        {"contours over other ranges",
         false,
         nullptr,
         {"x=-1...1", "x=-2...2"},
         BadDoubleContourRootError},
        {"one contour only", false, nullptr, {"x=-1...1", nullptr}, BadFindRootError},
        {"a 3-D graph", true, "(x,x-1)", {nullptr, nullptr}, BadFindRootError},
        {"a graph without elements", false, nullptr, {nullptr, nullptr}, BadFindRootError},
    }};
    for (const Case& c : cases) {
        MathObj graph =
            c.solid ? NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("-1...1"), ReadExpr("-1...1"))
                    : AddGraph("-1...1", "-1...3");
        if (c.solid) {
            AppendRow(graph, root());
        }
        if (c.curve != nullptr) {
            AddCurve(graph, c.curve, "x=-1...1");
        }
        for (const char* range : c.contours) {
            if (range != nullptr) {
                AddContour(graph, "x+y", range, "y=-1...1");
            }
        }
        const int32_t rows = SubObjCount(root());
        EXPECT_EQ(Run(), c.code) << c.what;
        EXPECT_EQ(SubObjCount(root()), rows) << c.what;
        DeleteSubObjs(root(), SubObjCount(root()) - 1, SubObjCount(root()));
    }
}

TEST_F(GraphRootTest, NoGraphIsRefused) {
    EXPECT_EQ(Run(), BadFindRootError);
}

TEST_F(GraphRootTest, ContourCrossings) {
    struct Case {
        const char* first;
        const char* second;
        const char* xRange;
        const char* yRange;
        double x;
        double y;
    };
    const std::array<Case, 3> cases = {{
        // At the origin the relative stop test was 0 / 0: it must still end there.
        {"x", "y", "x=-1...1", "y=-1...1", 0, 0},
        {"x+y-1", "x-y", "x=0...3", "y=0...3", 0.5, 0.5},
        // x settles a step before y: y must still be solved, not left a step short.
        {"x-1", "y-x^2", "x=0...3", "y=0...3", 1, 1},
    }};
    for (const Case& c : cases) {
        MathObj graph = AddGraph("-1...3", "-1...3");
        AddContour(graph, c.first, c.xRange, c.yRange);
        AddContour(graph, c.second, c.xRange, c.yRange);
        ASSERT_EQ(Run(), 0) << c.first;
        MathObj first = Answer(graph, 0);
        MathObj second = Answer(graph, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(WriteExpr(GetSubObj(first, 0)), "x");
        EXPECT_EQ(WriteExpr(GetSubObj(second, 0)), "y");
        EXPECT_NEAR(Value(first), c.x, 1e-9) << c.first;
        EXPECT_NEAR(Value(second), c.y, 1e-9) << c.first;
        // The graph and its answer go, so that the next case's graph is the current one.
        DeleteSubObjs(root(), SubObjCount(root()) - 2, SubObjCount(root()));
    }
}

// A curve whose ends lie more than ten plot heights away is not the one solved.
TEST_F(GraphRootTest, ACurveFarOffThePlotIsPassedOver) {
    MathObj graph = AddGraph("0...2", "-1...1");
    AddCurve(graph, "(x,x+100)", "x=0...2");
    AddCurve(graph, "(x,x-1)", "x=0...2");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(WriteExpr(GetSubObj(Answer(graph, 1), 0)), "x-1");
    EXPECT_EQ(Value(Answer(graph, 0)), 1.0);
}

} // namespace
} // namespace qv
