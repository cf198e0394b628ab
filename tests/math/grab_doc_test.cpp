#include "math/grab.h"

#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/manip_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/value_class.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

class GrabTest : public test::ManipFixture {
protected:
    // The conclusion the operation makes of the whole expression of a new row `text`.
    MathObj Grabbed(const std::string& text, ManipFunction grab, int32_t kind) {
        MathObj source = AddStatement(text);
        SelectOnly(Expr(source));
        ApplyToSelections(grab, kind);
        return Child(ParentOf(source), IndexInParent(source) + 1);
    }
    // The step of `kind` of a conclusion.
    static StepNode* StepOf(MathObj conclusion, int32_t kind) {
        StepNode* step = FirstStep(conclusion);
        while (step != nullptr && step->kind != kind) {
            step = step->next.get();
        }
        return step;
    }
};

struct GrabCase {
    const char* name;
    ManipFunction grab;
    int32_t kind;
    const char* source;
    const char* result;
};

const GrabCase GRAB_CASES[] = {
    {"left side", GrabLHS, STEP_GRAB_LHS, "x^2=2*x+1", "y_4=x^2"},
    {"right side", GrabRHS, STEP_GRAB_RHS, "x^2=2*x+1", "y_5=2*x+1"},
    {"side of an inequality", GrabRHS, STEP_GRAB_RHS, "x<3", "y_5=3"},
    {"expression", GrabExpression, STEP_GRAB_EXPRESSION, "x>2*x-1", "GrabExp_4=(x>2*x-1)"},
    {"next expression", GrabNextExpression, STEP_GRAB_EXPRESSION_NEXT, "x>1", "GrabExp_5=(x>1)"},
};

TEST_F(GrabTest, DefinesTheNumberedNameFromTheSelection) {
    for (const GrabCase& c : GRAB_CASES) {
        SCOPED_TRACE(c.name);
        _macroState.grabNumber = 4;
        MathObj conclusion = Grabbed(c.source, c.grab, c.kind);
        ASSERT_NE(conclusion, nullptr);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(Text(conclusion), c.result);
        // The name is a variable bound to a declaration visible from the row.
        MathObj name = GetSubObj(GetSubObj(Expr(conclusion), 0), 0);
        ASSERT_EQ(ObjType(name), OBJ_VAR);
        EXPECT_EQ(GetClass(name), CLASS_VARIABLE);
    }
}

TEST_F(GrabTest, ASideOfWhatHasNoSidesIsRefused) {
    for (const char* text : {"x+1", "x"}) {
        SCOPED_TRACE(text);
        const int32_t before = RowCount();
        MathObj source = AddStatement(text);
        SelectOnly(Expr(source));
        EXPECT_EQ(test::ThrownCode([] { ApplyToSelections(GrabLHS, STEP_GRAB_LHS); }),
                  NoMatchGrSolFormError);
        EXPECT_EQ(RowCount(), before + 1);
    }
}

// "y" is declared once, in the theory of the row, and a declaration of it already visible
// is used as it is.
TEST_F(GrabTest, DeclaresTheNameOnlyWhenNoneIsVisible) {
    MathObj y = DeclareVar("y", CLASS_VARIABLE, root());
    MathObj sub = AddSubTheory();
    MathObj source = AddStatement("x=1", sub);
    SelectOnly(Expr(source));
    ApplyToSelections(GrabLHS, STEP_GRAB_LHS);
    EXPECT_EQ(FindDecl(sub, "y"), y);
    MathObj conclusion = Child(sub, IndexInParent(source) + 1);
    ASSERT_NE(conclusion, nullptr);
    EXPECT_EQ(*ObjPayload<MathObj>(GetSubObj(GetSubObj(Expr(conclusion), 0), 0)), y);

    SelectOnly(Expr(source));
    ApplyToSelections(GrabExpression, STEP_GRAB_EXPRESSION);
    MathObj grabExp = FindDecl(sub, "GrabExp");
    ASSERT_NE(grabExp, nullptr);
    EXPECT_EQ(TheoryOf(grabExp), sub);
    EXPECT_EQ(FindDecl(root(), "GrabExp"), nullptr);
}

// A changed source is grabbed again under the number the step was made with, whatever the
// grab number is by then; a step recorded without its number takes the current one.
TEST_F(GrabTest, AReplayKeepsTheNumberOfItsStep) {
    SetReComputeOptions(true);
    struct Case {
        const char* name;
        bool dropNumber;
        const char* result;
    };
    const Case cases[] = {
        {"recorded number", false, "y_3=x+5"},
        {"no number recorded", true, "y_9=x+5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _macroState.grabNumber = 3;
        MathObj conclusion = Grabbed("x+1=0", GrabLHS, STEP_GRAB_LHS);
        MathObj source = Row(RowCount() - 2);
        ASSERT_EQ(Text(conclusion), "y_3=x+1");
        StepNode* step = StepOf(conclusion, STEP_GRAB_LHS);
        ASSERT_NE(step, nullptr);
        ASSERT_FALSE(step->words.empty());
        EXPECT_EQ(step->words.back(), 3);
        if (c.dropNumber) {
            step->words.pop_back();
        }
        _macroState.grabNumber = 9;
        Edit(source, "x+5=0");
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(Text(conclusion), c.result);
    }
}

// A recorded number at the end of the range has no next one: the derivation fails instead of
// overflowing.
TEST_F(GrabTest, ANumberWithoutSuccessorFailsTheDerivation) {
    SetReComputeOptions(true);
    MathObj conclusion = Grabbed("x=2", GrabRHS, STEP_GRAB_RHS);
    MathObj source = Row(0);
    StepNode* step = StepOf(conclusion, STEP_GRAB_RHS);
    ASSERT_NE(step, nullptr);
    step->words.back() = INT32_MAX;
    Edit(source, "x=3");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, ReManipSelectionError);
}

} // namespace
} // namespace qv
