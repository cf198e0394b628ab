// A full undo record takes no more entries; names bound by a knowledge rebuild after it filled
// are passed over without logging the overflow once per name.

#include <cstdint>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/undo.h"
#include "support/assertion_expectations.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class UndoOverflow : public test::NotebookFixture {};

TEST_F(UndoOverflow, BindingsAfterTheRecordFilledAreNotRecordedNorLogged) {
    MathObj root = notebook->root;
    (void)DeclareVar("x", CLASS_VARIABLE, root);
    MathObj row = NewStatementObj(NewNameObj("x"));
    AppendRow(row, root);
    // The save that fills the record logs the overflow, once.
    test::expectAssertion("UndoSaveOflow");
    while (_undoCount < UNDO_CAPACITY) {
        UndoSave(row, 0);
    }
    ASSERT_EQ(_undoOwner, notebook.get());
    // Each would bind to the declaration; none is recorded, and the test's assertion log
    // check sees no line for any of them.
    for (int32_t i = 0; i < 1000; ++i) {
        UndoSaveBinding(GetSubObj(row, 0));
    }
    EXPECT_EQ(_undoCount, UNDO_CAPACITY);
}

} // namespace
} // namespace qv
