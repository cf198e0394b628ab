/*
 * Exercises the two commands that reshape roots in an equation. The first test applies
 * MultiplyByOne straight to parsed expressions and compares the results with a table. The other
 * tests run a whole command on the selected right side of a statement, then read the rows it added
 * below. Both ways depend on the global _autoReSimplify, which each fixture or test sets before it
 * starts.
 */
#include "commands/rationalize.h"

#include <gtest/gtest.h>

#include "commands/reduce_root.h"
#include "math/algebra_fixture.h"
#include "math/manip_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

using test::Applied;
using test::Normal;

class Rationalizing : public test::AlgebraFixture {};

struct RationalizeCase {
    const char* name = "";
    const char* input = "";
    const char* expected = "";
};

constexpr RationalizeCase MULTIPLY_BY_ONE_CASES[] = {
    {"ConjugateOfASum", "1/(1+sqrt(2))", "(1*(1-sqrt(2)))/((1+sqrt(2))*(1-sqrt(2)))"},
    {"NegatedRootTermFlipsBack", "a/(x-sqrt(y))", "(a*(x+sqrt(y)))/((x-sqrt(y))*(x+sqrt(y)))"},
    {"SquareRoot", "a/sqrt(x)", "(a*sqrt(x))/(sqrt(x)*sqrt(x))"},
    {"ImaginaryUnitStays", "a/i", "a/i"},
    {"PlainDenominatorStays", "a/x", "a/x"},
    {"NoQuotientStays", "a+x", "a+x"},
    // Simplifying keeps the product, so the retries run out and the quotient stays.
    {"ProductDenominatorStopsTrying", "a/(x*y)", "a/(x*y)"},
};

TEST_F(Rationalizing, MultipliesByTheConjugateOverItself) {
    // The table expects the bare product, such as sqrt(x)*sqrt(x) rather than x, so simplification
    // is switched off.
    _autoReSimplify = false;
    for (const RationalizeCase& c : MULTIPLY_BY_ONE_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(MultiplyByOne, c.input), Normal(c.expected)) << c.input;
    }
}

class RationalizeCommand : public test::ManipFixture {
public:
    // The flag is global and outlives the fixture, so it is put back for the tests that follow.
    ~RationalizeCommand() override { _autoReSimplify = false; }
    RationalizeCommand(const RationalizeCommand&) = delete;
    RationalizeCommand& operator=(const RationalizeCommand&) = delete;
    RationalizeCommand(RationalizeCommand&&) = delete;
    RationalizeCommand& operator=(RationalizeCommand&&) = delete;

protected:
    RationalizeCommand() { _autoReSimplify = true; }
};

TEST_F(RationalizeCommand, MultipliesExpandsAndSimplifies) {
    MathObj y = AddStatement("y=1/(1+sqrt(2))");
    // Child 1 of the equation is its right side, so y stays outside the selection.
    SelectOnly(GetSubObj(Expr(y), 1));
    RationalizeDenominator();
    ASSERT_GE(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "y=(1*(1-sqrt(2)))/((1+sqrt(2))*(1-sqrt(2)))");
    // The last conclusion has no root left below the fraction bar.
    MathObj last = GetSubObj(Expr(Row(RowCount() - 1)), 1);
    // The denominator is read as child 1 next, which makes sense for a quotient alone.
    ASSERT_EQ(ObjType(last), OBJ_QUOTIENT);
    bool rootBelow = false;
    ForEachObj(GetSubObj(last, 1),
               [&](MathObj x) { rootBelow = rootBelow || ObjType(x) == OBJ_SQRT; });
    EXPECT_FALSE(rootBelow) << Text(Row(RowCount() - 1));
}

TEST_F(RationalizeCommand, ReduceRootTakesSquareFactorsOutOfTheRoot) {
    MathObj y = AddStatement("y=sqrt(12*x^2)");
    SelectOnly(GetSubObj(Expr(y), 1));
    ReduceRoot();
    ASSERT_GE(RowCount(), 2);
    // 12 is first written as 2^2*3; the squares then leave the root as 2 and abs(x), and 3 stays
    // under it.
    EXPECT_EQ(Text(Row(1)), "y=sqrt((2^2*3)*x^2)");
    // x may be negative: the root of x^2 is |x|.
    EXPECT_EQ(Text(Row(RowCount() - 1)), "y=2*sqrt(3)*abs(x)");
}

} // namespace
} // namespace qv
