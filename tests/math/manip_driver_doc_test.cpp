#include "math/manip_driver.h"

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/manip_fixture.h"
#include "notebook/undo.h"
#include "support/math_dump.h"

namespace qv {
namespace {

class ManipDriver : public test::ManipFixture {};

using test::FiveFor;
using test::FiveForSums;
using test::Negated;
using test::Refused;
using test::TEST_STEP_KIND;
using test::Unchanged;

TEST_F(ManipDriver, APartOfAStatementGivesAConclusionRightAfterIt) {
    MathObj y = AddStatement("y=2+3");
    // A later row is needed to show that the conclusion goes in right after its statement and not
    // at the end.
    AddStatement("z=1");
    SelectOnly(GetSubObj(Expr(y), 1));
    ApplyToSelections(FiveFor, TEST_STEP_KIND);

    ASSERT_EQ(RowCount(), 3);
    MathObj c = Row(1);
    EXPECT_EQ(Row(0), y);
    EXPECT_EQ(Text(y), "y=2+3");
    EXPECT_EQ(ObjType(y), 'A');
    ASSERT_EQ(ObjType(c), 'C');
    EXPECT_EQ(Text(c), "y=5");
    EXPECT_EQ(Blk(c).indent, Blk(y).indent + 1);
    EXPECT_EQ(Text(Row(2)), "z=1");
    // The conclusion depends on the statement, made from it and then manipulated.
    const ObjHandle* list = ContingListOf(c);
    // The one entry is the statement row itself, compared by pointer and not by text.
    ASSERT_EQ(ContingCount(list), 1);
    EXPECT_EQ(ContingItem(list, 0), y);
    const StepNode* first = FirstStep(c);
    ASSERT_NE(first, nullptr);
    // The steps form a linked list in order of application: first the copying of the relation,
    // then the manipulation, then null.
    EXPECT_EQ(first->kind, STEP_FROM_RELATION);
    EXPECT_EQ(first->words, std::vector<int32_t>{0});
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->kind, TEST_STEP_KIND);
    EXPECT_EQ(first->next->next, nullptr);
    // The result is selected.
    SelList sel{};
    GetSelection(sel);
    EXPECT_EQ(sel[0].obj, GetSubObj(Expr(c), 1));
    // A null object ends the selection list, so exactly one part is selected.
    EXPECT_EQ(sel[1].obj, nullptr);
    // Undo takes the conclusion away again.
    DoUndo();
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(0)), "y=2+3");
    EXPECT_EQ(Text(Row(1)), "z=1");
}

TEST_F(ManipDriver, AWholeExpressionBecomesAnEquationAndAWholeRelationStays) {
    MathObj sum = AddStatement("x+x");
    (void)Derive(sum, {}, Negated);
    // A bare expression is no relation, so its conclusion equates it with the result: the left
    // side keeps x+x and the right side is negated.
    EXPECT_EQ(Text(Row(1)), "x+x=-(x+x)");
    MathObj equation = AddStatement("a=b+b");
    SelectOnly(equation);
    ApplyToSelections(Negated, TEST_STEP_KIND);
    // Looked up from the statement's own place, since the first statement and its conclusion
    // already stand above it.
    MathObj made = GetSubObj(root(), IndexInParent(equation) + 1);
    EXPECT_EQ(Text(made), "-(a=b+b)");
    EXPECT_EQ(FirstStep(made)->kind, STEP_FROM_RELATION);
}

TEST_F(ManipDriver, NothingChangedLeavesNoRowAndTheSelectionInPlace) {
    MathObj y = AddStatement("y=2+3");
    MathObj part = GetSubObj(Expr(y), 1);
    SelectOnly(part);
    ApplyToSelections(Unchanged, TEST_STEP_KIND);
    EXPECT_EQ(RowCount(), 1);
    SelList sel{};
    GetSelection(sel);
    // Compared by pointer: the original part is selected again, not an equal one in a removed
    // copy.
    EXPECT_EQ(sel[0].obj, part);
    EXPECT_EQ(_undoCount, 0);
}

TEST_F(ManipDriver, OnlyTheStatementsThatChangedKeepTheirConclusions) {
    MathObj a = AddStatement("y=2+3");
    MathObj b = AddStatement("z=w");
    UnselectAll();
    SelectObj(GetSubObj(Expr(a), 1), SEL_WHOLE);
    SelectObj(GetSubObj(Expr(b), 1), SEL_WHOLE);
    // Here 2+3 is a sum and becomes 5, but w is not, so the second statement's conclusion is
    // removed and b moves up to row 2.
    ApplyToSelections(FiveForSums, TEST_STEP_KIND);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(Row(1)), "y=5");
    EXPECT_EQ(Row(2), b);
    // A removed conclusion leaves the undo record empty.
    EXPECT_EQ(_undoCount, 0);
    SelList sel{};
    GetSelection(sel);
    EXPECT_EQ(sel[1].obj, GetSubObj(Expr(b), 1));
}

TEST_F(ManipDriver, TwoPartsOfOneStatementShareOneConclusion) {
    MathObj y = AddStatement("y+1=2+3");
    UnselectAll();
    SelectObj(GetSubObj(Expr(y), 0), SEL_WHOLE);
    SelectObj(GetSubObj(Expr(y), 1), SEL_WHOLE);
    ApplyToSelections(FiveFor, TEST_STEP_KIND);
    // A conclusion for each part would give three rows; here both sides are changed in the same
    // copy, giving 5=5.
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "5=5");
}

TEST_F(ManipDriver, TheOptionKeyChangesTheStatementInPlaceWithUndo) {
    MathObj y = AddStatement("y=2+3");
    SelectOnly(GetSubObj(Expr(y), 1));
    // With the key down no conclusion is made: the row count stays 1 and the row keeps its type
    // 'A'.
    _optionKeyDown = 1;
    ApplyToSelections(FiveFor, TEST_STEP_KIND);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(ObjType(Row(0)), 'A');
    EXPECT_EQ(Text(Row(0)), "y=5");
    DoUndo();
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(Row(0)), "y=2+3");
}

TEST_F(ManipDriver, ARangeOfTermsIsReplacedInsideItsSum) {
    MathObj y = AddStatement("y=a+b+c");
    // The range packs 1 into the upper 16 bits and 3 into the lower ones. Of the terms a, b, c at
    // positions 0, 1, 2 it covers b and c, so a single 5 replaces both.
    SelectOnly(GetSubObj(Expr(y), 1), (1 << 16) | 3);
    ApplyToSelections(FiveFor, TEST_STEP_KIND);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "y=a+5");
}

TEST_F(ManipDriver, DeclarationsAndEmptySelectionsAreRefusedBeforeAnythingChanges) {
    MathObj decl = DeclareVar("x", 2, root());
    MathObj y = AddStatement("y=?");
    struct Case {
        const char* name;
        MathObj obj;
        int32_t code;
    };
    const Case cases[] = {
        {"inside a declaration", GetSubObj(decl, FirstSubObjIndex(decl)), ManipInTableError},
        {"the declaration row", decl, ManipInTableError},
        {"nothing selected", nullptr, CantManipNonSelError},
        {"only a placeholder", GetSubObj(Expr(y), 1), CantManipQuestSelError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before selected; the case with a null object then runs with nothing
        // selected.
        UnselectAll();
        if (c.obj != nullptr) {
            SelectObj(c.obj, SEL_WHOLE);
        }
        try {
            ApplyToSelections(FiveFor, TEST_STEP_KIND);
            // Without this line a call that raises nothing would pass unnoticed, as the code is
            // compared only in the handler.
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, c.code);
        }
        // The declaration is not among the counted rows, so y is row 0 although it was added
        // second.
        EXPECT_EQ(RowCount(), 1);
        EXPECT_EQ(Text(Row(0)), "y=?");
    }
}

TEST_F(ManipDriver, AFailureRemovesTheUnchangedConclusionAndIsRaised) {
    MathObj y = AddStatement("y=2+3");
    MathObj part = GetSubObj(Expr(y), 1);
    SelectOnly(part);
    try {
        ApplyToSelections(Refused, TEST_STEP_KIND);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, CantEvalFunctionError);
    }
    // The error reaches the caller only after the cleanup: the new row is gone, the remember
    // buffer is empty and the old part is selected again.
    EXPECT_EQ(RowCount(), 1);
    EXPECT_TRUE(_rememberBuf.empty());
    SelList sel{};
    GetSelection(sel);
    EXPECT_EQ(sel[0].obj, part);
}

TEST_F(ManipDriver, AbandoningRemovesEveryNewConclusion) {
    MathObj a = AddStatement("y=2+3");
    MathObj b = AddStatement("x+1");
    MathObj part = GetSubObj(Expr(a), 1);
    SelList list{};
    list[0].set(part, SEL_WHOLE);
    list[1].set(b, SEL_WHOLE);
    // The null entry ends the list, as it does in a selection read back by GetSelection.
    list[2].set(nullptr, SEL_WHOLE);
    PrepareManip(list.data(), {}, /*wholeRows=*/false);
    ASSERT_EQ(RowCount(), 4);
    EXPECT_EQ(Text(Row(3)), "x+1=x+1");
    // PrepareManip rewrites the entries in place to point into the new conclusions. The rows are
    // now a, its conclusion, b and its conclusion, and the second entry points to the right side
    // of x+1=x+1.
    EXPECT_EQ(RowOf(list[0].obj), Row(1));
    EXPECT_EQ(list[1].obj, GetSubObj(Expr(Row(3)), 1));
    AbandonManip(list.data());
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(list[0].obj, part);
    // The entry went in as the row b but comes back as the expression inside it.
    EXPECT_EQ(list[1].obj, Expr(b));
    EXPECT_EQ(_undoCount, 0);
}

TEST_F(ManipDriver, InsideObjFollowsTheSamePath) {
    test::ObjPtr a = test::ReadOwned("x+y*z");
    test::ObjPtr b = test::ReadOwned("p+q*r");
    // Takes term 1 of the sum, y*z, and then its factor 1. The same positions in p+q*r lead to r,
    // so places are matched by index and not by content.
    MathObj z = GetSubObj(GetSubObj(a.get(), 1), 1);
    EXPECT_EQ(test::DumpObj(InsideObj(a.get(), z, b.get())), "(' \"r\")");
    // The root has an empty path, so the answer is the other root itself.
    EXPECT_EQ(InsideObj(a.get(), a.get(), b.get()), b.get());
    // Announced before the call that triggers it: z lies in a and not in b, so there is no path to
    // follow and the result is null.
    test::expectAssertion("InsideObj");
    EXPECT_EQ(InsideObj(b.get(), z, a.get()), nullptr);
}

} // namespace
} // namespace qv
