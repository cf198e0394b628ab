#include "graph/new_graph.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "graph/graph_geometry.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/selection.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::WriteExpr;

class NewGraphCommands : public test::SymbolsFixture {
protected:
    static std::string rowTypes(MathObj theory) {
        std::string types;
        for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
            types += ObjType(GetSubObj(theory, i));
        }
        return types;
    }
};

// A new 2-D graph with no statement selected: ranges -3 : 3, the block comment, the four
// bound declarations, an x axis, a y axis on the other side and two grid families, and no
// curve. Each building block goes in first under the block comment, so the last one made
// comes first. (With a statement selected the command plots it: quick_graph_test.)
TEST_F(NewGraphCommands, TwoDimensionalGraphGetsItsBlockAxesAndGrids) {
    (void)AddStatement("y=x^2");
    UnselectAll();
    ASSERT_TRUE(NewGraphCommand(30465));
    MathObj graph = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 82)), "-3...3");
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 83)), "-3...3");
    EXPECT_EQ(rowTypes(graph), "QRRXXVVVV");
    MathObj xAxis = GetSubObj(graph, FirstProp(graph) + 4);
    EXPECT_EQ(WriteExpr(GetSubObj(xAxis, 1)), "x,bottom");
    EXPECT_EQ(WriteExpr(GetSubObj(xAxis, 2)), "x=left...right");
    MathObj yAxis = GetSubObj(graph, FirstProp(graph) + 3);
    EXPECT_EQ(WriteExpr(GetSubObj(yAxis, 1)), "left,y");
    EXPECT_EQ(ElemOptionsOf(yAxis)->popups[OPT_SIDE].value, 2);
    EXPECT_TRUE(notebook->changed);
}

// A typed expression that is no equation defines nothing to plot: the command says what to
// type and inserts no graph; the statement stays as it was.
TEST_F(NewGraphCommands, AnExpressionAloneMakesNoGraph) {
    MathObj row = AddStatement("x^2");
    UnselectAll();
    SelectObj(GetSubObj(row, 0), SEL_WHOLE);
    const auto graphs = [this] {
        int32_t n = 0;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            n += IsGraphObj(GetSubObj(root(), i)) ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(test::ThrownCode([] { (void)NewGraphCommand(30465); }), BadDefTypeError);
    EXPECT_EQ(graphs(), 0);
    EXPECT_EQ(WriteExpr(GetSubObj(row, 0)), "x^2");
    // The message the alert shows says what to type.
    std::string text;
    for (const test::CompiledText& t : test::xCompiledEnglishTexts()) {
        text = t.id == BadDefTypeError ? t.text : text;
    }
    EXPECT_NE(text.find("y = x^2"), std::string::npos) << text;
}

TEST_F(NewGraphCommands, ThreeDimensionalGraphGetsThreeAxes) {
    (void)AddStatement("z=x*y");
    UnselectAll();
    ASSERT_TRUE(NewGraphCommand(30466));
    MathObj graph = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_3D);
    EXPECT_EQ(rowTypes(graph), "QRRXXXVVVVVV");
}

// Element commands add to the selected graph, or after the selection outside graphs.
TEST_F(NewGraphCommands, ElementsGoIntoTheSelectedGraph) {
    (void)AddStatement("y=x^2");
    UnselectAll();
    ASSERT_TRUE(NewGraphCommand(30465));
    MathObj graph = GetSubObj(root(), SubObjCount(root()) - 1);
    UnselectAll();
    SelectObj(GetSubObj(graph, 82), SEL_WHOLE);
    const std::vector<std::pair<int32_t, char>> cases = {
        {30467, OBJ_CURVE},   {30468, OBJ_SURFACE},      {30469, OBJ_POINT_SET},
        {30470, OBJ_CONTOUR}, {30471, OBJ_VECTOR_FIELD}, {30472, OBJ_GRID_LINES},
        {30473, OBJ_AXES},    {30474, OBJ_TITLE_TAG}};
    for (const auto& [code, type] : cases) {
        SCOPED_TRACE(code);
        const int32_t before = SubObjCount(graph);
        ASSERT_TRUE(NewGraphCommand(code));
        ASSERT_GT(SubObjCount(graph), before);
        EXPECT_EQ(ObjType(GetSubObj(graph, before)), type);
    }
    // The tag brings its text comment one indent deeper.
    MathObj text = GetSubObj(graph, SubObjCount(graph) - 1);
    EXPECT_EQ(ObjType(text), OBJ_COMMENT);
    EXPECT_FALSE(NewGraphCommand(30475));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Without a selection the current graph is the notebook's first (found inside a
// sub-theory); a selection inside a graph picks that graph, and a row outside graphs the next
// graph among its own theory's rows.
TEST_F(NewGraphCommands, CurrentGraphFollowsTheSelection) {
    MathObj first = AddStatement("a=1");
    MathObj sub = AddSubTheory();
    MathObj inner = NewGraphObj(nullptr, nullptr);
    AppendRow(inner, sub);
    MathObj between = AddStatement("b=2");
    MathObj outer = NewGraphObj(nullptr, nullptr);
    AppendRow(outer, root());
    UnselectAll();
    EXPECT_EQ(SelectedGraph(), nullptr);
    EXPECT_EQ(CurrentGraph(), inner);
    SelectObj(GetSubObj(outer, 83), SEL_WHOLE);
    EXPECT_EQ(CurrentGraph(), outer);
    UnselectAll();
    SelectObj(between, SEL_WHOLE);
    EXPECT_EQ(SelectedGraph(), outer);
    UnselectAll();
    SelectObj(first, SEL_WHOLE);
    EXPECT_EQ(SelectedGraph(), outer);
}

} // namespace
} // namespace qv
