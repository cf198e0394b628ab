#include "commands/numeric_solve.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/symbol_naming.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"

namespace qv {
namespace {

class NumSolve : public test::ManipFixture {
protected:
    NumSolve() {
        (void)DeclareVar("x", CLASS_VARIABLE, root());
        SetReComputeOptions(true);
    }

    // A conclusion as a notebook file brings it: x = 0, depending on the equation row and
    // the range row, with one numeric-solve step that remembers x.
    MathObj Conclusion(MathObj equation, MathObj range, int32_t kind = STEP_NUM_SOLVE) {
        std::vector<MathObj> sources{equation};
        if (range != nullptr) {
            sources.push_back(range);
        }
        return ConclusionOn(sources, kind);
    }
    // The same conclusion depending on the rows given, in their order.
    MathObj ConclusionOn(const std::vector<MathObj>& sources, int32_t kind = STEP_NUM_SOLVE) {
        MathObj c = AddStatement("x=0");
        txconc(c, nullptr);
        for (MathObj row : sources) {
            (void)ContingIndex(c, row);
        }
        (void)RememberPath(c, GetSubObj(Expr(c), 0), SEL_WHOLE);
        LogStep(kind, c);
        StatementFields(c).flags |= STATEMENT_OUT_OF_DATE;
        QueueReCompute(c);
        return c;
    }

    // The root the conclusion holds; NaN for the placeholder.
    static double Root(MathObj c) {
        MathObj value = GetSubObj(Expr(c), 1);
        return IsPlaceholderObj(value) ? std::nan("") : CalcReal(value);
    }
};

struct SolveCase {
    const char* name = "";
    const char* equation = "";
    const char* range = "";
    // NaN: the placeholder.
    double root = 0;
    // The range row afterwards.
    const char* rangeAfter = "";
};

const double SQRT2 = std::sqrt(2.0);

const SolveCase SOLVE_CASES[] = {
    {"RisingCrossing", "x^2=2", "x=0...3", SQRT2, "x=0...3"},
    {"FallingCrossing", "x^2=2", "x=-3...0", -SQRT2, "x=-3...0"},
    {"ReversedRangeIsSwapped", "x^2=2", "x=3...0", SQRT2, "x=0...3"},
    {"ZeroWidthIsWidened", "x^2=2", "x=1...1", SQRT2, "x=1...2"},
    // Over -3:3 the first crossing met is the negative root.
    {"RangeRowWithoutEquationKeepsIt", "x^2=2", "y+1", -SQRT2, "y+1"},
    {"RightSideWithoutRangeIsRewritten", "x^2=2", "x=5", -SQRT2, "x=-3...3"},
    {"LeftSideBecomesTheVariable", "x^2=2", "t=0...3", SQRT2, "x=0...3"},
    // No crossing: the Newton steps start at the lower end and end at the root outside.
    {"NoRootInRangeStartsAtTheLowerEnd", "x=5", "x=0...3", 5, "x=0...3"},
    // From 0, Newton's method would go to -1; the crossing just past 3 is found.
    {"CrossingJustPastTheUpperEnd", "(x-3.0078125)*(x+1)=0", "x=0...3", 3.0078125, "x=0...3"},
    // The slope is 0 where the steps start: no value.
    {"FailingStepGivesThePlaceholder", "x^2=-1", "x=0...3", std::nan(""), "x=0...3"},
};

TEST_F(NumSolve, SolvesTheEquationOverTheRangeOfItsRangeRow) {
    for (const SolveCase& c : SOLVE_CASES) {
        SCOPED_TRACE(c.name);
        MathObj equation = AddStatement(c.equation);
        MathObj range = AddStatement(c.range);
        MathObj conclusion = Conclusion(equation, range);
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(test::WriteExpr(GetSubObj(Expr(conclusion), 0)), "x");
        if (std::isnan(c.root)) {
            EXPECT_TRUE(IsPlaceholderObj(GetSubObj(Expr(conclusion), 1)));
        } else {
            EXPECT_NEAR(Root(conclusion), c.root, 1e-12);
        }
        EXPECT_EQ(Text(range), c.rangeAfter);
        EXPECT_EQ(Text(equation), c.equation);
    }
}

TEST_F(NumSolve, TheSquareRootOfTwoComesOutToTheLastDigit) {
    // A solve step made by dropping on a graph replays the same.
    for (const int32_t kind : {STEP_NUM_SOLVE, STEP_NUM_SOLVE_BY_DROP}) {
        SCOPED_TRACE(kind);
        MathObj equation = AddStatement("x^2=2");
        MathObj conclusion = Conclusion(equation, AddStatement("x=0...3"), kind);
        (void)IdleUntilQuiet();
        std::array<char, 32> text{};
        (void)std::snprintf(text.data(), text.size(), "%.16g", Root(conclusion));
        EXPECT_STREQ(text.data(), "1.414213562373095");
        EXPECT_EQ(_numSolveScans, 1);
    }
}

TEST_F(NumSolve, APoleWhereTheSlopeDisagreesIsScannedSixTimesAtMost) {
    // 1/x rises through its pole at 0 while its slope is negative: every scan finds the
    // crossing again in a narrower step.
    MathObj conclusion = Conclusion(AddStatement("1/x=0"), AddStatement("x=-1...1"));
    (void)IdleUntilQuiet();
    EXPECT_EQ(_numSolveScans, NUM_SOLVE_MAX_SCANS);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
}

TEST_F(NumSolve, FollowsItsEquationAndItsRange) {
    MathObj equation = AddStatement("x^2=2");
    MathObj range = AddStatement("x=0...3");
    MathObj conclusion = Conclusion(equation, range);
    (void)IdleUntilQuiet();
    ASSERT_NEAR(Root(conclusion), SQRT2, 1e-12);
    Edit(equation, "x^2=3");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_NEAR(Root(conclusion), std::sqrt(3.0), 1e-12);
    Edit(range, "x=-3...0");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_NEAR(Root(conclusion), -std::sqrt(3.0), 1e-12);
}

// A conclusion with its companion graph: both sides drawn over the range, the answer marked.
TEST_F(NumSolve, TheCompanionGraphFollowsTheAnswer) {
    for (int32_t code = 64; code <= 67; ++code) {
        DeclareSpecialSymbol(root(), code);
    }
    MathObj equation = AddStatement("x^2=2");
    MathObj range = AddStatement("x=0...3");
    MathObj graph = NewGraphObj(test::ReadExpr("-5...5"), test::ReadExpr("-5...5"));
    GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
    AppendRow(graph, root());
    MathObj left = NewLineElem(test::ReadExpr("(x,0)"), test::ReadExpr("x=left...right"), 5);
    MathObj right = NewLineElem(test::ReadExpr("(x,0)"), test::ReadExpr("x=left...right"), 5);
    MathObj marker =
        NewPointSetObj(test::ReadExpr("(0,0)"), NewPlaceholderObj(), test::ReadExpr("4"), 5);
    for (MathObj elem : {left, right, marker}) {
        AppendRow(elem, graph);
    }
    RebuildKnowledge(root());
    MathObj c = ConclusionOn({equation, range, graph, left, right, marker});
    EXPECT_GE(IdleUntilQuiet(), 1);
    ASSERT_EQ(StatementFields(c).error, 0);
    ASSERT_NEAR(Root(c), SQRT2, 1e-12);
    const auto point = [](MathObj elem) {
        return GetSubObj(elem, 1);
    };
    const auto component = [&](MathObj elem, int32_t k) {
        return CalcReal(GetSubObj(point(elem), k));
    };
    const MathObj xRange = GetSubObj(graph, GraphSettingsIndex(graph) + GRAPH_X_RANGE);
    EXPECT_EQ(test::WriteExpr(xRange), "0...3");
    EXPECT_EQ(test::WriteExpr(point(left)), "x,x^2");
    EXPECT_EQ(test::WriteExpr(GetSubObj(left, 2)), "x=left...right");
    EXPECT_EQ(test::WriteExpr(point(right)), "x,2");
    EXPECT_EQ(test::WriteExpr(GetSubObj(right, 2)), "x=left...right");
    EXPECT_NEAR(component(marker, 0), SQRT2, 1e-12);
    EXPECT_NEAR(component(marker, 1), 2, 1e-12);
    EXPECT_TRUE(IsPlaceholderObj(GetSubObj(marker, 2)));

    Edit(equation, "x^2=3");
    EXPECT_GE(IdleUntilQuiet(), 1);
    const double root3 = std::sqrt(3.0);
    EXPECT_NEAR(Root(c), root3, root3 * 1e-12);
    EXPECT_EQ(test::WriteExpr(point(right)), "x,3");
    EXPECT_NEAR(component(marker, 0), root3, root3 * 1e-12);
    EXPECT_NEAR(component(marker, 1), 3, 1e-12);
}

// Without a graph among its contingencies, or with other rows there, the conclusion is still
// solved.
TEST_F(NumSolve, AMissingOrWrongCompanionGraphOnlyLeavesTheGraphOut) {
    MathObj equation = AddStatement("x^2=2");
    MathObj range = AddStatement("x=0...3");
    MathObj other = AddStatement("x=7");
    MathObj c = ConclusionOn({equation, range, other, other, other, other});
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(c).error, 0);
    EXPECT_NEAR(Root(c), SQRT2, 1e-12);
    EXPECT_EQ(Text(other), "x=7");
}

TEST_F(NumSolve, AMissingRangeRowIsStoredAsAnError) {
    MathObj conclusion = Conclusion(AddStatement("x^2=2"), nullptr);
    (void)IdleUntilQuiet();
    EXPECT_EQ(StatementFields(conclusion).error, ReManipSelectionError);
    EXPECT_EQ(Text(conclusion), "x=0");
}

TEST_F(NumSolve, AConclusionItCannotReadIsStoredAsAnError) {
    struct Case {
        const char* name;
        const char* equation;
        bool withWords;
        int32_t error;
    };
    const Case cases[] = {
        {"EquationRowWithoutEquation", "x^2-2", true, ReManipSelectionError},
        {"NoRememberedVariable", "x^2=2", false, ReManipSelectionError},
        // An undeclared name in the equation leaves no slope to take.
        {"SlopeThatCannotBeTaken", "x^2=y", true, BadPartialDerivError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj conclusion = Conclusion(AddStatement(c.equation), AddStatement("x=0...3"));
        if (!c.withWords) {
            FirstStep(conclusion)->words.clear();
        }
        (void)IdleUntilQuiet();
        EXPECT_EQ(StatementFields(conclusion).error, c.error);
    }
}

TEST_F(NumSolve, TheCommandSaysItIsNotAvailableAndChangesNothing) {
    MathObj row = AddStatement("x^2=2");
    SelectOnly(Expr(row));
    DoCommand(CMD_NUMERIC_SOLVE);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(NotYetImplementedError));
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(row), "x^2=2");
}

} // namespace
} // namespace qv
