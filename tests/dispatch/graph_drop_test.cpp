// Rows dropped onto graphs: comments become tags where they land, another graph's elements are
// copied across dimensions, and equations and expressions become elements by their shape.

#include "dispatch/graph_drop.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/name_dialogs.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/selection.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"
#include "support/key_session.h"
#include "support/notebook_fixture.h"
#include "support/proposals_taken.h"
#include "support/scripted_answers.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::WriteExpr;

// Frames of 352 x 160 frame units at scale 16: one unit a pixel.
class GraphDropTest : public test::PlotFixture {
protected:
    GraphDropTest()
        : saved(_dispMetrics) {
        _dispMetrics[M_SCALE] = 16;
        for (const char* name : {"x", "y", "z", "t"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
    }
    ~GraphDropTest() override { _dispMetrics = saved; }
    GraphDropTest(const GraphDropTest&) = delete;
    GraphDropTest& operator=(const GraphDropTest&) = delete;
    GraphDropTest(GraphDropTest&&) = delete;
    GraphDropTest& operator=(GraphDropTest&&) = delete;

    MathObj AddGraph(bool solid, const char* x, const char* y, MathObj theory = nullptr) {
        MathObj graph = solid ? NewGraph3DObj(ReadExpr(x), ReadExpr(y), ReadExpr("-1...1"))
                              : NewGraphObj(ReadExpr(x), ReadExpr(y));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        AppendRow(graph, theory != nullptr ? theory : root());
        DeclareGraphBlock(graph, solid ? PLOT_ILLUM_3D : PLOT_LINEAR);
        RebuildKnowledge(root());
        RebuildKnowledge(graph);
        return graph;
    }
    static void Drop(MathObj row, MathObj graph, oPoint at = {176, 80}) {
        UnselectAll();
        SelectObj(IsStatementObj(row) ? StatementExpr(row) : row, SEL_WHOLE);
        DropOnGraph(graph, at);
    }

public:
    static std::vector<MathObj> RowsOf(MathObj graph, char type) { return RowsOfType(graph, type); }

protected:
    static std::vector<MathObj> RowsOfType(MathObj graph, char type) {
        std::vector<MathObj> rows;
        for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
            if (ObjType(GetSubObj(graph, i)) == type) {
                rows.push_back(GetSubObj(graph, i));
            }
        }
        return rows;
    }
    static std::string Slot(MathObj row, int32_t i) { return WriteExpr(GetSubObj(row, i)); }
    // The value of a component of the row's point, with the graph's bounds bound.
    static double PointValue(MathObj graph, MathObj row, int32_t component) {
        const TheoryScope scope(graph);
        MathObj point = GetSubObj(row, 1);
        return CalcReal(GetSubObj(point, FirstSubObjIndex(point) + component));
    }

    test::ScriptedAnswers answers;

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

// A comment dropped at the centre of the frame: a tag at the centre of the ranges, anchored at
// their lower left corner, its label the comment one level deeper right after it.
TEST_F(GraphDropTest, ACommentBecomesATagWhereItLands) {
    MathObj comment = NewTextComment("peak", 0, ORDINARY_COMMENT);
    AppendRow(comment, root());
    MathObj graph = AddGraph(false, "-2...4", "-1...3");
    Drop(comment, graph);
    const std::vector<MathObj> tags = RowsOfType(graph, OBJ_TITLE_TAG);
    ASSERT_EQ(tags.size(), 1U);
    EXPECT_DOUBLE_EQ(PointValue(graph, tags[0], 0), 1.0);
    EXPECT_DOUBLE_EQ(PointValue(graph, tags[0], 1), 1.0);
    EXPECT_EQ(Slot(tags[0], 2), "left,bottom");
    MathObj label = GetSubObj(graph, IndexInParent(tags[0]) + 1);
    ASSERT_EQ(ObjType(label), OBJ_COMMENT);
    EXPECT_EQ(Blk(label).indent, Blk(tags[0]).indent + 1);
    // The comment itself stays where it was.
    EXPECT_EQ(ParentOf(comment), root());

    // The upper left corner of a 3-D frame: west, south and top.
    MathObj solid = AddGraph(true, "0...10", "0...10");
    Drop(comment, solid, oPoint{0, 0});
    const std::vector<MathObj> solidTags = RowsOfType(solid, OBJ_TITLE_TAG);
    ASSERT_EQ(solidTags.size(), 1U);
    EXPECT_DOUBLE_EQ(PointValue(solid, solidTags[0], 0), 0.0);
    EXPECT_DOUBLE_EQ(PointValue(solid, solidTags[0], 2), 1.0);
    EXPECT_EQ(Slot(solidTags[0], 2), "west,south,bottom");
}

// A 2-D graph's curve copied into a 3-D graph: z = 0 and its range over west...east; the way
// back drops the third coordinate and maps the bounds to left and right.
TEST_F(GraphDropTest, ElementsOfAnotherGraphAreCopiedAcrossDimensions) {
    MathObj flat = AddGraph(false, "-3...3", "-3...3");
    AppendRow(NewLineElem(ReadExpr("(x,x^2)"), ReadExpr("x=left...right"), 5), flat);
    MathObj tag = NewYElem(ReadExpr("(left,top)"), ReadExpr("(left,top)"), 5);
    AppendRow(tag, flat);
    MathObj label = NewTextComment("tag", 0, ORDINARY_COMMENT);
    InsertRowAfter(label, tag);
    Blk(label).indent = static_cast<uint8_t>(Blk(tag).indent + 1);
    MathObj solid = AddGraph(true, "-3...3", "-3...3");
    Drop(flat, solid);
    const std::vector<MathObj> curves = RowsOfType(solid, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 1U);
    EXPECT_EQ(Slot(curves[0], 1), "x,x^2,0");
    EXPECT_EQ(Slot(curves[0], 2), "x=west...east");
    const std::vector<MathObj> tags = RowsOfType(solid, OBJ_TITLE_TAG);
    ASSERT_EQ(tags.size(), 1U);
    EXPECT_EQ(Slot(tags[0], 1), "west,north,0");
    EXPECT_EQ(ObjType(GetSubObj(solid, IndexInParent(tags[0]) + 1)), OBJ_COMMENT);
    // The source keeps its rows.
    EXPECT_EQ(RowsOfType(flat, OBJ_CURVE).size(), 1U);

    MathObj back = AddGraph(false, "-3...3", "-3...3");
    Drop(solid, back);
    const std::vector<MathObj> flatCurves = RowsOfType(back, OBJ_CURVE);
    ASSERT_EQ(flatCurves.size(), 1U);
    EXPECT_EQ(Slot(flatCurves[0], 1), "x,x^2");
    EXPECT_EQ(Slot(flatCurves[0], 2), "x=left...right");
}

// y = x^2 dropped four times: curves over left...right whose styles and colours run through
// the cycle, the fourth dashed and green.
TEST_F(GraphDropTest, DroppedCurvesCycleThroughStylesAndColours) {
    MathObj row = AddStatement("y=x^2");
    MathObj graph = AddGraph(false, "-3...3", "-3...3");
    for (int32_t i = 0; i < 4; ++i) {
        Drop(row, graph);
    }
    const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 4U);
    EXPECT_EQ(Slot(curves[0], 1), "x,y");
    EXPECT_EQ(Slot(curves[0], 2), "x=left...right");
    const std::array<int32_t, 4> styles = {1, 2, 3, 4};
    const std::array<int32_t, 4> colours = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00};
    for (size_t i = 0; i < curves.size(); ++i) {
        SCOPED_TRACE(i);
        const ElemOptions& o = *ElemOptionsOf(curves[i]);
        EXPECT_EQ(o.popups[OPT_STYLE].value, styles[i]);
        EXPECT_EQ(ColourOptionRGB(o.colour), colours[i]);
    }
    // The dropped row is in force, so the graph follows it, and it is selected again.
    EXPECT_TRUE(IsInForce(row));
    ASSERT_NE(CurrentSelList(), nullptr);
    EXPECT_EQ(CurrentSelList()[0].obj, row);
}

// An operator expression is plotted implicitly: where it is zero.
TEST_F(GraphDropTest, AnOperatorExpressionBecomesAnImplicitPlot) {
    MathObj row = AddStatement("x^2+y^2-1");
    MathObj graph = AddGraph(false, "-2...2", "-2...2");
    // Two independents are wanted, so the variable dialog asks; its proposal is taken.
    answers.expect("RunGraphVar2Dialog", 1);
    Drop(row, graph);
    EXPECT_EQ(answers.calls().size(), 1U);
    const std::vector<MathObj> contours = RowsOfType(graph, OBJ_CONTOUR);
    ASSERT_EQ(contours.size(), 1U);
    EXPECT_EQ(Slot(contours[0], 1), "x,y");
    // The implicit difference is the expression itself.
    bool found = false;
    for (MathObj s : RowsOfType(graph, OBJ_STATEMENT)) {
        found = found || WriteExpr(StatementExpr(s)).find("x^2+y^2-1") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

// A function definition: its argument becomes a pattern letter in a statement in force below
// the dropped row, and the graph plots (x, f(x)); on a 3-D graph the curve lies in z = 0.
TEST_F(GraphDropTest, AFunctionDefinitionBecomesACurve) {
    for (const char* name : {"f", "g"}) {
        (void)DeclareVar(name, CLASS_FUNCTION, root());
    }
    MathObj row = AddStatement("f(t)=t^2");
    RebuildKnowledge(root());
    ASSERT_EQ(ObjType(GetSubObj(StatementExpr(row), 0)), OBJ_APPLY);
    MathObj graph = AddGraph(false, "-3...3", "-3...3");
    Drop(row, graph);
    MathObj definition = GetSubObj(root(), IndexInParent(row) + 1);
    ASSERT_EQ(ObjType(definition), OBJ_STATEMENT);
    EXPECT_EQ(WriteExpr(StatementExpr(definition)), "f(?a)=?a^2");
    EXPECT_TRUE(IsInForce(definition));
    EXPECT_EQ(Blk(definition).indent, Blk(row).indent + 1);
    const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 1U);
    EXPECT_EQ(Slot(curves[0], 1), "x,f(x)");
    EXPECT_EQ(Slot(curves[0], 2), "x=left...right");
    // The curve evaluates through the new definition.
    RebuildKnowledge(root());
    RebuildKnowledge(graph);
    {
        const TheoryScope scope(graph);
        OwnedObj x(NewVarObj(FindDecl(graph, "x")));
        BindVarReal(x.get(), 3);
        MathObj point = GetSubObj(curves[0], 1);
        EXPECT_DOUBLE_EQ(CalcReal(GetSubObj(point, FirstSubObjIndex(point) + 1)), 9.0);
        UnbindVar(x.get());
    }

    MathObj solid = AddGraph(true, "-3...3", "-3...3");
    MathObj other = AddStatement("g(t)=t+1");
    Drop(other, solid);
    const std::vector<MathObj> spaceCurves = RowsOfType(solid, OBJ_CURVE);
    ASSERT_EQ(spaceCurves.size(), 1U);
    EXPECT_EQ(Slot(spaceCurves[0], 1), "x,g(x),0");
    EXPECT_EQ(Slot(spaceCurves[0], 2), "x=west...east");
}

// A definition of a variable that another statement in force already defines is plotted
// under a fresh name v_n, n from the notebook's counter of generated names: the statement
// v_n = rhs goes in force one level below the dropped row, which folds over it and stays out
// of force, so the older definition is kept. Names already defined are passed over, and the
// counter wraps below 1,000,000,000.
TEST_F(GraphDropTest, ADefinitionOfAnAlreadyDefinedVariableIsPlottedUnderAFreshName) {
    struct Case {
        std::vector<const char*> before;
        const char* dropped;
        int32_t counter;
        bool solid;
        const char* point;
        const char* fresh;
        int32_t counterAfter;
    };
    const std::vector<Case> cases = {
        {{"y=3"}, "y=x^2", 41, false, "x,y_41", "y_41=x^2", 42},
        {{"y=3", "y_41=5"}, "y=x^2", 41, false, "x,y_42", "y_42=x^2", 43},
        {{"y=3"}, "y=x^2", 999999999, false, "x,y_999999999", "y_999999999=x^2", 0},
        {{"y=3"}, "y=x^2", 7, true, "x,y_7,0", "y_7=x^2", 8},
        // A subscripted variable's fresh name is another element of its variable.
        {{"y_2=3"}, "y_2=x^2", 41, false, "x,y_41", "y_41=x^2", 42},
        // Nothing else defines y: the row itself is plotted.
        {{}, "y=x^2", 41, false, "x,y", nullptr, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        // Each case in a group of its own, which no other case's rows reach.
        MathObj group = AddSubTheory();
        std::vector<MathObj> older;
        for (const char* text : c.before) {
            older.push_back(AddWorking(text, group));
        }
        MathObj row = AddStatement(c.dropped, group);
        MathObj graph = AddGraph(c.solid, "-3...3", "-3...3", group);
        notebook->settings.subscriptCounter = c.counter;
        Drop(row, graph);
        EXPECT_EQ(notebook->settings.subscriptCounter, c.counterAfter);
        const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
        ASSERT_EQ(curves.size(), 1U);
        EXPECT_EQ(Slot(curves[0], 1), c.point);
        for (MathObj o : older) {
            EXPECT_TRUE(IsInForce(o));
        }
        ASSERT_NE(CurrentSelList(), nullptr);
        EXPECT_EQ(CurrentSelList()[0].obj, row);
        MathObj next = GetSubObj(group, IndexInParent(row) + 1);
        if (c.fresh == nullptr) {
            EXPECT_TRUE(IsInForce(row));
            EXPECT_NE(ObjType(next), OBJ_STATEMENT);
        } else {
            EXPECT_FALSE(IsInForce(row));
            EXPECT_NE(Blk(row).flags & OBJ_COLLAPSED, 0);
            ASSERT_EQ(ObjType(next), OBJ_STATEMENT);
            EXPECT_EQ(WriteExpr(StatementExpr(next)), c.fresh);
            EXPECT_TRUE(IsInForce(next));
            EXPECT_EQ(Blk(next).indent, Blk(row).indent + 1);
        }
        // The curve follows the dropped rhs, not the older value 3.
        RebuildKnowledge(root());
        RebuildKnowledge(graph);
        {
            const TheoryScope scope(graph);
            OwnedObj x(NewVarObj(FindDecl(graph, "x")));
            BindVarReal(x.get(), 2);
            MathObj point = GetSubObj(curves[0], 1);
            EXPECT_DOUBLE_EQ(CalcReal(GetSubObj(point, FirstSubObjIndex(point) + 1)), 4.0);
            UnbindVar(x.get());
        }
    }
}

class GraphDropTyped : public test::NotebookFixture {
protected:
    GraphDropTyped()
        : saved(_dispMetrics) {
        _dispMetrics[M_SCALE] = 16;
    }
    ~GraphDropTyped() override { _dispMetrics = saved; }
    GraphDropTyped(const GraphDropTyped&) = delete;
    GraphDropTyped& operator=(const GraphDropTyped&) = delete;
    GraphDropTyped(GraphDropTyped&&) = delete;
    GraphDropTyped& operator=(GraphDropTyped&&) = delete;

    // Types the keys as a new statement at the end, as after a click below the rows.
    MathObj TypeRow(std::string_view keys) {
        UnselectAll();
        test::TypeKeys(keys);
        UnselectAll();
        MathObj row = GetSubObj(root(), SubObjCount(root()) - 1);
        return ObjType(row) == OBJ_STATEMENT ? row : nullptr;
    }
    test::ProposalsTaken answers;

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

// The same in a new notebook, every name typed and declared through its question: y = x^2
// typed and graphed, y = sin(x) typed below and dropped.
TEST_F(GraphDropTyped, ADroppedDefinitionOfTheGraphedVariablePlotsTheDroppedFunction) {
    MathObj first = TypeRow("y=x^2");
    ASSERT_NE(first, nullptr);
    SelectObj(StatementExpr(first), SEL_WHOLE);
    (void)NewGraph(WHAT_GRAPH, KIND_LINEAR);
    MathObj graph = nullptr;
    for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
        graph = IsGraphObj(GetSubObj(root(), i)) ? GetSubObj(root(), i) : graph;
    }
    ASSERT_NE(graph, nullptr);
    GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
    MathObj dropped = TypeRow("y=sin(x)");
    ASSERT_NE(dropped, nullptr);
    const int32_t curves = static_cast<int32_t>(GraphDropTest::RowsOf(graph, OBJ_CURVE).size());
    UnselectAll();
    SelectObj(StatementExpr(dropped), SEL_WHOLE);
    DropOnGraph(graph, {176, 80});
    EXPECT_TRUE(answers.others.empty()) << answers.others.front();
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    MathObj fresh = GetSubObj(root(), IndexInParent(dropped) + 1);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(ObjType(fresh), OBJ_STATEMENT);
    const std::string freshText = WriteExpr(StatementExpr(fresh));
    EXPECT_TRUE(freshText.starts_with("y_")) << freshText;
    const std::vector<MathObj> after = GraphDropTest::RowsOf(graph, OBJ_CURVE);
    ASSERT_EQ(static_cast<int32_t>(after.size()), curves + 1);
    EXPECT_EQ(WriteExpr(GetSubObj(after.back(), 1)),
              "x," + freshText.substr(0, freshText.find('=')));
    RebuildKnowledge(root());
    RebuildKnowledge(graph);
    const TheoryScope scope(graph);
    MathObj point = GetSubObj(after.back(), 1);
    MathObj x = GetSubObj(point, FirstSubObjIndex(point));
    ASSERT_EQ(ObjType(x), OBJ_VAR);
    for (const double at : {-2.5, 0.5, 1.75}) {
        BindVarReal(x, at);
        EXPECT_NEAR(CalcReal(GetSubObj(point, FirstSubObjIndex(point) + 1)), std::sin(at), 1e-12);
    }
    UnbindVar(x);
}

// A row already inside the graph, or nothing selected, is no drop on it.
TEST_F(GraphDropTest, RowsOfTheGraphItselfAreNotDropped) {
    MathObj graph = AddGraph(false, "-3...3", "-3...3");
    MathObj curve = NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=left...right"), 5);
    AppendRow(curve, graph);
    const int32_t rows = SubObjCount(graph);
    Drop(curve, graph);
    Drop(graph, graph);
    UnselectAll();
    DropOnGraph(graph, oPoint{10, 10});
    EXPECT_EQ(SubObjCount(graph), rows);
}

// MapObjTree rewrites every level, the root included.
TEST_F(GraphDropTest, MapObjTreeReachesEveryLevel) {
    MathObj mapped = MapObjTree(ReadExpr("(a+b)*a"), [](MathObj o) {
        if (ObjType(o) == OBJ_NAME && test::WriteExpr(o) == "a") {
            DisposeObj(o);
            return ReadExpr("c");
        }
        return o;
    });
    EXPECT_EQ(WriteExpr(mapped), "(c+b)*c");
    DisposeObj(mapped);
}

} // namespace
} // namespace qv
