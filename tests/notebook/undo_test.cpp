#include "notebook/undo.h"

#include <gtest/gtest.h>

#include "display/notebook_fonts.h"
#include "math/store.h"
#include "math/types.h"
#include "support/assertion_expectations.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::DumpObj;

class Undo : public test::NotebookFixture {};

TEST_F(Undo, AlternatesBetweenOldAndNew) {
    MathObj row = AddStatement("1+2");
    UndoReset();
    UndoSave(row, 0);
    SetSubObj(row, 0, test::ReadExpr("3"));
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (i 1) (i 2))");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 3)");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (i 1) (i 2))");
}

TEST_F(Undo, UndoingARowInsertionRemovesItAndRedoPutsItBack) {
    MathObj row = NewBlankRowObj();
    AppendRow(row, root());
    UndoReset();
    UndoSavePropIns(row);
    DoUndo();
    EXPECT_EQ(SubObjCount(root()), ROOT_FIRST_ROW);
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 1);
    EXPECT_EQ(GetSubObj(root(), ROOT_FIRST_ROW), row);
}

TEST_F(Undo, EntriesReplayInReverse) {
    AppendRow(NewBlankRowObj(), root());
    MathObj first = NewBlankRowObj();
    MathObj second = NewBlankRowObj();
    UndoReset();
    InsertSubObj(root(), ROOT_FIRST_ROW, first);
    UndoSavePropIns(first);
    // Recorded after the first insertion, so its index counts the first row.
    InsertSubObj(root(), ROOT_FIRST_ROW + 2, second);
    UndoSavePropIns(second);
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 1);
    EXPECT_NE(GetSubObj(root(), ROOT_FIRST_ROW), first);
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 3);
    EXPECT_EQ(GetSubObj(root(), ROOT_FIRST_ROW), first);
    EXPECT_EQ(GetSubObj(root(), ROOT_FIRST_ROW + 2), second);
}

TEST_F(Undo, OverflowIsReportedAndTheKeptEntriesReplay) {
    MathObj row = AddStatement("1");
    UndoReset();
    for (int32_t i = 0; i < UNDO_CAPACITY - 1; ++i) {
        UndoSave(row, 0);
    }
    EXPECT_EQ(_undoCount, UNDO_CAPACITY - 1);
    test::expectAssertion("UndoSaveOflow");
    UndoSave(row, 0);
    EXPECT_EQ(_undoCount, UNDO_OVERFLOWED);
    test::expectAssertion("UndoSaveOflow");
    UndoSave(row, 0);
    EXPECT_EQ(_undoCount, UNDO_OVERFLOWED);
    SetSubObj(row, 0, test::ReadExpr("2"));
    DoUndo();
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(TooManyUndosError));
    EXPECT_EQ(DumpObj(Expr(row)), "(i 1)");
}

TEST_F(Undo, UndoInAnotherNotebookDoesNothing) {
    MathObj row = AddStatement("1");
    UndoReset();
    UndoSave(row, 0);
    SetSubObj(row, 0, test::ReadExpr("2"));
    Notebook other;
    other.makeCurrent();
    DoUndo();
    notebook->makeCurrent();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 2)");
    EXPECT_EQ(_undoOwner, notebook.get());
}

TEST_F(Undo, ADestroyedNotebookTakesItsRecordAndSettingsWithIt) {
    auto other = std::make_unique<Notebook>();
    other->makeCurrent();
    MathObj row = AddStatement("1", other->root);
    UndoReset();
    UndoSave(row, 0);
    (void)SetNotebookFonts(&other->settings);
    ASSERT_EQ(_undoOwner, other.get());
    other.reset();
    EXPECT_EQ(_undoOwner, nullptr);
    EXPECT_EQ(_undoCount, 0);
    EXPECT_EQ(_curSettingsRec, nullptr);
    EXPECT_EQ(_curNotebook, nullptr);
    EXPECT_EQ(_curTheoryRoot, nullptr);
    notebook->makeCurrent();
}

TEST_F(Undo, EntriesOfANotebookGoWithItEvenWhenAnotherOwnsTheRecord) {
    auto other = std::make_unique<Notebook>();
    other->makeCurrent();
    MathObj theirs = AddStatement("1", other->root);
    UndoReset();
    UndoSave(theirs, 0);
    notebook->makeCurrent();
    MathObj mine = AddStatement("2");
    test::expectAssertion("UndoSaveNB");
    UndoSave(mine, 0);
    ASSERT_EQ(_undoOwner, notebook.get());
    ASSERT_EQ(_undoCount, 2);
    other.reset();
    EXPECT_EQ(_undoCount, 0);
    EXPECT_EQ(_undoOwner, nullptr);
}

} // namespace
} // namespace qv
