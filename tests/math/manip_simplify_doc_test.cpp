/*
 * Drives the simplify command, and un-calculate once, on statements typed into a notebook. A test
 * adds a row, selects the row or a part of it, runs the command and reads the rows back. The
 * command works on the notebook's current selection, so selecting has to come first. A conclusion
 * lands directly below its source, and the checks cover its text, its place, undo and its
 * re-derivation after an edit.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/manip_commands.h"
#include "math/manip_fixture.h"
#include "math/simplify.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

// The base fixture resets the option key and the macro state before and after a test, so a test
// that holds the key down need not release it.
class SimplifyCommand : public test::ManipFixture {
protected:
    static void Simplify() { ManipSimplify(); }
};

TEST_F(SimplifyCommand, APartGivesTheSimplifiedConclusionOneLevelDeeper) {
    MathObj y = AddStatement("y=2+3");
    // Child 1 of the equation is its right side, 2+3. Only that part is simplified, yet the
    // conclusion restates the whole equation as y=5.
    SelectOnly(GetSubObj(Expr(y), 1));
    Simplify();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    EXPECT_EQ(Text(y), "y=2+3");
    EXPECT_EQ(ObjType(y), 'A');
    ASSERT_EQ(ObjType(c), 'C');
    EXPECT_EQ(Text(c), "y=5");
    EXPECT_EQ(Blk(c).indent, Blk(y).indent + 1);
    EXPECT_EQ(IndexInParent(c), IndexInParent(y) + 1);
    ASSERT_EQ(ContingCount(ContingListOf(c)), 1);
    EXPECT_EQ(ContingItem(ContingListOf(c), 0), y);
    DoUndo();
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(Row(0)), "y=2+3");
}

struct WholeCase {
    const char* name = "";
    const char* statement = "";
    const char* conclusion = "";
};

// x+x has no relation, so its conclusion equates it with the result; a=b+b already has one, which
// is kept while its side is simplified.
TEST_F(SimplifyCommand, WholeStatementsKeepTheirRelationOrBecomeAnEquation) {
    const WholeCase cases[] = {
        {"an expression", "x+x", "x+x=2*x"},
        {"an equation", "a=b+b", "a=2*b"},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj row = AddStatement(c.statement);
        SelectOnly(row);
        Simplify();
        // Rows of earlier cases stay in the notebook and declarations may be inserted above, so
        // the conclusion is located from its source's index as it is after the command.
        MathObj made = GetSubObj(root(), IndexInParent(row) + 1);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(ObjType(made), 'C');
        EXPECT_EQ(Text(made), c.conclusion);
        EXPECT_EQ(Text(row), c.statement);
    }
}

TEST_F(SimplifyCommand, AnAlreadySimplifiedSelectionAddsNoRow) {
    MathObj y = AddStatement("y=5");
    MathObj five = GetSubObj(Expr(y), 1);
    SelectOnly(five);
    Simplify();
    EXPECT_EQ(RowCount(), 1);
    SelList sel{};
    GetSelection(sel);
    // Compared by pointer: the selection is still on the same object, not on an equal copy.
    EXPECT_EQ(sel[0].obj, five);
}

TEST_F(SimplifyCommand, NothingSelectedIsReportedAndChangesNothing) {
    AddStatement("y=2+3");
    UnselectAll();
    int32_t code = 0;
    try {
        ErrorFrame frame;
        Simplify();
    } catch (const QvError& e) {
        code = e.code;
    }
    EXPECT_EQ(code, CantManipNonSelError);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(Row(0)), "y=2+3");
}

TEST_F(SimplifyCommand, TheOptionKeySimplifiesInPlaceWithUndo) {
    MathObj y = AddStatement("y=2+3");
    SelectOnly(GetSubObj(Expr(y), 1));
    // With the key down the selected part is rewritten in its own row, so the row count stays 1
    // and one undo brings 2+3 back.
    _optionKeyDown = 1;
    Simplify();
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(Row(0)), "y=5");
    DoUndo();
    EXPECT_EQ(Text(Row(0)), "y=2+3");
}

TEST_F(SimplifyCommand, ASelectionInsideAValueTableIsRefusedBeforeAnythingChanges) {
    // A value table row whose heading holds something to simplify.
    MathObj table = NewRealTable(0, 1, 2, nullptr);
    SetSubObj(table, 0, test::ReadExpr("2*(1+1)"));
    AppendRow(table, root());
    const std::string before = test::WriteExpr(GetSubObj(table, 0));
    // Child 1 of the heading's product is the sum 1+1, which has something to simplify, so the
    // error can't come from a lack of work.
    MathObj cell = GetSubObj(GetSubObj(table, 0), 1);
    SelectOnly(cell);
    try {
        Simplify();
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, ManipInTableError);
    }
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(test::WriteExpr(GetSubObj(table, 0)), before);
}

TEST_F(SimplifyCommand, UnCalculateGivesTheExactValueAsAConclusion) {
    MathObj y = AddStatement("y=0.75");
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipUnCalculate();
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "y=3/4");
    ASSERT_NE(FirstStep(Row(1)), nullptr);
    // The step recorded for the command is the second in the conclusion's list.
    EXPECT_EQ(FirstStep(Row(1))->next->kind, STEP_UNCALCULATE);
}

TEST_F(SimplifyCommand, AReDerivedConclusionIsSimplifiedAgain) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=2+3");
    SelectOnly(GetSubObj(Expr(y), 1));
    Simplify();
    MathObj c = Row(1);
    Edit(y, "y=7+1");
    // One idle step re-derives the conclusion from y=7+1 in the same row object; the next call
    // reports no more work and is not counted.
    EXPECT_EQ(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=8");
    EXPECT_EQ(StatementFields(c).error, 0);
}

} // namespace
} // namespace qv
