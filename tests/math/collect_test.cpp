#include "math/collect.h"

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/manip_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

using test::Applied;
using test::Normal;

class Collector : public test::AlgebraFixture {};

struct CollectCase {
    const char* name = "";
    const char* input = "";
    const char* expected = "";
};

constexpr CollectCase COLLECT_CASES[] = {
    {"CommonIntegerFactor", "6*x+9*y", "3*(2*x+3*y)"},
    {"CommonScalarFactors", "x^2*y+x*y^2", "x*y*(x+y)"},
    {"CommonDenominator", "x/y+1/y^2", "(x*y+1)/y^2"},
    // The common factor leaves the root alone; the leading pass then moves it out.
    {"SquareRootLeadsBothTerms", "sqrt(x)+sqrt(x)*y", "(y+1)*sqrt(x)"},
    {"LeadingMatrixFactor", "A*B+A*C", "A*(B+C)"},
    {"TrailingMatrixFactor", "B*A+C*A", "(B+C)*A"},
    {"GathersByPowers", "3*x^2+2*x+x^2+1", "4*x^2+2*x+1"},
    {"CommonFactorBeforeGathering", "3*x^2+2*x+x^2", "x*(4*x+2)"},
    {"SmallPowerWrittenOut", "x^3", "x*x*x"},
    {"LargePowerStays", "x^25", "x^25"},
    {"SumExponentSplits", "x^(a+b)", "x^a*x^b"},
    {"ProductCollectsItsBases", "x*y*x", "x^2*y"},
};

TEST_F(Collector, CollectsEachKindOfObject) {
    for (const CollectCase& c : COLLECT_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(CollectObj, c.input), Normal(c.expected)) << c.input;
    }
}

TEST_F(Collector, TheCommonFactorOfASumIsItsPrimeContent) {
    CommonFactorResult r = CommonFactor(test::ReadBound("12*x+18"));
    EXPECT_EQ(test::WriteExpr(SimplifyRepeated(DupObj(r.factor.get()))), "6");
    EXPECT_EQ(test::WriteExpr(SimplifyRepeated(DupObj(r.rest.get()))), Normal("2*x+3"));
}

TEST_F(Collector, SquareRootsAreNoCommonFactor) {
    CommonFactorResult r = CommonFactor(test::ReadBound("sqrt(x)+sqrt(x)*y"));
    EXPECT_EQ(SubObjCount(r.factor.get()), 0);
}

class CollectCommand : public test::ManipFixture {
public:
    ~CollectCommand() override { _autoReSimplify = false; }
    CollectCommand(const CollectCommand&) = delete;
    CollectCommand& operator=(const CollectCommand&) = delete;
    CollectCommand(CollectCommand&&) = delete;
    CollectCommand& operator=(CollectCommand&&) = delete;

protected:
    CollectCommand() { _autoReSimplify = true; }
};

TEST_F(CollectCommand, MakesAConclusionThatFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=6*x+9");
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipCollect();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=3*(2*x+3)");
    Edit(y, "y=10*x+15");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=5*(2*x+3)");
}

} // namespace
} // namespace qv
