/*
 * Runs the expansion functions on expressions written as text and compares what they give with an
 * expected expression. A table covers the cases that need no preparation, each row going through
 * the same comparison. The separate tests set up what the result also depends on: the automatic
 * re-simplification flag, a statement about the sign of a variable, a scripted answer to the
 * big-expansion question, or a nesting deeper than the descent limit.
 */
#include "math/expand.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/algebra_fixture.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/polynomial.h"
#include "math/questions.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

using test::Applied;
using test::Normal;
using test::ReadBound;
using test::WriteExpr;

class Expander : public test::AlgebraFixture {};

struct ExpandCase {
    const char* name = "";
    const char* input = "";
    const char* expected = "";
};

// Some rows are worked values: the sum of k^2 for k from 1 to 3 is 1+4+9 = 14, the dot product is
// 4+10+18 = 32, and abs of a square matrix is its determinant, 1*4-2*3 = -2. For the quotient, x^2
// = (x+1)*(x-1)+1 leaves x-1 and the remainder 1/(x+1).
constexpr ExpandCase EXPAND_CASES[] = {
    {"ProductOfSums", "(a+b)*(c+d)", "a*c+b*c+a*d+b*d"},
    {"CubeOfSumWithoutQuestion", "(x+1)^3", "x^3+3*x^2+3*x+1"},
    {"PowerOfScalarProductDistributes", "(x*y)^3", "x^3*y^3"},
    {"QuotientPowerSplits", "(x/y)^2", "x^2/y^2"},
    {"InverseOfMatrixProductReverses", "(A*B)^(-1)", "B^(-1)*A^(-1)"},
    {"SquareOfMatrixProduct", "(A*B)^2", "A*B*A*B"},
    {"LargePowerStays", "x^50*y", "x^50*y"},
    {"SmallPowerDistributes", "x^2*(y+1)", "x^2+x^2*y"},
    {"SumUpToThree", "Summation(k):(1):(3)*k^2", "14"},
    {"EmptySumIsZero", "Summation(k):(3):(1)*k^2", "0"},
    {"SumOverARange", "Summation(k=1...3)*k^2", "14"},
    {"ProductOverIndex", "PiProduct(k):(k):(1):(4)", "24"},
    {"SumOfConstantOverUndefinedBound", "Summation(k):(1):(n)*2", "2*n"},
    {"SumOfVariableOverUndefinedBoundStays", "Summation(k):(1):(n)*x", "Summation(k):(1):(n)*x"},
    {"LogOfProductSplitsOffItsPositiveFactor", "ln(2*x*y)", "ln(x*y)+ln(2)"},
    {"LogOfFactorsOfUnknownSignStays", "ln(x*y)", "ln(x*y)"},
    {"LogOfMatrixProductStays", "ln(A*B)", "ln(A*B)"},
    {"MatrixPlusScalarOnDiagonal", "(1,2;3,4)+5", "(6,2;3,9)"},
    {"MismatchedMatricesStay", "(1,2,3;4,5,6)+(1,2;3,4)", "(1,2,3;4,5,6)+(1,2;3,4)"},
    {"DotProductOfVectors", "(1,2,3)*@(4,5,6)", "32"},
    {"DotProductOfMismatchedVectors", "(1,2,3)*@(4,5)", "E66212"},
    {"CrossProductOfVectors", "(1,0,0)*#(0,1,0)", "(0,0,1)"},
    {"AbsOfProduct", "abs(x*y)", "abs(x)*abs(y)"},
    {"AbsOfSquareMatrix", "abs((1,2;3,4))", "-2"},
    {"AbsOfRectangularMatrix", "abs((1,2,3;4,5,6))", "E66228"},
    {"QuotientDividesOut", "x^2/(x+1)", "1/(x+1)+x-1"},
    {"ExactQuotient", "(x^2-1)/(x-1)", "x+1"},
    {"SumOverDenominator", "(x+y)/z", "x/z+y/z"},
    {"PartialFractions", "1/((x-1)*(x+1))", "-(1/2)/(x+1)+(1/2)/(x-1)"},
};

TEST_F(Expander, ExpandsEachKindOfObject) {
    // A failed row does not end the loop, so one run reports every row that differs, under its
    // name.
    for (const ExpandCase& c : EXPAND_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(ExpandOne, c.input), Normal(c.expected)) << c.input;
    }
}

// An even root splits where the signs allow it (two negative factors do not: sqrt(x y) is
// not sqrt(x) sqrt(y) at x = y = -1); an odd root of real factors always does.
TEST_F(Expander, RootsOfProductsSplitBeforeSimplification) {
    _autoReSimplify = false;
    EXPECT_EQ(Applied(ExpandOne, "sqrt(x*y)"), Normal("sqrt(x*y)"));
    EXPECT_EQ(Applied(ExpandOne, "root(x*y):(3)"), Normal("root(x):(3)*root(y):(3)"));
    (void)AddStatement("x>0");
    // Brings the new statement into the knowledge base before the same root is expanded again. One
    // nonnegative factor is enough for the split: at x = 4, y = -1 both sides are 2i.
    RebuildKnowledge(root());
    EXPECT_EQ(Applied(ExpandOne, "sqrt(x*y)"), Normal("sqrt(x)*sqrt(y)"));
}

TEST_F(Expander, MiniExpandDistributesOverTheOuterSumOnly) {
    // Only the outer 2 is multiplied in. The inner product (b+c)*(d+k) stays whole as one term,
    // where a full expansion would give four.
    EXPECT_EQ(Applied(MiniExpandOne, "2*(a+(b+c)*(d+k))"), Normal("2*(b+c)*(d+k)+2*a"));
}

TEST_F(Expander, ABigPowerAsksAndAnswerNoKeepsIt) {
    test::ScriptedAnswers answers;
    answers.expect("RunBigExpandDialog", BIG_EXPAND_NO);
    EXPECT_EQ(Applied(ExpandOne, "(x+y+z)^9"), Normal("(x+y+z)^9"));
    // Counts the questions as well, so that keeping the power without having asked fails the test.
    EXPECT_EQ(answers.calls().size(), 1U);
}

TEST_F(Expander, ABigPowerExpandsOnGoAhead) {
    test::ScriptedAnswers answers;
    answers.expect("RunBigExpandDialog", BIG_EXPAND_YES);
    _autoReSimplify = true;
    MathObj obj = ExpandOne(ReadBound("(x+y+z)^9"));
    // Takes ownership at once, so the tree is released even when the assertion below leaves the
    // test early.
    const OwnedObj owned(obj);
    ASSERT_EQ(ObjType(obj), OBJ_SUM);
    // The trinomial coefficients of degree 9: C(11, 2) terms.
    EXPECT_EQ(SubObjCount(obj), 55);
}

TEST_F(Expander, ThreeToAHighPowerIsInfinite) {
    // 3^9999 multiplies out to a value past the largest double.
    EXPECT_EQ(Applied(ExpandOne, "3^9999"), WriteExpr(test::ReadOwned("\xB0").get()));
}

TEST_F(Expander, DescentStopsAfterTheLimit) {
    // Each level costs expansions; far below, products are left as they are.
    std::string deep = "(a+b)*c";
    // One sine for each level the descent may take, so that the product ends up beneath the limit.
    for (int32_t i = 0; i < EXPAND_DEPTH_LIMIT; ++i) {
        deep = "sin(" + deep + ")";
    }
    const std::string result = Applied(ExpandOne, deep);
    // Looks for the innermost part only. The factors may be reordered, but a*c+b*c in their place
    // would mean the descent had gone on.
    EXPECT_NE(result.find("sin(c*(a+b))"), std::string::npos);
}

} // namespace
} // namespace qv
