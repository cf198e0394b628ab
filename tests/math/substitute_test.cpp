/*
 * Checks the substitute command from end to end: statements are added as rows, equations and
 * targets are selected, the command runs, and the new conclusion row is compared as text. What is
 * selected decides the roles, since the whole expression of an equation row supplies a
 * substitution, while a part of an expression or a row itself is a target. Later tests edit the
 * source rows and let idle processing derive the conclusion again. Automatic simplification is a
 * global switch that the fixture turns off before and after each test.
 */
#include "math/substitute.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/command_codes.h"
#include "display/dispatch.h"
#include "math/declarations.h"
#include "math/manip_fixture.h"
#include "math/simplify.h"
#include "math/symbols.h"
#include "math/value_class.h"
#include "notebook/undo.h"

namespace qv {
namespace {

class SubstCommand : public test::ManipFixture {
public:
    ~SubstCommand() override { _autoReSimplify = false; }
    SubstCommand(const SubstCommand&) = delete;
    SubstCommand& operator=(const SubstCommand&) = delete;
    SubstCommand(SubstCommand&&) = delete;
    SubstCommand& operator=(SubstCommand&&) = delete;

protected:
    SubstCommand() {
        // The differential d of integrals must be the built-in symbol.
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        // Integration needs its variable declared; y is a constant, which the pattern
        // letters a to h accept.
        for (const char* name : {"t", "x", "z"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
        (void)DeclareVar("y", CLASS_CONSTANT, root());
        _autoReSimplify = false;
    }

    // Deletes every row but the declarations.
    void ClearRows() {
        UnselectAll();
        // Rows are deleted from the last to the first, so a deletion never shifts a row still to
        // be looked at. The condition compares before it decrements, so the body sees the last
        // index first and FirstProp(root()) last.
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
    }

    // The object at `path` below the row's expression.
    static MathObj At(MathObj row, std::initializer_list<int32_t> path) {
        // An empty path gives the expression itself. In y=x+x^2 the path 1, 1 goes to the right
        // side and then to its second term, x^2.
        MathObj obj = Expr(row);
        for (const int32_t i : path) {
            obj = GetSubObj(obj, i);
        }
        return obj;
    }

    // Runs the command; answers the error code, 0 when none.
    static int32_t Substitute() {
        // Turning the exception into a number lets a test compare success and failure in the same
        // way.
        try {
            const ErrorFrame frame;
            ManipSubstitute();
            return 0;
        } catch (const QvError& e) {
            return e.code;
        }
    }
};

struct SubstCase {
    const char* name = "";
    std::vector<const char*> equations;
    const char* target = "";
    // Below the target's expression; empty selects the whole row.
    std::initializer_list<int32_t> path;
    bool autoSimplify = false;
    // The conclusion; empty when none is made.
    const char* expected = "";
};

// A whole row that is an equation is rewritten on both sides, while a row such as f(3)+f(y)
// becomes an equation between its old and new forms. When a+b=c is used in d+a+b, the matched
// terms turn into c and 0, giving d+c+0. The integral over x keeps its x, since that is its own
// variable and not the x of the equation; over t, the x is free and is replaced.
const SubstCase SUBST_CASES[] = {
    {"ValueIntoRightSide", {"x=2"}, "y=x^2+x", {1}, false, "y=2^2+2"},
    {"ValueIntoRightSideSimplified", {"x=2"}, "y=x^2+x", {1}, true, "y=6"},
    {"PatternLetterActsAsRule", {"f(?a)=?a^2"}, "f(3)+f(y)", {}, false, "f(3)+f(y)=3^2+y^2"},
    {"WholeRowReplacesOnBothSides", {"x=2"}, "x=y+x", {}, false, "2=y+2"},
    {"EveryEquationIsUsed", {"x=2", "y=3"}, "z=x*y+x", {1}, false, "z=2*3+2"},
    {"MatchedSumKeepsTheOtherTerms", {"a+b=c"}, "y=d+a+b", {1}, false, "y=d+c+0"},
    {"OnlyTheSelectedPartChanges", {"x=2"}, "y=x+x^2", {1, 1}, false, "y=x+2^2"},
    {"IntegralOverTheVariableIsLeft", {"x=2"}, "y=Integral(x*d*x):(0):(1)", {1}, false, ""},
    {"IntegralOverAnotherVariableIsEntered",
     {"x=2"},
     "y=Integral(x*d*t):(0):(1)",
     {1},
     false,
     "y=Integral(2*d*t):(0):(1)"},
    {"NoMatchMakesNoConclusion", {"x=2"}, "y=z+1", {1}, true, ""},
};

TEST_F(SubstCommand, SubstitutesTheSelectedEquationsIntoEachTarget) {
    for (const SubstCase& c : SUBST_CASES) {
        SCOPED_TRACE(c.name);
        // The cases share one notebook, so the rows of the case before must go for the row numbers
        // below to hold.
        ClearRows();
        std::vector<MathObj> equations;
        for (const char* e : c.equations) {
            equations.push_back(AddStatement(e));
        }
        MathObj target = AddStatement(c.target);
        const std::string before = Text(target);
        _autoReSimplify = c.autoSimplify;
        UnselectAll();
        for (MathObj e : equations) {
            SelectObj(Expr(e), SEL_WHOLE);
        }
        // With an empty path the row is selected, not its expression. For a target like x=y+x this
        // matters: selected as an expression it would be taken for another equation.
        SelectObj(c.path.size() == 0 ? target : At(target, c.path), SEL_WHOLE);
        // Finding no match is not an error. The command answers 0 and simply adds no row.
        ASSERT_EQ(Substitute(), 0);
        // The equations fill rows 0 to n-1 and the target row n, so a conclusion is expected at
        // row n+1, which is this count.
        const int32_t given = static_cast<int32_t>(c.equations.size()) + 1;
        EXPECT_EQ(Text(target), before);
        if (*c.expected == '\0') {
            EXPECT_EQ(RowCount(), given) << Text(Row(given));
            continue;
        }
        ASSERT_EQ(RowCount(), given + 1);
        MathObj conclusion = Row(given);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(Text(conclusion), c.expected);
        // It depends on the target's row and on every equation's.
        const ObjHandle* list = ContingListOf(conclusion);
        EXPECT_EQ(ContingCount(list), given);
        // The conclusion is selected.
        SelList sel{};
        GetSelection(sel);
        EXPECT_EQ(sel[0].obj, conclusion);
    }
}

TEST_F(SubstCommand, AnEquationOfASubTheoryIsNotSeenFromASiblingTheory) {
    MathObj first = AddSubTheory();
    MathObj second = AddSubTheory();
    MathObj equation = AddStatement("x=2", first);
    MathObj sibling = AddStatement("y=x+1", second);
    MathObj inner = AddStatement("z=x+1", first);
    // SelectOnly drops any earlier selection and the SelectObj calls add to it, so the command
    // sees one equation and two targets.
    SelectOnly(Expr(equation));
    SelectObj(At(sibling, {1}), SEL_WHOLE);
    SelectObj(At(inner, {1}), SEL_WHOLE);
    ASSERT_EQ(Substitute(), 0);
    // Only the row of the equation's own theory gets a conclusion.
    ASSERT_EQ(SubObjCount(second), FirstProp(second) + 1);
    // The first theory holds the equation, the inner statement and the conclusion, which is why
    // the conclusion is read two places after the first row.
    ASSERT_EQ(SubObjCount(first), FirstProp(first) + 3);
    EXPECT_EQ(Text(GetSubObj(first, FirstProp(first) + 2)), "z=2+1");
}

TEST_F(SubstCommand, WithoutAnEquationOrATargetNothingChanges) {
    MathObj equation = AddStatement("x=2");
    MathObj other = AddStatement("y=3");
    MathObj target = AddStatement("z=x+y");
    // Equations only.
    SelectOnly(Expr(equation));
    SelectObj(Expr(other), SEL_WHOLE);
    EXPECT_EQ(Substitute(), BadSubstError);
    // A target only.
    SelectOnly(At(target, {1}));
    EXPECT_EQ(Substitute(), BadSubstError);
    // An equation and an insertion point.
    SelectOnly(Expr(equation));
    // SEL_BEFORE marks a place beside the object and not the object, so the selection still has no
    // target.
    SelectObj(At(target, {1}), SEL_BEFORE);
    EXPECT_EQ(Substitute(), BadSubstError);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(target), "z=x+y");
}

TEST_F(SubstCommand, UndoTakesTheConclusionAway) {
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    SelectOnly(Expr(equation));
    SelectObj(At(target, {1}), SEL_WHOLE);
    ASSERT_EQ(Substitute(), 0);
    ASSERT_EQ(RowCount(), 3);
    DoUndo();
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "y=x+1");
}

TEST_F(SubstCommand, MakesAConclusionThatFollowsItsSourceAndItsEquation) {
    // Recomputation has to be on for the later edits to be carried over to the conclusion during
    // idle time.
    SetReComputeOptions(true);
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x^2+x");
    SelectOnly(Expr(equation));
    SelectObj(At(target, {1}), SEL_WHOLE);
    ASSERT_EQ(Substitute(), 0);
    MathObj conclusion = Row(2);
    ASSERT_EQ(Text(conclusion), "y=2^2+2");
    // Derived again from the edited source, the conclusion is what the command makes of it.
    Edit(target, "y=x^3+x*x");
    // At least one idle pass must have done work. The handle from before the edit is used again
    // below, since the conclusion is updated in place and not replaced by a new row.
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(conclusion), "y=2^3+2*2");
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    // And the equation's new value is put in.
    Edit(equation, "x=a+1");
    EXPECT_GE(IdleUntilQuiet(), 1);
    // The edited target stays in force, so a+1 goes into x^3+x*x. The sum gets parentheses because
    // it now stands under a power and in a product.
    EXPECT_EQ(Text(conclusion), "y=(a+1)^3+(a+1)*(a+1)");
}

TEST_F(SubstCommand, AReplayedEquationRowWithoutAnEquationIsAnError) {
    SetReComputeOptions(true);
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    SelectOnly(Expr(equation));
    SelectObj(At(target, {1}), SEL_WHOLE);
    ASSERT_EQ(Substitute(), 0);
    MathObj conclusion = Row(2);
    ASSERT_EQ(Text(conclusion), "y=2+1");
    Edit(equation, "x+2");
    EXPECT_GE(IdleUntilQuiet(), 1);
    // The replay throws nothing at the caller. The failure is recorded in the conclusion's own
    // field, and the row stays so that it can recover.
    EXPECT_EQ(StatementFields(conclusion).error, ReSubstNonEquationError);
    // Mended, the conclusion follows again.
    Edit(equation, "x=7");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(Text(conclusion), "y=7+1");
}

TEST_F(SubstCommand, ADroppedReverseStepReplacesTheRightSideByTheLeft) {
    // A drag onto a value records the drop kind and the reverse direction in its words; no
    // command makes such a step yet, so the command's step is turned into one.
    SetReComputeOptions(true);
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    SelectOnly(Expr(equation));
    SelectObj(At(target, {1}), SEL_WHOLE);
    ASSERT_EQ(Substitute(), 0);
    MathObj conclusion = Row(2);
    StepNode* step = FirstStep(conclusion);
    // A conclusion may carry several steps, so the substitution is searched for by kind. The
    // pointer only borrows the node, which its predecessor in the chain owns.
    while (step != nullptr && step->kind != STEP_SUBSTITUTE) {
        step = step->next.get();
    }
    ASSERT_NE(step, nullptr);
    ASSERT_FALSE(step->words.empty());
    step->kind = STEP_SUBSTITUTE + STEP_BY_DROP;
    // The lowest bit of the last word holds the direction. With it set, x=2 is used from right to
    // left, so both values 2 in 2*z+2 become x and the result is x*z+x.
    step->words.back() |= 1;
    Edit(target, "y=2*z+2");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(Text(conclusion), "y=x*z+x");
}

TEST_F(SubstCommand, TheDispatcherRunsTheCommand) {
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    SelectOnly(Expr(equation));
    SelectObj(At(target, {1}), SEL_WHOLE);
    // The command is started by its code, so this also covers the dispatcher's route to it, which
    // the other tests skip.
    DoCommand(CMD_SUBSTITUTE);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(Row(2)), "y=2+1");
}

} // namespace
} // namespace qv
