#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "math/conclusions.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/manip_commands.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

using test::ReadNotebookText;
using test::WriteNotebookText;

class NotebookFileRoundTrip : public test::NotebookFileTest {};

MathObj Row(const Notebook& nb, int32_t i) {
    return GetSubObj(nb.root, FirstProp(nb.root) + i);
}

// A notebook read from a file, a part simplified into a conclusion, saved and read again:
// the same rows, and the conclusion still depends on its source.
TEST_F(NotebookFileRoundTrip, SimplifiedPartSurvivesSavingAndReading) {
    auto first = ReadNotebookText("~v356 200\n~w143 5 289 549 0 0 0 0 ~A(y=2)~p0\n"
                                  "0 ~A(x=y*(1+2))~p0\n0 ~e\n");
    first->makeCurrent();
    // Opening starts an undo record before the knowledge rebuild declares names.
    UndoReset();
    RebuildKnowledge(first->root);
    // Opening declared x and y in two rows before the statements.
    const int32_t rows = SubObjCount(first->root) - FirstProp(first->root);
    ASSERT_EQ(rows, 4);
    MathObj statement = Row(*first, 3);
    MathObj product = GetSubObj(GetSubObj(statement, 0), 1);
    ASSERT_EQ(ObjType(product), OBJ_PRODUCT);
    MathObj part = GetSubObj(product, 1);
    UnselectAll();
    SelectObj(part, SEL_WHOLE);
    UndoReset();
    ManipSimplify();
    ASSERT_EQ(SubObjCount(first->root), FirstProp(first->root) + rows + 1);
    ASSERT_EQ(ObjType(Row(*first, 4)), OBJ_CONCLUSION);
    const std::string text = WriteNotebookText(*first);

    auto second = ReadNotebookText(text);
    ASSERT_EQ(SubObjCount(second->root), SubObjCount(first->root));
    for (int32_t i = 0; i <= rows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ObjType(Row(*second, i)), ObjType(Row(*first, i)));
        EXPECT_EQ(Blk(Row(*second, i)).indent, Blk(Row(*first, i)).indent);
        EXPECT_TRUE(EquivObj(GetSubObj(Row(*second, i), 0), GetSubObj(Row(*first, i), 0)));
    }
    ObjHandle* list = ContingListOf(Row(*second, 4));
    ASSERT_NE(list, nullptr);
    bool dependsOnSource = false;
    for (int32_t k = 0; k < ContingCount(list); ++k) {
        dependsOnSource = dependsOnSource || ContingItem(list, k) == Row(*second, 3);
    }
    EXPECT_TRUE(dependsOnSource);
    EXPECT_EQ(WriteNotebookText(*second), text);
    EXPECT_TRUE(alerts.entries().empty());
}

} // namespace
} // namespace qv
