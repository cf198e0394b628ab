// The Insert -> Graph Part items build what their labels name.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/selection.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

// Calls the menu callbacks directly and inspects the rows they add to the notebook. All three
// arguments are null, so each test first sets the selection the callback works from, then finds
// the result by its position among the children of the root or graph. Both tests reuse the graph
// made by their first call, so the steps depend on their order. A dialog's answer is queued before
// the callback that opens it.
struct _WidgetRec;

namespace qv {

using Widget = _WidgetRec*;
using XtPointer = void*;

// The interface file binds these; the generated table declares them the same way.
void ICGOps__i1CB(Widget, XtPointer, XtPointer);
void ICGOps__i4CB(Widget, XtPointer, XtPointer);
void ICGOps__i5CB(Widget, XtPointer, XtPointer);
void ICGOps__i6CB(Widget, XtPointer, XtPointer);
void ICGOps__i7CB(Widget, XtPointer, XtPointer);
void ICGOps__i8CB(Widget, XtPointer, XtPointer);
void ICGOps__i10CB(Widget, XtPointer, XtPointer);
void ICGOps__i11CB(Widget, XtPointer, XtPointer);
void ICGOps__i12CB(Widget, XtPointer, XtPointer);
void Graph2DLinearCB(Widget, XtPointer, XtPointer);
void Graph3DComplex3DCB(Widget, XtPointer, XtPointer);
void Graph2DImplicitCB(Widget, XtPointer, XtPointer);

namespace {

using Callback = void (*)(Widget, XtPointer, XtPointer);

class GraphPartMenu : public test::SymbolsFixture {};
class GraphMenus : public test::PlotFixture {};

TEST_F(GraphPartMenu, EachItemAddsTheElementItNames) {
    SelectObj(AddStatement("y=x^2"), SEL_WHOLE);
    ICGOps__i1CB(nullptr, nullptr, nullptr);
    MathObj graph = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    const std::vector<std::pair<Callback, char>> items = {
        {&ICGOps__i4CB, OBJ_CURVE},        {&ICGOps__i5CB, OBJ_SURFACE},
        {&ICGOps__i6CB, OBJ_POINT_SET},    {&ICGOps__i7CB, OBJ_CONTOUR},
        {&ICGOps__i8CB, OBJ_VECTOR_FIELD}, {&ICGOps__i10CB, OBJ_GRID_LINES},
        {&ICGOps__i11CB, OBJ_AXES},        {&ICGOps__i12CB, OBJ_TITLE_TAG}};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        UnselectAll();
        // Child 82 is the graph's horizontal range, so selecting it points the request at this
        // graph without choosing an element.
        SelectObj(GetSubObj(graph, 82), SEL_WHOLE);
        const int32_t before = SubObjCount(graph);
        items[i].first(nullptr, nullptr, nullptr);
        // More than one row may arrive, as a title brings its tag and then a comment with the
        // text. The first new row, at the old count, is therefore the one checked.
        ASSERT_GT(SubObjCount(graph), before);
        EXPECT_EQ(ObjType(GetSubObj(graph, before)), items[i].second);
    }
}

// The Graph menu's kinds make graphs of their plot kind: Linear plots y = x^2 at once, a
// complex surface asks for its four rows (cancelled: nothing), and Implicit adds the
// zero contour of an equation to the graph.
TEST_F(GraphMenus, GraphItemsMakeTheirKinds) {
    // The implicit difference is named by its text, "diff".
    const ScopedSeam<StringProvider> strings(test::compiledStrings());
    for (const char* name : {"x", "y", "z"}) {
        (void)DeclareVar(name, CLASS_VARIABLE, root());
    }
    test::ScriptedAnswers answers;
    const auto select = [this](const char* text) {
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        UnselectAll();
        SelectObj(Expr(row), SEL_WHOLE);
    };
    select("y=x^2");
    Graph2DLinearCB(nullptr, nullptr, nullptr);
    MathObj graph = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    // The curve is appended after the axes, grid lines and bound declarations, which makes it the
    // last child.
    MathObj curve = GetSubObj(graph, SubObjCount(graph) - 1);
    ASSERT_EQ(ObjType(curve), OBJ_CURVE);
    EXPECT_EQ(test::WriteExpr(GetSubObj(curve, 1)), "x,y");

    select("z=x*y");
    answers.expect("RunGraphVar4Dialog", 0);
    // Counted after the statement was added, so an equal count later means that no graph row was
    // left behind.
    const int32_t rows = SubObjCount(root());
    Graph3DComplex3DCB(nullptr, nullptr, nullptr);
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(SubObjCount(root()), rows);

    MathObj circle = AddStatement("x^2+y^2=1");
    RebuildKnowledge(root());
    UnselectAll();
    // The selection has two parts: the range names the graph to extend, and SelectAdd joins the
    // equation to it.
    SelectObj(GetSubObj(graph, 82), SEL_WHOLE);
    SelectAdd(Expr(circle), SEL_WHOLE);
    const int32_t elements = SubObjCount(graph);
    answers.expect("RunGraphVar2Dialog", 1);
    Graph2DImplicitCB(nullptr, nullptr, nullptr);
    MathObj contour = GetSubObj(graph, SubObjCount(graph) - 1);
    ASSERT_GT(SubObjCount(graph), elements);
    ASSERT_EQ(ObjType(contour), OBJ_CONTOUR);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    // Child 4 is the contour's value. It names the added statement diff_0=(x^2+y^2)-1, which is
    // zero on the circle: at (1, 0) it gives 1+0-1 = 0.
    EXPECT_EQ(test::WriteExpr(GetSubObj(contour, 4)), "diff_0");
}

} // namespace
} // namespace qv
