#include "commands/manip_macros.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/manip_fixture.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

class FactorPairsCommandTest : public test::ManipFixture {
protected:
    // n = value with the value selected, the command run on it.
    MathObj PairsOf(const std::string& value) {
        MathObj source = AddStatement("n=" + value);
        SelectOnly(GetSubObj(Expr(source), 1));
        FactorPairsCommand();
        return source;
    }
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (int32_t k = 1; k < RowCount(); ++k) {
            out.push_back(Text(Row(k)));
        }
        return out;
    }
};

TEST_F(FactorPairsCommandTest, ListsEveryPairLargestFactorFirst) {
    struct Case {
        const char* value;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"12", {"n=12*1", "n=6*2", "n=4*3"}},
        {"16", {"n=16*1", "n=8*2", "n=4*4"}},
        {"7", {"n=7*1"}},
        {"1", {"n=1*1"}},
        {"36", {"n=36*1", "n=18*2", "n=12*3", "n=9*4", "n=6*6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        MathObj source = PairsOf(c.value);
        EXPECT_EQ(Texts(), c.rows);
        // Every pair is a conclusion one step in from the number, each lined up with the first.
        for (int32_t k = 1; k < RowCount(); ++k) {
            EXPECT_EQ(ObjType(Row(k)), OBJ_CONCLUSION);
            EXPECT_EQ(Blk(Row(k)).indent, Blk(source).indent + 1) << k;
        }
        EXPECT_EQ(_macroState.divisor, 1);
    }
}

TEST_F(FactorPairsCommandTest, RefusesAnythingButAPositiveWholeNumber) {
    for (const char* value : {"0", "x", "2.5", "-4", "3/4"}) {
        SCOPED_TRACE(value);
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        EXPECT_EQ(test::ThrownCode([&] { (void)PairsOf(value); }), NotForFactorPairsError);
        EXPECT_EQ(RowCount(), 1);
        EXPECT_EQ(_macroState.divisor, 1);
    }
}

// A changed number derives every pair again with the divisor it was made with, not with
// the state of whatever command runs at the time.
TEST_F(FactorPairsCommandTest, AChangedNumberKeepsEachRowsDivisor) {
    SetReComputeOptions(true);
    MathObj source = PairsOf("12");
    ASSERT_EQ(RowCount(), 4);
    Edit(source, "n=18");
    (void)IdleUntilQuiet();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"n=12*3/2", "n=6*3", "n=4*9/2"}));
    for (int32_t k = 1; k < RowCount(); ++k) {
        EXPECT_EQ(StatementFields(Row(k)).error, 0) << k;
    }
    EXPECT_EQ(_macroState.divisor, 1);

    // A number with no pairs to list fails the derivation instead of dividing by zero.
    Edit(source, "n=0");
    (void)IdleUntilQuiet();
    EXPECT_EQ(StatementFields(Row(1)).error, NotForFactorPairsError);
}

// Steps written before the divisor was kept replay with the state current when they run; a
// recorded divisor that is no positive number (a damaged file) fails the derivation.
TEST_F(FactorPairsCommandTest, AStepWithoutAUsableDivisor) {
    SetReComputeOptions(true);
    struct Case {
        const char* name;
        bool dropped;
        int32_t damaged;
        const char* text;
        int32_t error;
    };
    const Case cases[] = {
        {"no divisor: the current state's", true, 0, "n=18*1", 0},
        {"damaged divisor", false, 0, "n=18", ReManipSelectionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        MathObj source = PairsOf("12");
        StepNode* step = FirstStep(Row(1));
        while (step != nullptr && step->kind != STEP_FACTOR_PAIRS) {
            step = step->next.get();
        }
        ASSERT_NE(step, nullptr);
        ASSERT_FALSE(step->words.empty());
        EXPECT_EQ(step->words.back(), 12);
        if (c.dropped) {
            step->words.pop_back();
        } else {
            step->words.back() = c.damaged;
        }
        Edit(source, "n=18");
        (void)IdleUntilQuiet();
        EXPECT_EQ(Text(Row(1)), c.text);
        EXPECT_EQ(StatementFields(Row(1)).error, c.error);
    }
}

class CompleteSquareTest : public test::ManipFixture {
protected:
    // The equation typed as a statement and selected whole.
    MathObj SelectedEquation(const std::string& text) {
        MathObj source = AddStatement(text);
        SelectOnly(Expr(source));
        return source;
    }
};

TEST_F(CompleteSquareTest, AddsTheSquaresTermToBothSidesOfTheQuadratic) {
    struct Case {
        const char* equation;
        const char* completed;
        bool onRight;
    };
    const Case cases[] = {
        {"x^2+6*x+5=0", "(x^2+6*x)+9=(0-5)+9", false},
        {"0=x^2+6*x+5", "(0-5)+9=(x^2+6*x)+9", true},
        {"y=2*x^2+4*x+1", "(y-1)+2=(2*x^2+4*x)+2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        (void)SelectedEquation(c.equation);
        const int32_t before = RowCount();
        ApplyToSelections(CompleteSquare, STEP_COMPLETE_SQUARE);
        ASSERT_EQ(RowCount(), before + 1);
        EXPECT_EQ(Text(Row(before)), c.completed);
        EXPECT_TRUE(_macroState.squareDone);
        EXPECT_EQ(_macroState.squareOnRight, c.onRight);
    }
}

TEST_F(CompleteSquareTest, RefusesWhatHasNoQuadraticSide) {
    for (const char* text : {"x^3+1=0", "x+1=0", "x^2+1", "x^2+2*x<0", "x^2+6*x+5=x"}) {
        SCOPED_TRACE(text);
        (void)SelectedEquation(text);
        const int32_t before = RowCount();
        EXPECT_EQ(test::ThrownCode([] { CompleteSquareCommand(); }), NotForCompleteSquareError);
        EXPECT_EQ(RowCount(), before);
    }
}

TEST_F(CompleteSquareTest, TheCommandEndsWithTheSquareFactored) {
    struct Case {
        const char* equation;
        const char* last;
    };
    const Case cases[] = {
        {"x^2+6*x+5=0", "(x+3)^2=4"},
        // On the right the number added to the left goes back across to the square.
        {"y=x^2+6*x+5", "y=(x+3)^2-4"},
        // A bare number on the left has no terms: the script's moves end on the square, which
        // goes across instead.
        {"0=x^2+6*x+5", "-(x+3)^2+4=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        (void)SelectedEquation(c.equation);
        const int32_t before = RowCount();
        CompleteSquareCommand();
        ASSERT_GT(RowCount(), before);
        EXPECT_EQ(Text(Row(RowCount() - 1)), c.last);
    }
}

TEST_F(CompleteSquareTest, AChangedEquationIsCompletedAgain) {
    SetReComputeOptions(true);
    MathObj source = SelectedEquation("x^2+6*x+5=0");
    ApplyToSelections(CompleteSquare, STEP_COMPLETE_SQUARE);
    Edit(source, "x^2+4*x+1=0");
    (void)IdleUntilQuiet();
    EXPECT_EQ(Text(Row(1)), "(x^2+4*x)+4=(0-1)+4");
    Edit(source, "x^3=0");
    (void)IdleUntilQuiet();
    EXPECT_EQ(StatementFields(Row(1)).error, NotForCompleteSquareError);
}

} // namespace
} // namespace qv
