/*
 * Tests solving a relation for a selected part by peeling off the outermost operation of the side
 * that holds it, called the frontier, and applying the inverse to the other side. UnwrapCount
 * tells how many cases a step has, UnwrapApply builds case k, and UnwrapCaseCondition gives the
 * condition under which that case holds. The outcome depends on global state: what is known about
 * the variables, whether arbitrary constants are wanted, and the counter that numbers them.
 * Expected relations are read and written again, so both sides of a comparison share one spelling.
 */
#include "math/unwrap.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/settings.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

class Unwrapping : public test::SymbolsFixture {
protected:
    // x and y are declared with no statement about their sign, so rules that depend on a sign must
    // treat it as unknown. The knowledge is rebuilt after the declarations so that the tests start
    // from the current state.
    Unwrapping() {
        for (const char* name : {"x", "y"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        RebuildKnowledge(root());
    }

    // Passing the expected text through the reader and writer removes differences of spacing and
    // parentheses that the writer would choose otherwise.
    static std::string Normal(std::string_view text) { return WriteExpr(ReadOwned(text).get()); }
    static void ResetSubscriptCounter() {
        // There may be no current settings, in which case there is no counter to reset.
        if (_curSettings != nullptr) {
            _curSettings->subscriptCounter = DEFAULT_SUBSCRIPT_COUNTER;
        }
    }

    // The relation after case k: "frontier R other", or the conjunction.
    static std::string Peeled(std::string_view frontier, char relation, std::string_view other,
                              int32_t a, int32_t k) {
        // The parsed sides stay owned here; UnwrapApply is given borrowed pointers and its result
        // holds objects of its own.
        const ObjPtr f = ReadOwned(frontier);
        const ObjPtr q = ReadOwned(other);
        const UnwrapResult r = UnwrapApply(f.get(), q.get(), a, relation, k);
        // A conjunction replaces the single relation, so frontier and other are not looked at in
        // that case.
        if (r.conjunction != nullptr) {
            return WriteExpr(r.conjunction.get());
        }
        // The relation character is not changed by the step itself; reverse asks the caller to
        // flip it. For -x<y the result is x, -y and reverse, which is shown as x>-y.
        const char shown = r.reverse ? FlipRelationChar(relation) : relation;
        // The new relation owns its children, so it gets copies; handing over the pointers held by
        // r would free them twice.
        const ObjPtr relationObj(
            NewBinaryObj(shown, DupObj(r.frontier.get()), DupObj(r.other.get())));
        return WriteExpr(relationObj.get());
    }
    static int32_t Count(std::string_view frontier, char relation, std::string_view other,
                         int32_t a) {
        const ObjPtr f = ReadOwned(frontier);
        const ObjPtr q = ReadOwned(other);
        return UnwrapCount(f.get(), q.get(), a, relation);
    }
};

struct RelationUnwrapCase {
    const char* name = "";
    const char* frontier = "";
    char relation = '=';
    const char* other = "";
    // Counted from 0. For x^3 the base is 0 and in 2^x the exponent is 1; a function's argument is
    // 1, as in sin(x).
    int32_t a = 0;                   // the child on the path to the selection
    bool arbitraryConstants = false; // new constants for the periods of inverse functions
    const char* working = "";        // a statement in force, or ""
    // The position in the list is the case number k, and an empty list means the operation cannot
    // be undone.
    std::vector<const char*> cases;  // the relation (or conjunction) after each case
};

// pi is the byte 0xB9 in expression text.
const std::vector<RelationUnwrapCase>& UnwrapCases() {
    // Roots of an equation are one principal root times the roots of unity: x^3=8 multiplies
    // 8^(1/3) by 1 and by -1/2 plus or minus i*sqrt(3)/2, and x^4=y turns y^(1/4) by 1, i, -1 and
    // -i. Both rows for y*x<4 read x<(1/y)*4 because Peeled shows the reversal from UnwrapApply
    // alone; the flip for y<0 is reported by UnwrapCaseCondition. Matrix elements count row by
    // row, so child 1 of a 2 by 2 matrix is subscript (1,2). A local static is built on first use,
    // before the suite is instantiated from it.
    static const std::vector<RelationUnwrapCase> cases = {
        {"SumMovesTheRestOver", "x+3", '=', "7", 0, false, "", {"x=7+(-3)"}},
        {"NegationReverses", "-x", '<', "y", 0, false, "", {"x>-y"}},
        {"NegativeCofactorReversesAnInequality",
         "x*(-2)",
         '<',
         "4",
         0,
         false,
         "",
         {"x>4*(1/(-2))"}},
        {"PositiveCofactorMovesOver", "2*x", '=', "8", 1, false, "", {"x=(1/2)*8"}},
        {"CofactorOfUnknownSignSplitsAnInequality",
         "y*x",
         '<',
         "4",
         1,
         false,
         "",
         {"x<(1/y)*4", "x<(1/y)*4"}},
        {"CubeGivesThreeRoots",
         "x^3",
         '=',
         "8",
         0,
         true,
         "",
         {"x=8^(1/3)", "x=(-(1/2)+i*(sqrt(3)/2))*8^(1/3)", "x=(-(1/2)+-(i*(sqrt(3)/2)))*8^(1/3)"}},
        {"SquareGivesTwoRoots", "x^2", '=', "4", 0, true, "", {"x=4^(1/2)", "x=-(4^(1/2))"}},
        {"SquareOfAPositiveBaseGivesOneRoot", "x^2", '=', "4", 0, true, "x>0", {"x=4^(1/2)"}},
        {"FourthPowerTurnsByRightAngles",
         "x^4",
         '=',
         "y",
         0,
         true,
         "",
         {"x=y^(1/4)", "x=i*y^(1/4)", "x=-(y^(1/4))", "x=-(i*y^(1/4))"}},
        {"EvenPowerBelowABoundIsAConjunction", "x^2", '<', "4", 0, false, "", {"(-2<x)*(x<2)"}},
        {"EvenPowerAboveABoundGivesTwoCases", "x^2", '>', "4", 0, false, "", {"x>4^(1/2)", "x<-2"}},
        {"EvenPowerAtLeastABoundKeepsEquality",
         "x^2",
         ']',
         "4",
         0,
         false,
         "",
         {"x>=4^(1/2)", "x<=-2"}},
        {"OddPowerOfAnInequality", "x^3", '<', "8", 0, false, "", {"x<8^(1/3)"}},
        {"ExponentOfTwoTakesItsLogarithm", "2^x", '=', "8", 1, false, "", {"x=log_2(8)"}},
        {"ExponentOfTenTakesLog", "10^x", '=', "y", 1, false, "", {"x=log(y)"}},
        {"ExponentOfETakesLn", "e^x", '=', "y", 1, false, "", {"x=ln(y)"}},
        {"SquareRootSquaresTheOtherSide", "sqrt(x)", '=', "y", 0, false, "", {"x=y^2"}},
        {"NthRootRaisesTheOtherSide", "root(x):(3)", '=', "y", 0, false, "", {"x=y^3"}},
        {"QuotientNumeratorMultiplies", "x/y", '=', "3", 0, false, "", {"x=3*y"}},
        {"QuotientDivisorAtAConstant", "2/x", '=', "3", 1, false, "", {"x=2/3"}},
        {"LogarithmToABase", "log_2(x)", '=', "y", 1, false, "", {"x=2^y"}},
        {"SineWithoutConstantsGivesTheInverse",
         "sin(x)",
         '=',
         "y",
         1,
         false,
         "",
         {"x=arcsin(y)", "x=arcsin(y)"}},
        {"SineWithConstantsGivesBothBranchesAndThePeriod",
         "sin(x)",
         '=',
         "y",
         1,
         true,
         "",
         {"x=arcsin(y)+2*\xB9*n_100", "x=(\xB9+-arcsin(y))+2*\xB9*n_100"}},
        {"CosineSecondBranchIsNegated",
         "cos(x)",
         '=',
         "y",
         1,
         true,
         "",
         {"x=arccos(y)+2*\xB9*n_100", "x=-arccos(y)+2*\xB9*n_100"}},
        {"TangentHasPeriodPi", "tan(x)", '=', "y", 1, true, "", {"x=arctan(y)+\xB9*n_100"}},
        {"ExponentialHasAnImaginaryPeriod",
         "exp(x)",
         '=',
         "y",
         1,
         true,
         "",
         {"x=ln(y)+2*\xB9*i*n_100"}},
        {"HyperbolicCosineHasNoPeriod",
         "cosh(x)",
         '=',
         "y",
         1,
         true,
         "",
         {"x=arcosh(y)", "x=-arcosh(y)"}},
        {"PolarPeriodIsInTheAngle",
         "frompolar(x)",
         '=',
         "y",
         1,
         true,
         "",
         {"x=topolar(y)+(0,\xB9*n_100)"}},
        // Decreasing branches of the inverse reverse an inequality.
        {"SineReversesItsSecondBranch",
         "sin(x)",
         '<',
         "y",
         1,
         false,
         "",
         {"x<arcsin(y)", "x>arcsin(y)"}},
        {"CosineReversesItsFirstBranch",
         "cos(x)",
         '<',
         "y",
         1,
         false,
         "",
         {"x>arccos(y)", "x<arccos(y)"}},
        {"HyperbolicCosecantAlwaysReverses", "csch(x)", '<', "y", 1, false, "", {"x>arcsch(y)"}},
        {"HyperbolicSineKeepsTheSense", "sinh(x)", '<', "y", 1, false, "", {"x<arsinh(y)"}},
        {"MatrixElementIsASubscriptOfTheOtherSide",
         "(x,y;3,4)",
         '=',
         "A",
         1,
         false,
         "",
         {"y=A_(1,2)"}},
        {"FactorialCannotBeUndone", "x!", '=', "y", 0, false, "", {}},
    };
    return cases;
}

class UnwrapTable : public Unwrapping, public ::testing::WithParamInterface<RelationUnwrapCase> {
public:
    // The flag is global, so it is cleared here, where it also happens after an ASSERT has left
    // the test body early.
    ~UnwrapTable() override { _arbitraryConstants = false; }
    UnwrapTable(const UnwrapTable&) = delete;
    UnwrapTable& operator=(const UnwrapTable&) = delete;
    UnwrapTable(UnwrapTable&&) = delete;
    UnwrapTable& operator=(UnwrapTable&&) = delete;

protected:
    // Declaring the deleted copy constructor suppresses the implicit default one, which the test
    // classes derived from this fixture need.
    UnwrapTable() = default;
};

TEST_P(UnwrapTable, CountsAndPeelsEachCase) {
    const RelationUnwrapCase& c = GetParam();
    _arbitraryConstants = c.arbitraryConstants;
    // A statement counts only once the knowledge is rebuilt. With x>0 in force, x^2=4 drops from
    // two cases to one.
    if (*c.working != 0) {
        AddWorking(c.working);
        RebuildKnowledge(root());
    }
    // An ASSERT, because the loop below asks for each listed case by number and must not ask for
    // one the step does not have. For x! both sides are 0 and the loop does not run.
    ASSERT_EQ(Count(c.frontier, c.relation, c.other, c.a), static_cast<int32_t>(c.cases.size()));
    for (size_t k = 0; k < c.cases.size(); ++k) {
        SCOPED_TRACE(k);
        // The generated constants count up; each case is compared from the same counter.
        ResetSubscriptCounter();
        EXPECT_EQ(Peeled(c.frontier, c.relation, c.other, c.a, static_cast<int32_t>(k)),
                  Normal(c.cases[k]));
    }
}

// The outer param is the test info and its param member the table row. The names become part of
// the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rules, UnwrapTable, ::testing::ValuesIn(UnwrapCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Unwrapping, SignSets) {
    const ObjPtr minusTwo = ReadOwned("-2");
    const ObjPtr zero = ReadOwned("0");
    const ObjPtr i = ReadOwned("i");
    const ObjPtr x = ReadOwned("x");
    EXPECT_EQ(SignSet(minusTwo.get()), SIGN_NEGATIVE);
    EXPECT_EQ(SignSet(zero.get()), SIGN_ZERO);
    EXPECT_EQ(SignSet(i.get()), SIGN_NON_REAL);
    // Nothing is stated about x, so no sign can be excluded, not even that it is not real.
    EXPECT_EQ(SignSet(x.get()), SIGN_UNKNOWN);
}

// The condition row of each case, and whether the case reverses the relation.
TEST_F(Unwrapping, ProductsAndQuotientsStateTheirCaseConditions) {
    struct ConditionCase {
        const char* frontier;
        char relation;
        const char* other;
        int32_t a;
        int32_t k;
        const char* condition;
        bool reverse;
    };
    // For an equation, case 0 is the one where dividing is allowed and case 1 the one where the
    // divisor is zero. For an inequality the cases are the two signs, and their order is not
    // fixed: y<0 is case 0 for y*x<4, but y*2<0 is case 1 for x*y*2>4. In 2/x=y the condition
    // falls on y, the side that becomes the divisor in x=2/y.
    const ConditionCase cases[] = {
        // y x < 4 with y of unknown sign: y < 0 reverses to x > (1/y) 4; y > 0 keeps x <.
        {"y*x", '<', "4", 1, 0, "y<0", true},     {"y*x", '<', "4", 1, 1, "y>0", false},
        {"y*x", '=', "4", 1, 0, "y<>0", false},   {"y*x", '=', "4", 1, 1, "y=0", false},
        {"x*y*2", '>', "4", 0, 1, "y*2<0", true}, {"2/x", '=', "y", 1, 0, "y<>0", false},
        {"2/x", '=', "y", 1, 1, "y=0", false},    {"x/y", '<', "3", 0, 0, "y<0", true},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(std::string(c.frontier) + " case " + std::to_string(c.k));
        const ObjPtr f = ReadOwned(c.frontier);
        const ObjPtr q = ReadOwned(c.other);
        const UnwrapCondition condition =
            UnwrapCaseCondition(f.get(), q.get(), c.a, c.relation, c.k);
        // Stops the test before a missing condition is written out.
        ASSERT_NE(condition.condition, nullptr);
        EXPECT_EQ(WriteExpr(condition.condition.get()), Normal(c.condition));
        EXPECT_EQ(condition.reverse, c.reverse);
    }
    // The zero case of a product leaves 0 on the frontier's side.
    EXPECT_EQ(Peeled("y*x", '=', "4", 1, 1), Normal("0=4"));
    // Other types have no condition.
    const ObjPtr sum = ReadOwned("x+1");
    const ObjPtr four = ReadOwned("4");
    EXPECT_EQ(UnwrapCaseCondition(sum.get(), four.get(), 0, '<', 0).condition, nullptr);
}

// x^2 + 3x + 1 = 4 with both x and x^2 selected: the two roots (-3 +- sqrt 21) / 2.
TEST_F(Unwrapping, QuadraticTargetGivesBothRoots) {
    // The square stands second on purpose: the two indexes passed below are the square's term, 1,
    // and then the linear term, 0, so the order in the sum does not matter to the caller.
    const ObjPtr sum = ReadOwned("3*x+x^2+1");
    const ObjPtr x = ReadOwned("x");
    const ObjPtr q = ReadOwned("4");
    for (const int32_t k : {0, 1}) {
        SCOPED_TRACE(k);
        const UnwrapResult r = QuadraticUnwrap(sum.get(), 1, 0, x.get(), q.get(), k);
        ASSERT_NE(r.other, nullptr);
        EXPECT_EQ(WriteExpr(r.frontier.get()), "x");
        // x has cancelled out of the coefficients even before the root is simplified.
        EXPECT_EQ(WriteExpr(r.other.get()).find('x'), std::string::npos)
            << WriteExpr(r.other.get());
        // Simplifying consumes its argument, so it works on a copy and r keeps its own expression.
        const ObjPtr root(SimplifyRepeated(DupObj(r.other.get())));
        // Moving 4 over gives x^2+3x-3=0 with discriminant 9+12=21. Case 0 takes the plus sign,
        // about 0.791, and case 1 the minus sign, about -3.791. Comparing values leaves the
        // simplifier free to choose the form.
        const double expected = (-3 + (k == 0 ? 1 : -1) * std::sqrt(21.0)) / 2;
        EXPECT_NEAR(CalcReal(root.get()), expected, 1e-14) << WriteExpr(root.get());
    }
    // The same term twice is no quadratic.
    EXPECT_EQ(QuadraticUnwrap(sum.get(), 1, 1, x.get(), q.get(), 0).other, nullptr);
}

TEST_F(Unwrapping, AbsoluteValueTargetTakesBothSigns) {
    const ObjPtr f = ReadOwned("abs(x+1)");
    const ObjPtr q = ReadOwned("3");
    // The sign goes on the frontier and the other side stays 3: x+1=3 gives 2, and -(x+1)=3 gives
    // -4.
    const UnwrapResult plus = AbsUnwrap(f.get(), q.get(), 0);
    const UnwrapResult minus = AbsUnwrap(f.get(), q.get(), 1);
    EXPECT_EQ(WriteExpr(plus.frontier.get()), Normal("x+1"));
    EXPECT_EQ(WriteExpr(minus.frontier.get()), Normal("-(x+1)"));
    EXPECT_EQ(WriteExpr(minus.other.get()), "3");
}

} // namespace
} // namespace qv
