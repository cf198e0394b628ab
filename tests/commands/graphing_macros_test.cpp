// The graphing commands: inequalities and the solutions of an equation drawn in new graphs
// over grabbed definitions, and the relations they refuse.

#include "commands/graphing_macros.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/selection.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"

namespace qv {
namespace {

using test::WriteExpr;

class GraphingMacros : public test::ManipFixture {
protected:
    GraphingMacros() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            if (symbol.code < 64 || symbol.code > 72) {
                DeclareSpecialSymbol(root(), symbol.code);
            }
        }
        for (const char* name : {"x", "y", "z"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
        notebook->settings.subscriptCounter = 3;
        RebuildKnowledge(root());
    }

    MathObj Select(const char* text) {
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        SelectOnly(StatementExpr(row));
        return row;
    }
    [[nodiscard]] MathObj Graph() const {
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            if (IsGraphObj(GetSubObj(root(), i))) {
                return GetSubObj(root(), i);
            }
        }
        return nullptr;
    }
    static std::vector<MathObj> RowsOfType(MathObj graph, char type) {
        std::vector<MathObj> rows;
        for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
            if (ObjType(GetSubObj(graph, i)) == type) {
                rows.push_back(GetSubObj(graph, i));
            }
        }
        return rows;
    }
    void ExpectAlert(int32_t code) const {
        ASSERT_FALSE(alerts.entries().empty());
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(code));
        EXPECT_EQ(Graph(), nullptr);
    }
    // The value of expr with the graph's variables bound, as text.
    static std::string ValueAt(MathObj graph, MathObj expr,
                               const std::vector<std::pair<const char*, double>>& bindings) {
        const TheoryScope scope(graph);
        std::vector<OwnedObj> vars;
        for (const auto& [name, value] : bindings) {
            MathObj decl = FindDecl(graph, name);
            EXPECT_NE(decl, nullptr) << name;
            if (decl == nullptr) {
                return {};
            }
            vars.emplace_back(NewVarObj(decl));
            BindVarReal(vars.back().get(), value);
        }
        MathObj value = CalcToObj(DupObj(expr));
        std::string text = WriteExpr(value);
        DisposeObj(value);
        for (const OwnedObj& v : vars) {
            UnbindVar(v.get());
        }
        return text;
    }
};

// Two variables on the two sides of an inequality, or no inequality at all: 66369 and no
// graph. A relation with x on both sides is one variable.
TEST_F(GraphingMacros, NumberLineRefusesTwoVariables) {
    (void)Select("x>y");
    GraphInequality1();
    ExpectAlert(NotGood1DFormError);
    (void)Select("x=1");
    GraphInequality1();
    ExpectAlert(NotGood1DFormError);
    (void)Select("3>2");
    GraphInequality1();
    ExpectAlert(NotGood1DFormError);
}

// x > 2x - 1 on a number line: the relation grabbed as GrabExp_3 and moved under the graph,
// the counter raised, a folded graph over -7 : 7 by -1 : 1 with an axis and a point set over
// xN = 0 : 500 that marks the samples where the relation holds.
TEST_F(GraphingMacros, NumberLineMarksTheSamplesWhereTheInequalityHolds) {
    MathObj row = Select("x>2*x-1");
    GraphInequality1();
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    MathObj graph = Graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(notebook->settings.subscriptCounter, 4);
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 82)), "-7...7");
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 83)), "-1...1");
    EXPECT_NE(Blk(graph).flags & OBJ_COLLAPSED, 0);
    // The grabbed definition follows the graph one level deeper.
    MathObj grabbed = GetSubObj(root(), IndexInParent(graph) + 1);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(WriteExpr(StatementExpr(grabbed)), "GrabExp_3=(x>2*x-1)");
    EXPECT_EQ(Blk(grabbed).indent, Blk(graph).indent + 1);
    EXPECT_LT(IndexInParent(row), IndexInParent(graph));
    const std::vector<MathObj> sets = RowsOfType(graph, OBJ_POINT_SET);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(WriteExpr(GetSubObj(sets[0], 2)), "xN=0...500");
    RebuildKnowledge(root());
    RebuildKnowledge(graph);
    // xParse(xN) = -7 + 0.07 xN: sample 0 is x = -7 (holds, x < 1), sample 150 is x = 3.5.
    EXPECT_EQ(ValueAt(graph, GetSubObj(sets[0], 1), {{"xN", 0}}), "(-7,0)");
    EXPECT_EQ(ValueAt(graph, GetSubObj(sets[0], 1), {{"xN", 150}}), "(?,?)");
}

// y < x^2 in two variables: a red grid over x_0 and y_0 whose points are the ones below the
// parabola.
TEST_F(GraphingMacros, TwoVariablesGiveARedGridBelowTheParabola) {
    (void)Select("y<x^2");
    GraphInequality2();
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    MathObj graph = Graph();
    ASSERT_NE(graph, nullptr);
    const std::vector<MathObj> grids = RowsOfType(graph, OBJ_GRID_LINES);
    ASSERT_EQ(grids.size(), 1U);
    EXPECT_EQ(ColourOptionRGB(ElemOptionsOf(grids[0])->colour), 0xFF0000);
    EXPECT_EQ(WriteExpr(GetSubObj(grids[0], 2)), "x_0=left...right");
    EXPECT_EQ(WriteExpr(GetSubObj(grids[0], 3)), "y_0=bottom...top");
    EXPECT_EQ(RowsOfType(graph, OBJ_AXES).size(), 2U);
    RebuildKnowledge(root());
    RebuildKnowledge(graph);
    const TheoryScope scope(graph);
    MathObj value = GetSubObj(grids[0], 1);
    const auto at = [&](double x, double y) {
        OwnedObj xv(DupObj(GetSubObj(GetSubObj(grids[0], 2), 0)));
        OwnedObj yv(DupObj(GetSubObj(GetSubObj(grids[0], 3), 0)));
        BindVarReal(xv.get(), x);
        BindVarReal(yv.get(), y);
        MathObj v = CalcToObj(DupObj(value));
        std::string text = WriteExpr(v);
        DisposeObj(v);
        UnbindVar(xv.get());
        UnbindVar(yv.get());
        return text;
    };
    EXPECT_EQ(at(2, 1), "(2,1)");
    EXPECT_EQ(at(1, 2), "(?,?)");
}

// Two inequalities whose first variables differ and whose second variables differ are
// refused; two that share the first variable are drawn as a red and a blue grid.
TEST_F(GraphingMacros, SystemsNeedASharedVariable) {
    (void)DeclareVar("t", CLASS_VARIABLE, root());
    MathObj first = AddStatement("x+y>1");
    MathObj apart = AddStatement("z+t<1");
    MathObj shared = AddStatement("x-z<2");
    RebuildKnowledge(root());
    // One inequality alone is no system.
    SelectOnly(StatementExpr(first));
    GraphInequalities();
    ExpectAlert(NotGoodSys2DFormError);
    SelectOnly(StatementExpr(first));
    SelectAdd(StatementExpr(apart), SEL_WHOLE);
    GraphInequalities();
    ExpectAlert(NotGoodSys2DFormError);
    const size_t refusals = alerts.entries().size();
    SelectOnly(StatementExpr(first));
    SelectAdd(StatementExpr(shared), SEL_WHOLE);
    GraphInequalities();
    EXPECT_EQ(alerts.entries().size(), refusals);
    MathObj graph = Graph();
    ASSERT_NE(graph, nullptr);
    const std::vector<MathObj> grids = RowsOfType(graph, OBJ_GRID_LINES);
    ASSERT_EQ(grids.size(), 2U);
    EXPECT_EQ(ColourOptionRGB(ElemOptionsOf(grids[0])->colour), 0xFF0000);
    EXPECT_EQ(ColourOptionRGB(ElemOptionsOf(grids[1])->colour), 0x0000FF);
    // Both grabbed relations follow the graph, one level deeper.
    for (int32_t i = 1; i <= 2; ++i) {
        MathObj grabbed = GetSubObj(root(), IndexInParent(graph) + i);
        ASSERT_NE(grabbed, nullptr);
        EXPECT_EQ(Blk(grabbed).indent, Blk(graph).indent + 1);
    }
}

// An equation without a variable on its left, or no equation: 66368.
TEST_F(GraphingMacros, SolutionsNeedAnEquationWithAVariableOnTheLeft) {
    (void)Select("x>2");
    GraphSolutions();
    ExpectAlert(NoMatchGrSolFormError);
    (void)Select("2=x");
    GraphSolutions();
    ExpectAlert(NoMatchGrSolFormError);
}

// x^2 = 2: both sides as curves (the left one red), and the samples just before the sides
// cross marked: the two next to -1.414... and 1.414....
TEST_F(GraphingMacros, SolutionsMarkTheSamplesWhereTheSidesCross) {
    (void)Select("x^2=2");
    GraphSolutions();
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    MathObj graph = Graph();
    ASSERT_NE(graph, nullptr);
    // Counter 3 raised to 4 for k, and once more after the grabs.
    EXPECT_EQ(notebook->settings.subscriptCounter, 5);
    const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 2U);
    EXPECT_EQ(WriteExpr(GetSubObj(curves[0], 1)), "x,y_5");
    EXPECT_EQ(WriteExpr(GetSubObj(curves[1], 1)), "x,y_4");
    EXPECT_EQ(ColourOptionRGB(ElemOptionsOf(curves[1])->colour), 0xFF0000);
    const std::vector<MathObj> sets = RowsOfType(graph, OBJ_POINT_SET);
    ASSERT_EQ(sets.size(), 3U);
    EXPECT_EQ(RowsOfType(graph, OBJ_TITLE_TAG).size(), 2U);
    RebuildKnowledge(root());
    RebuildKnowledge(graph);
    // The graph's x range after fitting; the samples run over it in 500 steps.
    double left = 0;
    double right = 0;
    {
        const TheoryScope scope(graph);
        MathObj range = GetSubObj(graph, 82);
        left = CalcReal(GetSubObj(range, 0));
        right = CalcReal(GetSubObj(range, 1));
    }
    std::vector<double> marked;
    for (int32_t n = 0; n < 500; ++n) {
        const std::string text = ValueAt(graph, GetSubObj(sets[0], 1), {{"xN", n}});
        if (text != "(?,?)") {
            marked.push_back(left + (right - left) / 500 * n);
        }
    }
    ASSERT_EQ(marked.size(), 2U);
    const double step = (right - left) / 500;
    EXPECT_LE(marked[0], -std::sqrt(2.0));
    EXPECT_GT(marked[0] + step, -std::sqrt(2.0));
    EXPECT_LE(marked[1], std::sqrt(2.0));
    EXPECT_GT(marked[1] + step, std::sqrt(2.0));
}

} // namespace
} // namespace qv
