// The Insert -> Graph Part items build what their labels name.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/selection.h"
#include "support/notebook_fixture.h"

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

namespace {

using Callback = void (*)(Widget, XtPointer, XtPointer);

class GraphPartMenu : public test::SymbolsFixture {};

TEST_F(GraphPartMenu, EachItemAddsTheElementItNames) {
    SelectObj(AddStatement("y=x^2"), SEL_WHOLE);
    ICGOps__i1CB(nullptr, nullptr, nullptr);
    MathObj graph = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    const std::vector<std::pair<Callback, char>> items = {
        {&ICGOps__i4CB, OBJ_CURVE},         {&ICGOps__i5CB, OBJ_SURFACE},
        {&ICGOps__i6CB, OBJ_CONTOUR},       {&ICGOps__i7CB, OBJ_POINT_SET},
        {&ICGOps__i8CB, OBJ_AXES},          {&ICGOps__i10CB, OBJ_GRID_LINES},
        {&ICGOps__i11CB, OBJ_VECTOR_FIELD}, {&ICGOps__i12CB, OBJ_TITLE_TAG}};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        UnselectAll();
        SelectObj(GetSubObj(graph, 82), SEL_WHOLE);
        const int32_t before = SubObjCount(graph);
        items[i].first(nullptr, nullptr, nullptr);
        ASSERT_GT(SubObjCount(graph), before);
        EXPECT_EQ(ObjType(GetSubObj(graph, before)), items[i].second);
    }
}

} // namespace
} // namespace qv
