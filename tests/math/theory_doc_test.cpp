/*
 * Checks how selected rows are grouped into a sub-theory, where new rows are inserted, how nested
 * theories relate, and how runaway recursion is stopped. Rows lie in a flat list and form groups
 * by indent: a row leads the deeper rows that follow it. GroupIntoSubTheory takes no arguments and
 * works on the notebook's selection, so each grouping test builds its rows and sets the selection
 * first, then examines the tree, the undo result or the recorded undo calls.
 */
#include "math/theory.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "math/declarations.h"
#include "math/document_undo.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class Theories : public test::NotebookFixture {
protected:
    // Appends one blank row for each level and returns the rows in that order, so that tests can
    // later recognise the same objects in another place. The indent is written after the append,
    // so the listed level is the one that stays.
    std::vector<MathObj> AddRows(MathObj theory, const std::vector<uint8_t>& levels) {
        std::vector<MathObj> rows;
        for (uint8_t level : levels) {
            MathObj row = NewBlankRowObj();
            AppendRow(row, theory);
            Blk(row).indent = level;
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(Theories, FirstRowsOfEachKindOfTheory) {
    MathObj sub = AddSubTheory();
    EXPECT_EQ(FirstProp(root()), 2);
    EXPECT_EQ(FirstProp(sub), 1);
    test::ObjPtr sum = test::ReadOwned("a+b");
    // A sum is no theory: the call raises an assertion and still answers 0. The assertion has to
    // be announced before the call.
    test::expectAssertion("FirstProp");
    EXPECT_EQ(FirstProp(sum.get()), 0);
}

TEST_F(Theories, GroupingMovesTheSelectedRowsWithTheirGroups) {
    // With levels 0, 1, 2, 0, selecting the second row also takes the third, because 2 is deeper
    // than 1. The fourth row, at 0, ends the group.
    const std::vector<MathObj> rows = AddRows(root(), {0, 1, 2, 0});
    SelectObj(rows[1], SEL_WHOLE);
    GroupIntoSubTheory();
    MathObj sub = GetSubObj(root(), ROOT_FIRST_ROW + 1);
    ASSERT_EQ(ObjType(sub), 'T');
    // The sub-theory takes over the level of the row it replaces, and the moved rows are counted
    // from there: 1 becomes 0 and 2 becomes 1.
    EXPECT_EQ(Blk(sub).indent, 1);
    ASSERT_EQ(SubObjCount(sub), 3);
    EXPECT_EQ(GetSubObj(sub, 1), rows[1]);
    EXPECT_EQ(GetSubObj(sub, 2), rows[2]);
    EXPECT_EQ(Blk(rows[1]).indent, 0);
    EXPECT_EQ(Blk(rows[2]).indent, 1);
    EXPECT_EQ(GetSubObj(root(), ROOT_FIRST_ROW + 2), rows[3]);
    // Two of the four rows moved out and one sub-theory came in, which leaves three.
    EXPECT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 3);
    // Undo takes the sub-theory away and puts the rows back where they were.
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Rows are fetched from the root again, because undo may put back copies and the old
        // handles prove nothing.
        MathObj row = GetSubObj(root(), ROOT_FIRST_ROW + i);
        EXPECT_EQ(ObjType(row), 'B');
        EXPECT_EQ(Blk(row).indent, i < 3 ? i : 0);
    }
}

// A follower's expression selected before its header: the new sub-theory goes in beside the
// follower, inside the header's group, and moving that group must leave it where it is.
TEST_F(Theories, GroupingAHeaderSelectedAfterItsFollowerKeepsTheTreeATree) {
    const std::vector<MathObj> rows = {AddStatement("a=1"), AddStatement("b=2"),
                                       AddStatement("c=3")};
    // Makes the second statement a follower of the first, so the two form one group.
    Blk(rows[1]).indent = 1;
    for (const char* name : {"a", "b", "c"}) {
        DeclareVar(name, CLASS_VARIABLE, root());
    }
    RebuildKnowledge(root());
    // Set as a walk of clicks left it; selecting the header through the selection commands
    // takes the follower's entry away.
    SelectObj(GetSubObj(rows[1], 0), SEL_WHOLE);
    notebook->selection[1].obj = rows[0];
    notebook->selection[1].pos = SEL_WHOLE;
    // A null object ends the selection, which leaves exactly two entries: the follower's
    // expression, then its header.
    notebook->selection[2].obj = nullptr;
    // The state is kept as text because handles cannot be compared once undo has put back copies.
    const std::string before = test::DumpObj(root());
    GroupIntoSubTheory();
    MathObj sub = ParentOf(rows[0]);
    ASSERT_EQ(ObjType(sub), 'T');
    EXPECT_EQ(ParentOf(sub), root());
    EXPECT_EQ(ParentOf(rows[1]), sub);
    // The count of three is the place before the first row plus the header and its follower. The
    // third statement is outside the group and must come right after the sub-theory.
    EXPECT_EQ(SubObjCount(sub), 3);
    EXPECT_EQ(GetSubObj(root(), IndexInParent(sub) + 1), rows[2]);
    // Undo puts back copies of the rows as they were.
    DoUndo();
    EXPECT_EQ(test::DumpObj(root()), before);
}

// What an engine step records for Undo goes to the undo provider installed, in the order the
// step changes the rows: a provider that only records shows the steps reach no other record.
class RecordingUndo final : public DocumentUndo {
public:
    // The letter tells which method was called and the object is its main argument. Positions,
    // flags and second objects are not kept, so tests cannot check them here.
    struct Call {
        char kind = ' ';
        MathObj obj = nullptr;
    };
    void reset() override { calls.push_back({'R', nullptr}); }
    void save(MathObj parent, int32_t /*index*/) override { calls.push_back({'S', parent}); }
    void saveRowInserted(MathObj row) override { calls.push_back({'I', row}); }
    void saveRowDeleted(MathObj row) override { calls.push_back({'D', row}); }
    int32_t length() override { return static_cast<int32_t>(calls.size()); }
    void saveInForce(MathObj row, bool /*was*/, int32_t /*at*/) override {
        calls.push_back({'W', row});
    }
    void saveRederived(MathObj conclusion) override { calls.push_back({'C', conclusion}); }
    void saveBinding(MathObj name, MathObj /*decl*/) override { calls.push_back({'B', name}); }
    void refreshSaved(MathObj obj) override { calls.push_back({'F', obj}); }
    void rowTakenAway(MathObj row) override { calls.push_back({'T', row}); }
    void saveOutdated(MathObj conclusion) override { calls.push_back({'O', conclusion}); }
    void saveBroken(MathObj conclusion, MathObj /*source*/) override {
        calls.push_back({'K', conclusion});
    }
    bool holdsReplayedState() override { return false; }
    bool mayTakeBindings() override { return true; }
    // A batch is recorded as one entry for each binding, so it looks the same as separate
    // saveBinding calls.
    void saveBindings(std::span<const NameBinding> bindings) override {
        for (const NameBinding& binding : bindings) {
            calls.push_back({'B', binding.name});
        }
    }

    std::vector<Call> calls;
};

TEST_F(Theories, GroupingRecordsTheNewTheoryAndEachMovedRowWithTheUndoProvider) {
    const std::vector<MathObj> rows = AddRows(root(), {0, 1, 2, 0});
    SelectObj(rows[1], SEL_WHOLE);
    RecordingUndo undo;
    {
        // The block limits the recorder to the grouping itself, so the check at the end of the
        // test asks the document's own record again.
        const ScopedSeam<DocumentUndo> installed(undo);
        GroupIntoSubTheory();
    }
    MathObj sub = GetSubObj(root(), ROOT_FIRST_ROW + 1);
    ASSERT_EQ(ObjType(sub), 'T');
    // The order matters: the record is reset, the new theory is noted as inserted, and then the
    // rows are noted as deleted from top to bottom.
    const std::vector<RecordingUndo::Call> expected = {
        {'R', nullptr}, {'I', sub}, {'D', rows[1]}, {'D', rows[2]}};
    ASSERT_EQ(undo.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(undo.calls[i].kind, expected[i].kind);
        EXPECT_EQ(undo.calls[i].obj, expected[i].obj);
    }
    // The document's own record saw none of it: there is nothing to take back.
    EXPECT_FALSE(UndoStarted() && _undoCount > 0);
}

TEST_F(Theories, GroupingNothingMakesASubTheoryWithAPlaceholder) {
    AddRows(root(), {0});
    // With nothing selected, the new theory goes in after the existing row and gets one statement
    // holding a placeholder. That placeholder becomes the selection.
    GroupIntoSubTheory();
    MathObj sub = GetSubObj(root(), ROOT_FIRST_ROW + 1);
    ASSERT_EQ(ObjType(sub), 'T');
    ASSERT_EQ(SubObjCount(sub), 2);
    MathObj statement = GetSubObj(sub, 1);
    EXPECT_EQ(test::DumpObj(statement), "(A 0 (?))");
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(notebook->selection[0].obj, GetSubObj(statement, 0));
}

TEST_F(Theories, GroupingRowsOfUnrelatedTheoriesIsRefused) {
    MathObj left = AddSubTheory();
    MathObj right = AddSubTheory();
    const std::vector<MathObj> a = AddRows(left, {0});
    const std::vector<MathObj> b = AddRows(right, {0});
    SelectObj(a[0], SEL_WHOLE);
    // The second call adds to the selection, so it now spans two sibling theories, neither of
    // which contains the other.
    SelectObj(b[0], SEL_WHOLE);
    try {
        GroupIntoSubTheory();
        ADD_FAILURE() << "rows of sibling theories were grouped";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, IncompatTheoryError);
    }
    // The refusal must come before the tree is changed: both theories are still in the root and
    // the row is still in its own.
    EXPECT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 2);
    EXPECT_EQ(GetSubObj(left, 1), a[0]);
}

TEST_F(Theories, RowsGoAfterTheGroupOfTheSelectedRow) {
    const std::vector<MathObj> rows = AddRows(root(), {0, 1, ROW_CONTINUES, 0});
    MathObj row = NewBlankRowObj();
    // The selected row only continues the one above it, so the new row takes the level of that
    // row, 1, and lands directly behind the continuation.
    InsertRowAfter(row, rows[2]);
    EXPECT_EQ(IndexInParent(row), ROOT_FIRST_ROW + 3);
    EXPECT_EQ(Blk(row).indent, 1);
    MathObj deeper = NewBlankRowObj();
    // The group of the first row now includes the row just inserted, so this one goes in behind it
    // at offset 4, one level deeper than the first row's 0.
    InsertRowAfterIndented(deeper, rows[0]);
    EXPECT_EQ(IndexInParent(deeper), ROOT_FIRST_ROW + 4);
    EXPECT_EQ(Blk(deeper).indent, 1);
}

TEST_F(Theories, DeeperRelativeOfNestedObjects) {
    MathObj sub = AddSubTheory();
    MathObj inner = AddSubTheory(sub);
    MathObj other = AddSubTheory();
    // When one object contains the other, the inner one is the answer, whichever is passed first.
    // An object is its own relative, while siblings and null give null.
    EXPECT_EQ(DeeperRelative(inner, root()), inner);
    EXPECT_EQ(DeeperRelative(sub, inner), inner);
    EXPECT_EQ(DeeperRelative(sub, sub), sub);
    EXPECT_EQ(DeeperRelative(sub, other), nullptr);
    EXPECT_EQ(DeeperRelative(sub, nullptr), nullptr);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Recurses with about a kilobyte a frame until the guard throws; answers the code and depth.
struct GuardResult {
    // Stays 0 when the guard did not throw before the depth limit of the test.
    int32_t code = 0;
    int depth = 0;
};

GuardResult RecurseUntilGuard(MathObj obj, int depth) {
    // The volatile array makes each level use real stack space that the compiler may not drop.
    std::array<volatile char, 1000> frame{};
    frame[0] = 1;
    try {
        ErrorFrame guard;
        CheckStackDepth(obj);
    } catch (const QvError& e) {
        return GuardResult{e.code, depth};
    }
    // Ends the recursion if the guard never throws, so that the test fails on the code 0 instead
    // of running out of stack.
    if (depth > 10'000) {
        return GuardResult{0, depth};
    }
    GuardResult inner = RecurseUntilGuard(obj, depth + 1);
    // Adds 0, since the first byte is 1. Reading the array after the inner call keeps this frame
    // alive during it and prevents a tail call that would reuse the stack.
    inner.depth += frame[0] - 1;
    return inner;
}

TEST_F(Theories, DeepRecursionStopsWithTheRecursiveDefinitionError) {
    test::ObjPtr x = test::ReadOwned("x");
    // At normal depth the check must pass silently; an exception here would fail the test.
    CheckStackDepth(x.get());
    const GuardResult result = RecurseUntilGuard(x.get(), 0);
    EXPECT_EQ(result.code, RecursiveDefineError);
    // The lower bound leaves room for honest nesting: 500 levels of about a kilobyte are roughly
    // half a megabyte of stack.
    EXPECT_GT(result.depth, 500);
    EXPECT_LT(result.depth, 10'000);
}

} // namespace
} // namespace qv
