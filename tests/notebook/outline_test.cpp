/*
 * Checks the outline of a notebook, where rows form a flat list under the root and nesting exists
 * only as a level stored in each row. The tests build rows from a list of levels, run a command or
 * a move on them, and then compare the order by object identity and the levels by value.
 * Selection, undo record and changed flag outlive a single command, so a test resets them wherever
 * its result depends on them. Table-driven tests also empty the root before each case.
 */
#include "notebook/outline.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/assertion_expectations.h"
#include "support/bell_count.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// The mark shares the indent byte with the ordinary depths, so a row that becomes a continuation
// loses its old depth.
constexpr uint8_t CONT = ROW_CONTINUES;

class Outline : public test::NotebookFixture {
protected:
    // Blank rows with the given levels, appended to the root.
    std::vector<MathObj> AddRows(const std::vector<uint8_t>& levels) {
        // The rows are returned in the order they were added. After a move, this list still names
        // each row, while Row(i) tells what now stands at a position.
        std::vector<MathObj> rows;
        for (uint8_t level : levels) {
            MathObj row = NewBlankRowObj();
            AppendRow(row, root());
            Blk(row).indent = level;
            rows.push_back(row);
        }
        return rows;
    }
    // Row i of the root, counted from its first row.
    [[nodiscard]] MathObj Row(int32_t i) const { return GetSubObj(root(), ROOT_FIRST_ROW + i); }
    static bool Collapsed(MathObj obj) { return (Blk(obj).flags & OBJ_COLLAPSED) != 0; }
};

// The row and both results count from the root's first row. The ends are exclusive, so a groupEnd
// equal to the number of levels means that the group reaches the last row.
struct GroupCase {
    const char* name;
    std::vector<uint8_t> levels;
    int32_t row;
    int32_t groupEnd;
    int32_t nextStart;
};

// In levels 0, 1, CONT, 2, 0 the group of row 0 ends at 4, the next row at its own level, while
// the next line already starts at 1. A continuation owns no deeper rows: in 0, CONT, CONT, 1 the
// group of row 1 stops at 3, before the row of level 1.
const GroupCase GROUP_CASES[] = {
    {"a deeper row after a row is its group", {0, 1, 0}, 0, 2, 1},
    {"a sibling ends the group", {0, 0}, 0, 1, 1},
    {"continuations and deeper rows belong", {0, 1, CONT, 2, 0}, 0, 4, 1},
    {"a continuation's group is its run", {0, CONT, CONT, 1}, 1, 3, 3},
    {"a row's continuations belong to its line", {0, CONT, 0}, 0, 2, 2},
    {"the group runs to the last row", {0, 1, 1}, 0, 3, 1},
    {"a shallower row ends the group", {1, 2, 0}, 0, 2, 1},
    {"the last row", {0, 0}, 1, 2, 2},
};

TEST_F(Outline, GroupArithmetic) {
    for (const GroupCase& c : GROUP_CASES) {
        SCOPED_TRACE(c.name);
        DeleteSubObjs(root(), ROOT_FIRST_ROW, SubObjCount(root()));
        AddRows(c.levels);
        EXPECT_EQ(RowGroupEnd(root(), ROOT_FIRST_ROW + c.row) - ROOT_FIRST_ROW, c.groupEnd);
        EXPECT_EQ(NextRowStart(root(), ROOT_FIRST_ROW + c.row) - ROOT_FIRST_ROW, c.nextStart);
    }
}

TEST_F(Outline, IndentingTwiceMakesAChildThenAContinuation) {
    const std::vector<MathObj> rows = AddRows({0, 0});
    SelRec entry{rows[1], SEL_WHOLE};
    entry.indentRow();
    EXPECT_EQ(Blk(rows[1]).indent, 1);
    EXPECT_EQ(Row(1), rows[1]);
    // The first indent left the entry selected. Clearing that lets the count below show what the
    // second indent selects by itself.
    UnselectAll();
    entry.indentRow();
    EXPECT_EQ(Blk(rows[1]).indent, CONT);
    EXPECT_EQ(Row(1), rows[1]);
    EXPECT_EQ(SelectionCount(), 1);
    UnselectAll();
    // Leaving the continuation state leads to level 1, a child of the line, and not straight back
    // to level 0.
    entry.outdentRow();
    EXPECT_EQ(Blk(rows[1]).indent, 1);
}

// A move is recorded as its rows deleted and inserted again: Undo puts every row back where
// it was, at its old level.
TEST_F(Outline, UndoPutsMovedRowsBackWithTheirLevels) {
    const std::vector<MathObj> rows = AddRows({0, 1, 0, 0});
    UndoReset();
    // Moves row 0 with its group, rows 0 and 1, under the last row. The group shifts as a whole,
    // levels 0 and 1 becoming 1 and 2, and the order becomes 2, 3, 0, 1, which is why old row 3 is
    // then found at position 1.
    MoveRows(root(), ROOT_FIRST_ROW, ROOT_FIRST_ROW + 3, /*afterGroup=*/false, /*asChild=*/true,
             /*asContinuation=*/false);
    ASSERT_EQ(Row(1), rows[3]);
    EXPECT_EQ(Blk(rows[0]).indent, 1);
    EXPECT_EQ(Blk(rows[1]).indent, 2);
    DoUndo();
    // Undo has to take out the inserted rows as well as bring back the deleted ones; a wrong count
    // would show that only half was done.
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 4);
    std::vector<uint8_t> levels;
    for (int32_t i = 0; i < 4; ++i) {
        levels.push_back(Blk(Row(i)).indent);
    }
    EXPECT_EQ(levels, (std::vector<uint8_t>{0, 1, 0, 0}));
    // Identity is checked for the two rows that did not move; the moved pair is checked through
    // the levels above.
    EXPECT_EQ(Row(2), rows[2]);
    EXPECT_EQ(Row(3), rows[3]);
}

TEST_F(Outline, IndentingAShallowerRowMovesItAfterTheGroup) {
    const std::vector<MathObj> rows = AddRows({0, 1, 2, 0});
    SelRec entry{rows[1], SEL_WHOLE};
    UnselectAll();
    // The group goes along, so levels 0, 1, 2, 0 become 0, 0, 1, 0. Row 1 and its child already
    // end the parent's group, so there is nothing to move past and the order stays.
    entry.outdentRow();
    EXPECT_EQ(Blk(rows[1]).indent, 0);
    EXPECT_EQ(Blk(rows[2]).indent, 1);
    EXPECT_EQ(Row(1), rows[1]);
    EXPECT_EQ(Row(2), rows[2]);
}

TEST_F(Outline, ALineStartsAtItsFirstNonContinuationRow) {
    const std::vector<MathObj> rows = AddRows({0, 1, CONT, CONT});
    // The search runs backwards over both continuations, from row 3 to row 1, and stops at the
    // first row with a depth of its own.
    EXPECT_EQ(StartOfRowProp(rows[3]), rows[1]);
    EXPECT_EQ(StartOfRowProp(rows[1]), rows[1]);
    EXPECT_EQ(StartOfRowProp(rows[0]), rows[0]);
    Blk(rows[0]).indent = CONT;
    Blk(rows[1]).indent = CONT;
    // A theory whose first row continues a line stops there.
    test::expectAssertion("StartOfRowProp: All inline.");
    EXPECT_EQ(StartOfRowProp(rows[3]), rows[0]);
}

struct RowMoveCase {
    const char* name;
    std::vector<uint8_t> levels;
    int32_t row;
    void (SelRec::*command)();
    // The rows afterwards, as indexes into `levels`, and their levels.
    std::vector<int32_t> order;
    // Listed by new position: after[k] is the level of row order[k], not of the row that stood at
    // k before.
    std::vector<uint8_t> after;
    bool changed;
};

// Indenting row 3 of levels 1, 0, 2, 0 looks back for a row at level 1, finds row 0 and moves
// there, giving the order 0, 3, 1, 2. In 0, 2, 0 no row has level 1, so nothing moves. Outdenting
// row 1 of 0, 1, 1 has to move it behind row 2, which would otherwise turn into its child. The
// changed flag stays false only for the first row; other refusals still set it.
const RowMoveCase ROW_MOVE_CASES[] = {
    {"the first row is not indented", {1, 0}, 0, &SelRec::indentRow, {0, 1}, {1, 0}, false},
    {"the first row is not outdented", {1, 0}, 0, &SelRec::outdentRow, {0, 1}, {1, 0}, false},
    {"a row as deep as the line before becomes its child",
     {0, 0},
     1,
     &SelRec::indentRow,
     {0, 1},
     {0, 1},
     true},
    {"a deeper row becomes a continuation", {0, 1}, 1, &SelRec::indentRow, {0, 1}, {0, CONT}, true},
    {"a continuation is not indented further",
     {0, CONT},
     1,
     &SelRec::indentRow,
     {0, 1},
     {0, CONT},
     true},
    {"a shallower row joins the nearest group one level down",
     {1, 0, 2, 0},
     3,
     &SelRec::indentRow,
     {0, 3, 1, 2},
     {1, 1, 0, 2},
     true},
    {"a shallower row without a group one level down stays",
     {0, 2, 0},
     2,
     &SelRec::indentRow,
     {0, 1, 2},
     {0, 2, 0},
     true},
    {"a continuation becomes a child of its line",
     {0, CONT},
     1,
     &SelRec::outdentRow,
     {0, 1},
     {0, 1},
     true},
    {"a child moves after its parent's group",
     {0, 1, 1},
     1,
     &SelRec::outdentRow,
     {0, 2, 1},
     {0, 1, 0},
     true},
    {"a top-level row stays", {0, 0}, 1, &SelRec::outdentRow, {0, 1}, {0, 0}, true},
};

TEST_F(Outline, IndentAndOutdentMoveTheEntrysRow) {
    for (const RowMoveCase& c : ROW_MOVE_CASES) {
        SCOPED_TRACE(c.name);
        // The command of the previous case left one of its rows selected, so the selection is
        // cleared before those rows are deleted.
        UnselectAll();
        DeleteSubObjs(root(), ROOT_FIRST_ROW, SubObjCount(root()));
        const std::vector<MathObj> rows = AddRows(c.levels);
        // Cleared after the rows are built, so that a set flag can come only from the command.
        notebook->changed = false;
        SelRec entry{rows[static_cast<size_t>(c.row)], SEL_WHOLE};
        (entry.*c.command)();
        for (size_t k = 0; k < c.order.size(); ++k) {
            EXPECT_EQ(Row(static_cast<int32_t>(k)), rows[static_cast<size_t>(c.order[k])])
                << "position " << k;
            EXPECT_EQ(Blk(Row(static_cast<int32_t>(k))).indent, c.after[k]) << "position " << k;
        }
        // Every command, done or refused, selects the entry again.
        EXPECT_EQ(SelectionCount(), 1);
        EXPECT_EQ(notebook->changed, c.changed);
    }
}

TEST_F(Outline, ARowThatCannotGoFurtherRingsTheBell) {
    // The refusals are the two ends of the scale: a continuation cannot go deeper and level 0
    // cannot go shallower. The other cases guard against a bell that rings on success.
    struct Case {
        const char* name;
        std::vector<uint8_t> levels;
        void (SelRec::*command)();
        int32_t rings;
    };
    const Case cases[] = {
        {"indenting a continuation", {0, CONT}, &SelRec::indentRow, 1},
        {"outdenting a top-level row", {0, 0}, &SelRec::outdentRow, 1},
        {"indenting a row", {0, 0}, &SelRec::indentRow, 0},
        {"outdenting a child", {0, 1}, &SelRec::outdentRow, 0},
        {"outdenting a continuation", {0, CONT}, &SelRec::outdentRow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), ROOT_FIRST_ROW, SubObjCount(root()));
        const std::vector<MathObj> rows = AddRows(c.levels);
        test::BellCount bell;
        SelRec entry{rows[1], SEL_WHOLE};
        (entry.*c.command)();
        EXPECT_EQ(bell.rings, c.rings);
    }
}

TEST_F(Outline, AnEntryOutsideTheNotebookIsLeftAlone) {
    // The expression is owned here and hangs under no root, so the commands cannot find a row for
    // it. Each call raises the assertion once and therefore needs an expectation of its own.
    test::ObjPtr loose = test::ReadOwned("a");
    SelRec entry{loose.get(), SEL_WHOLE};
    test::expectAssertion("GetSelProp detached");
    entry.indentRow();
    test::expectAssertion("GetSelProp detached");
    entry.outdentRow();
    EXPECT_EQ(SelectionCount(), 0);
    EXPECT_FALSE(notebook->changed);
}

TEST_F(Outline, EscapeInterruptsCollapsingAndTheNotebookCountsAsChanged) {
    std::vector<uint8_t> levels;
    // Levels alternate 0 and 1, which gives each even row a group to collapse. Three polling
    // periods of rows make the loop long enough to reach a check for Escape.
    levels.reserve(size_t{3} * ABORT_POLL_PERIOD);
    for (int32_t i = 0; i < 3 * ABORT_POLL_PERIOD; ++i) {
        levels.push_back(static_cast<uint8_t>(i % 2));
    }
    (void)AddRows(levels);
    notebook->changed = false;
    test::EscapeHeld escape;
    // Declared after the key source it installs, so it is destroyed first and the source is never
    // left installed once gone.
    ScopedSeam<KeyEventSource> installed(escape);
    // The throw leaves CollapseAll midway, when rows may already be collapsed, so the changed flag
    // must not depend on the loop running to its end.
    EXPECT_EQ(test::ThrownCode([] { CollapseAll(1); }), oUserInterruptError);
    EXPECT_TRUE(notebook->changed);
}

TEST_F(Outline, CollapseAllThenExposeAllRestoresEveryGroup) {
    const std::vector<MathObj> rows = AddRows({0, 1, 0, 1, 0});
    MathObj statement = AddStatement("a+b");
    MathObj sum = Expr(statement);
    // Collapsing all works on rows and leaves this flag as it is. Exposing all reaches into the
    // expressions of statements too and clears it.
    Blk(sum).flags |= OBJ_COLLAPSED;
    CollapseAll(1);
    // Only rows 0 and 2 are followed by a deeper row; the others have nothing to hide and stay
    // unmarked.
    EXPECT_TRUE(Collapsed(rows[0]));
    EXPECT_FALSE(Collapsed(rows[1]));
    EXPECT_TRUE(Collapsed(rows[2]));
    EXPECT_FALSE(Collapsed(rows[3]));
    EXPECT_FALSE(Collapsed(rows[4]));
    EXPECT_TRUE(Collapsed(sum));
    CollapseAll(0);
    for (MathObj row : rows) {
        EXPECT_FALSE(Collapsed(row));
    }
    EXPECT_FALSE(Collapsed(sum));
}

// Collapsing and exposing change the rows' collapsed flags, which the notebook keeps, and record
// none of it: each ends the record of the command before (a row inserted), whose Undo would
// otherwise take that row away from under rows collapsed since.
TEST_F(Outline, CollapsingOrExposingEndsTheRecordOfTheCommandBefore) {
    struct Case {
        const char* name;
        void (*command)();
        // Whether the rows start collapsed, for the commands that expose them.
        bool collapsedBefore;
    };
    const Case cases[] = {
        {"Collapse All", [] { CollapseAll(1); }, false},
        {"Expose All", [] { CollapseAll(0); }, true},
        {"Collapse", [] { IndentSelected(1); }, false},
        {"Expose", [] { IndentSelected(0); }, true},
        {"the double click's toggle", [] { (void)ToggleCollapseSelected(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSubObjs(root(), ROOT_FIRST_ROW, SubObjCount(root()));
        const std::vector<MathObj> rows = AddRows({0, 1});
        if (c.collapsedBefore) {
            Blk(rows[0]).flags |= OBJ_COLLAPSED;
        }
        UndoReset();
        // The insertion is recorded once the row is in place, right after a reset, so Undo would
        // have exactly this row to take away.
        MathObj inserted = NewBlankRowObj();
        AppendRow(inserted, root());
        UndoSavePropIns(inserted);
        UnselectAll();
        SelectObj(rows[0], SEL_WHOLE);
        c.command();
        // Without this check a command that did nothing would stop the test from proving anything
        // about the record.
        ASSERT_NE(Collapsed(rows[0]), c.collapsedBefore);
        DoUndo();
        // The two original rows and the inserted one: Undo finds an empty record and changes
        // neither the rows nor their collapsed state.
        EXPECT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 3);
        EXPECT_EQ(Row(2), inserted);
        EXPECT_NE(Collapsed(rows[0]), c.collapsedBefore);
    }
}

TEST_F(Outline, ALockedRowStaysAsItIs) {
    const std::vector<MathObj> rows = AddRows({0, 1, 0});
    Blk(rows[0]).flags |= OBJ_LOCKED_ROW;
    Blk(rows[2]).flags |= OBJ_LOCKED_ROW;
    // Collapsing all passes over a locked row in silence, whereas moving one into a line throws.
    CollapseAll(1);
    EXPECT_FALSE(Collapsed(rows[0]));
    try {
        MoveRows(root(), ROOT_FIRST_ROW + 2, ROOT_FIRST_ROW, false, false,
                 /*asContinuation=*/true);
        ADD_FAILURE() << "a locked row became a continuation";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, CantDoItToLockedPropError);
    }
    // The refusal has to come before the row is taken out or given a new level.
    EXPECT_EQ(Row(2), rows[2]);
    EXPECT_EQ(Blk(rows[2]).indent, 0);
}

TEST_F(Outline, ExposingARowOpensTheGroupsAboveIt) {
    const std::vector<MathObj> rows = AddRows({0, 1, 2});
    Blk(rows[0]).flags |= OBJ_COLLAPSED;
    Blk(rows[1]).flags |= OBJ_COLLAPSED;
    EXPECT_EQ(ExposeRow(rows[2]), rows[2]);
    EXPECT_FALSE(Collapsed(rows[0]));
    EXPECT_FALSE(Collapsed(rows[1]));
    // A locked row cannot be opened, so the search stops there and returns row 0 in place of the
    // row asked for. A caller must use the returned row, since the wanted one is still hidden.
    Blk(rows[0]).flags |= OBJ_COLLAPSED | OBJ_LOCKED_ROW;
    EXPECT_EQ(ExposeRow(rows[2]), rows[0]);
    EXPECT_TRUE(Collapsed(rows[0]));
}

TEST_F(Outline, ToggleFlipsOnlyRowsWithAGroup) {
    const std::vector<MathObj> rows = AddRows({0, 1, 0});
    SelectObj(rows[0], SEL_WHOLE);
    SelectObj(rows[2], SEL_WHOLE);
    // This row has the flag but no group. After the toggle it is uncollapsed, while row 0, which
    // has a group, is collapsed.
    Blk(rows[2]).flags |= OBJ_COLLAPSED;
    EXPECT_TRUE(ToggleCollapseSelected());
    EXPECT_TRUE(Collapsed(rows[0]));
    EXPECT_FALSE(Collapsed(rows[2]));
}

TEST_F(Outline, ExposingACollapsedSumShowsTheNeighbouringTerm) {
    MathObj row = AddStatement("a+b+c+d");
    MathObj sum = Expr(row);
    Blk(sum).flags |= OBJ_COLLAPSED;
    // For a collapsed sum the indent byte says which term is shown and is no depth. Exposing moves
    // it one step towards the selection, here 2 to 3 and later back to 2, and the sum stays
    // collapsed.
    Blk(sum).indent = 2;
    // A selection right of the shown term shows the next one.
    SelectObj(sum, (3 << SEL_RANGE_SHIFT) | 4);
    IndentSelected(0);
    EXPECT_EQ(Blk(sum).indent, 3);
    EXPECT_TRUE(Collapsed(sum));
    UnselectAll();
    SelectObj(sum, (0 << SEL_RANGE_SHIFT) | 1);
    IndentSelected(0);
    EXPECT_EQ(Blk(sum).indent, 2);
    // The selected range changes along with the shown term: its start stays 0 and its end goes
    // from 1 to 2.
    EXPECT_EQ(notebook->selection[0].pos, (0 << SEL_RANGE_SHIFT) | 2);
    UnselectAll();
    try {
        IndentSelected(0);
        ADD_FAILURE() << "nothing selected was accepted";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, NoSelectionsToExposeError);
    }
}

TEST_F(Outline, APageBreakGoesAfterTheSelectedGroup) {
    const std::vector<MathObj> rows = AddRows({0, 1, 0});
    SelectObj(rows[0], SEL_WHOLE);
    // The break lands at position 2, behind row 1, because putting it directly after the selected
    // row would split the group.
    InsertPageBreakCommand();
    EXPECT_EQ(Row(0), rows[0]);
    EXPECT_EQ(Row(1), rows[1]);
    EXPECT_EQ(ObjType(Row(2)), 'B');
    EXPECT_EQ(Row(3), rows[2]);
    EXPECT_EQ(SelectionCount(), 0);
}

} // namespace
} // namespace qv
