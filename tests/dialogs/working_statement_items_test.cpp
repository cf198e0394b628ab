// The Make Working Statement items bring the selected statement into force; they must send
// the "on" code, never the "off" one. Stop Working Statement takes it out again.

#include <gtest/gtest.h>

#include "math/knowledge.h"
#include "math/store.h"
#include "notebook/selection.h"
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

} // namespace
} // namespace qv
