/*
 * Runs the command that factors a polynomial equation, sets each factor to zero and solves it, and
 * checks the rows it makes. A test adds a statement, rebuilds the knowledge and selects the
 * equation, because the command works on the selection. The conclusions are then read in notebook
 * order: the factored equation first, then the rows of each factor. Later tests edit the source
 * and let idle processing replay the recorded steps, each of which picks its factor by an index.
 * That index lives in the global _macroState while the command runs and is also stored in the
 * step.
 */
#include "commands/solve_by_factoring.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "commands/manip_macros.h"
#include "math/algebra_fixture.h"
#include "math/integration.h"
#include "math/manip_fixture.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::Normal;

class SolveByFactoringTest : public test::ManipFixture {
protected:
    // Both options are global, and tests here switch them on, so they are cleared for whichever
    // test runs next.
    ~SolveByFactoringTest() override {
        _autoReSimplify = false;
        _arbitraryConstants = false;
    }
    SolveByFactoringTest() = default;
    SolveByFactoringTest(const SolveByFactoringTest&) = delete;
    SolveByFactoringTest& operator=(const SolveByFactoringTest&) = delete;
    SolveByFactoringTest(SolveByFactoringTest&&) = delete;
    SolveByFactoringTest& operator=(SolveByFactoringTest&&) = delete;

    // The equation as a statement with its names bound, selected whole.
    MathObj Selected(const std::string& text) {
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        SelectOnly(Expr(row));
        return row;
    }
    // The conclusions of the notebook, in order.
    [[nodiscard]] std::vector<MathObj> Conclusions() const {
        std::vector<MathObj> out;
        // The rows start at FirstProp; the given statements among them are passed over by the type
        // check below.
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            MathObj row = GetSubObj(root(), i);
            if (ObjType(row) == OBJ_CONCLUSION) {
                out.push_back(row);
            }
        }
        return out;
    }
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (MathObj row : Conclusions()) {
            out.push_back(Text(row));
        }
        return out;
    }
    void Clear() {
        // The selection is dropped before the rows it refers to are deleted.
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
    }
};

struct FactorSolveCase {
    const char* name = "";
    const char* equation = "";
    // The factored equation, then each factor = 0 followed by its solution.
    std::vector<const char*> rows;
};

TEST_F(SolveByFactoringTest, SetsEachFactorToZeroAndSolvesIt) {
    // For x^2-5*x+6=0 the product (x-3)*(x-2) gives five rows: the factored equation, then two for
    // each factor. A squared factor adds a row, because its base is set to zero before it is
    // solved.
    const FactorSolveCase cases[] = {
        {"TwoLinearFactors", "x^2-5*x+6=0", {"(x-3)*(x-2)=0", "x-3=0", "x=3", "x-2=0", "x=2"}},
        {"ThreeFactors",
         "x^3-6*x^2+11*x-6=0",
         {"(x-3)*(x-2)*(x-1)=0", "x-3=0", "x=3", "x-2=0", "x=2", "x-1=0", "x=1"}},
        // The constant factor cannot be 0; the square is undone first.
        {"ConstantAndSquaredFactor", "2*x^2-4*x+2=0", {"2*(x-1)^2=0", "(x-1)^2=0", "x-1=0", "x=1"}},
        // A square alone: its base is the one factor to solve.
        {"PerfectSquare", "x^2-2*x+1=0", {"(x-1)^2=0", "x-1=0", "x=1"}},
        {"SquaredVariable", "x^3-x^2=0", {"x^2*(x-1)=0", "x^2=0", "x=0", "x-1=0", "x=1"}},
        // The factor x gives x = 0, already solved: nothing is said about isolating it.
        {"VariableFactor", "x^3-x=0", {"x*(x+1)*(x-1)=0", "x=0", "x+1=0", "x=-1", "x-1=0", "x=1"}},
        {"LeadingNegation", "-x^2+5*x-6=0", {"-(x-3)*(x-2)=0", "x-3=0", "x=3", "x-2=0", "x=2"}},
    };
    for (const FactorSolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        (void)Selected(c.equation);
        // The alert log keeps growing through the loop, so each case is compared with the count at
        // its own start.
        const size_t alertsBefore = alerts.entries().size();
        SolveByFactoringCommand();
        std::vector<std::string> expected;
        for (const char* row : c.rows) {
            expected.push_back(Normal(row));
        }
        EXPECT_EQ(Texts(), expected);
        // Solving every factor, nothing failed: no alert.
        ASSERT_EQ(alerts.entries().size(), alertsBefore) << alerts.entries().back().text;
    }
}

TEST_F(SolveByFactoringTest, LeavesTheOptionsAndStateAsTheyWere) {
    _autoReSimplify = false;
    _arbitraryConstants = true;
    (void)Selected("x^2-5*x+6=0");
    SolveByFactoringCommand();
    EXPECT_FALSE(_autoReSimplify);
    EXPECT_TRUE(_arbitraryConstants);
    // The index has to return to 0, since a replayed step that carries no index of its own reads
    // this global.
    EXPECT_EQ(_macroState.factorIndex, 0);
    EXPECT_EQ(Conclusions().size(), 5U);
}

TEST_F(SolveByFactoringTest, RefusesWhatIsNoPolynomialEquatedToZero) {
    // In turn: a right side other than zero, an inequality, a left side that is no polynomial, and
    // an expression with no relation at all.
    for (const char* text : {"x^2-5*x+6=1", "x^2-5*x+6<0", "sin(x)=0", "x^2-5*x+6"}) {
        SCOPED_TRACE(text);
        Clear();
        (void)Selected(text);
        EXPECT_EQ(test::ThrownCode([] { SolveByFactoringCommand(); }), NotForSolveByFactoringError);
        EXPECT_TRUE(Conclusions().empty());
        // The index must also be 0 when the command leaves by an exception.
        EXPECT_EQ(_macroState.factorIndex, 0);
    }
}

TEST_F(SolveByFactoringTest, TakesTheFactorAtTheIndex) {
    struct Case {
        const char* factored;
        int32_t index;
        const char* expected;
    };
    // Indexes count from 0 over the factors. A leading negation is looked through, so index 2 of
    // -(a*b*c) is c, and a power alone counts as one factor, its base. For a*b the range is 0 to
    // 1, so 2 and -1 both give the error text.
    const Case cases[] = {
        {"a*b*c", 1, "b"},    {"-(a*b*c)", 2, "c"},  {"(x-1)^2", 0, "x-1"},
        {"a*b", 2, "E66263"}, {"a*b", -1, "E66263"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factored);
        // SolveForEachFactor is handed no index here; it reads this global, so the test sets it
        // first.
        _macroState.factorIndex = c.index;
        EXPECT_EQ(test::Applied(SolveForEachFactor, c.factored), Normal(c.expected));
        ForgetRemembered();
    }
}

TEST_F(SolveByFactoringTest, EachConclusionFollowsItsEditedSource) {
    SetReComputeOptions(true);
    MathObj source = Selected("x^2-5*x+6=0");
    SolveByFactoringCommand();
    // The row handles are taken before the edit, so the same rows can be read again after the
    // replay.
    const std::vector<MathObj> made = Conclusions();
    ASSERT_EQ(made.size(), 5U);
    Edit(source, "x^2-7*x+12=0");
    RebuildKnowledge(root());
    EXPECT_GE(IdleUntilQuiet(), 1);
    std::vector<std::string> replayed;
    for (MathObj row : made) {
        EXPECT_EQ(StatementFields(row).error, 0) << Text(row);
        // The text is copied now because Clear deletes these rows before the comparison.
        replayed.push_back(Text(row));
    }
    // The command on the edited equation makes the same rows.
    Clear();
    (void)Selected("x^2-7*x+12=0");
    SolveByFactoringCommand();
    EXPECT_EQ(replayed, Texts());
    // x^2-7*x+12 factors into (x-4)*(x-3); row 0 is the product, row 1 is x-4=0 and row 2 its
    // solution.
    EXPECT_EQ(replayed[2], Normal("x=4"));
}

TEST_F(SolveByFactoringTest, AFactorThatIsGoneOnReplayIsAnError) {
    SetReComputeOptions(true);
    MathObj source = Selected("x^3-6*x^2+11*x-6=0");
    SolveByFactoringCommand();
    const std::vector<MathObj> made = Conclusions();
    // Row 0 is the product, and the three factors take rows 1-2, 3-4 and 5-6, so the odd rows are
    // those that pick a factor.
    ASSERT_EQ(made.size(), 7U);
    // Two factors now: the third factor's row has nothing to take.
    Edit(source, "x^2-5*x+6=0");
    RebuildKnowledge(root());
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(made[1]).error, 0);
    EXPECT_EQ(StatementFields(made[3]).error, 0);
    // This row asks for index 2, but x^2-5*x+6 has two factors, with indexes 0 and 1.
    EXPECT_EQ(StatementFields(made[5]).error, ReManipSelectionError);
}

// Steps written before the factor index was kept replay with the index current when they
// run, which is 0 outside the command.
TEST_F(SolveByFactoringTest, AStepWithoutItsIndexTakesTheCurrentOne) {
    SetReComputeOptions(true);
    MathObj source = Selected("x^2-5*x+6=0");
    SolveByFactoringCommand();
    const std::vector<MathObj> made = Conclusions();
    ASSERT_EQ(made.size(), 5U);
    // The row of the second factor, x - 2 = 0.
    MathObj second = made[3];
    ASSERT_EQ(Text(second), Normal("x-2=0"));
    StepNode* step = FirstStep(second);
    // A row can hold several steps in a chain, so the one that picks the factor is searched for by
    // kind.
    while (step != nullptr && step->kind != STEP_SOLVE_FOR_EACH_FACTOR) {
        step = step->next.get();
    }
    ASSERT_NE(step, nullptr);
    ASSERT_FALSE(step->words.empty());
    EXPECT_EQ(step->words.back(), 1);
    // The index is the last word; without it the step has the older form and falls back on
    // _macroState.factorIndex.
    step->words.pop_back();
    Edit(source, "x^2-7*x+12=0");
    RebuildKnowledge(root());
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(second).error, 0);
    // With index 0 this row takes the first factor of (x-4)*(x-3), not x-3 as its own index 1
    // would give.
    EXPECT_EQ(Text(second), Normal("x-4=0"));
    // The first factor's row kept its index and agrees.
    EXPECT_EQ(Text(made[1]), Normal("x-4=0"));
}

} // namespace
} // namespace qv
