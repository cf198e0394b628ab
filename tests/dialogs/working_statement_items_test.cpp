// The Make Working Statement items bring the selected statement into force; they must send
// the "on" code, never the "off" one. Stop Working Statement takes it out again. Each is one
// command for Undo.

#include <string>

#include <gtest/gtest.h>

#include "math/knowledge.h"
#include "math/store.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/notebook_fixture.h"

struct _WidgetRec;

namespace qv {

using Widget = _WidgetRec*;
using XtPointer = void*;

// The interface file binds these; the generated table declares them the same way.
void WkStmtsMakeWkStmtCB(Widget, XtPointer, XtPointer);
void QuorvaneCtxCtxMkWkStmtCB(Widget, XtPointer, XtPointer);
void WkStmtsStopWkStmtCB(Widget, XtPointer, XtPointer);

namespace {

using Callback = void (*)(Widget, XtPointer, XtPointer);

class WorkingStatementItemsTest : public test::NotebookFixture {};

TEST_F(WorkingStatementItemsTest, BothItemsMakeTheSelectedStatementWorking) {
    // No naming question for y: this is about the code the items send.
    _queryDecls = false;
    for (const Callback item : {&WkStmtsMakeWkStmtCB, &QuorvaneCtxCtxMkWkStmtCB}) {
        MathObj row = AddStatement("y=2");
        ASSERT_FALSE(IsInForce(row));
        SelectObj(row, SEL_WHOLE);
        item(nullptr, nullptr, nullptr);
        EXPECT_TRUE(IsInForce(row));
    }
}

// Stop takes the selected statement out of force again, and leaves the others as they are.
TEST_F(WorkingStatementItemsTest, StopTakesTheSelectedStatementOutOfForce) {
    _queryDecls = false;
    MathObj kept = AddStatement("y=2");
    MathObj stopped = AddStatement("z=3");
    for (MathObj row : {kept, stopped}) {
        UnselectAll();
        SelectObj(row, SEL_WHOLE);
        WkStmtsMakeWkStmtCB(nullptr, nullptr, nullptr);
        ASSERT_TRUE(IsInForce(row));
    }
    UnselectAll();
    SelectObj(stopped, SEL_WHOLE);
    WkStmtsStopWkStmtCB(nullptr, nullptr, nullptr);
    EXPECT_FALSE(IsInForce(stopped));
    EXPECT_TRUE(IsInForce(kept));
}

// y = 2 in force, y = 1 above it not, and a row inserted by the command before. Make Working
// Statement on y = 1 takes y = 2 out of force; Stop on y = 2 takes it out. Undo takes back
// the item's flags, and only them: the earlier command's row stays; Undo again redoes them.
TEST_F(WorkingStatementItemsTest, UndoTakesBackTheFlagsTheItemChangedAndNothingBefore) {
    struct Case {
        const char* what;
        Callback item;
        bool olderSelected;
        // The flags of y = 1 and y = 2 after the item.
        bool olderAfter;
        bool newerAfter;
    };
    const Case cases[] = {
        {"make working", &WkStmtsMakeWkStmtCB, true, true, false},
        {"stop working", &WkStmtsStopWkStmtCB, false, false, false},
    };
    _queryDecls = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notebook = test::OpenTestNotebook();
        MathObj older = AddStatement("y=1");
        MathObj newer = AddWorking("y=2");
        RebuildKnowledge(root());
        ASSERT_FALSE(IsInForce(older));
        ASSERT_TRUE(IsInForce(newer));
        UndoReset();
        MathObj earlier = AddStatement("z=3");
        UndoSavePropIns(earlier);
        UnselectAll();
        SelectObj(c.olderSelected ? older : newer, SEL_WHOLE);
        c.item(nullptr, nullptr, nullptr);
        ASSERT_EQ(IsInForce(older), c.olderAfter);
        ASSERT_EQ(IsInForce(newer), c.newerAfter);

        DoUndo();
        EXPECT_FALSE(IsInForce(older));
        EXPECT_TRUE(IsInForce(newer));
        EXPECT_EQ(ParentOf(earlier), root()) << "Undo took back the command before";
        DoUndo();
        EXPECT_EQ(IsInForce(older), c.olderAfter);
        EXPECT_EQ(IsInForce(newer), c.newerAfter);
    }
}

} // namespace
} // namespace qv
