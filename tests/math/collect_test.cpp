/*
 * Checks CollectObj and CommonFactor on expressions read from text. A table pairs inputs with the
 * expected form of the result. Inputs with a zero factor are checked by value instead: numbers
 * replace the variables before and after collecting, and both results must agree. The last tests
 * call CommonFactor directly and look at the factor and the rest it splits a sum into.
 */
#include "math/collect.h"

#include <optional>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"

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

// A common factor is taken out before like powers are gathered: 3*x^2+2*x+x^2 first gives up x,
// and the rest 3*x+2+x gathers to 4*x+2, whose shared 2 stays inside. Where a constant 1 is added,
// no factor is common and only the powers are gathered.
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

// A zero factor is never divided out: each keeps its value, with no placeholder left.
constexpr const char* ZERO_FACTOR_CASES[] = {"0*x", "(x-x)*y", "0/2", "0*x+2*x*y", "x*y*(y-y)"};

TEST_F(Collector, AZeroFactorIsNoCommonFactor) {
    for (const char* text : ZERO_FACTOR_CASES) {
        SCOPED_TRACE(text);
        const OwnedObj input(test::ReadBound(text));
        // CollectObj gets its own copy, so input is still whole for the comparison by value below.
        const OwnedObj collected(CollectObj(DupObj(input.get())));
        int32_t placeholders = 0;
        ForEachObj(collected.get(), [&placeholders](MathObj x) {
            placeholders += ObjType(x) == OBJ_PLACEHOLDER ? 1 : 0;
        });
        EXPECT_EQ(placeholders, 0) << test::WriteExpr(collected.get());
        // Both variables take the same value in a round: with 0.713, 0*x+2*x*y must give 1.016738
        // before and after collecting.
        for (const double value : {0.713, -1.291}) {
            OwnedObj before(DupObj(input.get()));
            OwnedObj after(DupObj(collected.get()));
            for (const char* name : {"x", "y"}) {
                const OwnedObj var(test::ReadBound(name));
                const OwnedObj v(NewRealObj(value));
                // Ownership passes through the call and back, so a replacement that returns
                // another root, as for a lone variable, is still owned once.
                before.reset(ReplaceAllObj(before.release(), var.get(), v.get()));
                after.reset(ReplaceAllObj(after.release(), var.get(), v.get()));
            }
            const std::optional<NumericScalar> b = TryNumericScalar(before.get());
            const std::optional<NumericScalar> a = TryNumericScalar(after.get());
            // A tree that does not reduce to a number ends the test here, before the empty
            // optional would be dereferenced.
            ASSERT_TRUE(b && a) << test::WriteExpr(collected.get());
            EXPECT_NEAR(a->re, b->re, 1e-12) << test::WriteExpr(collected.get());
            EXPECT_NEAR(a->im, b->im, 1e-12);
        }
    }
}

TEST_F(Collector, TheCommonFactorOfASumIsItsPrimeContent) {
    CommonFactorResult r = CommonFactor(test::ReadBound("12*x+18"));
    // Both parts are simplified first, so the test fixes their values and not the form they are
    // built in: 12 is 6*2 and 18 is 6*3.
    EXPECT_EQ(test::WriteExpr(SimplifyRepeated(DupObj(r.factor.get()))), "6");
    EXPECT_EQ(test::WriteExpr(SimplifyRepeated(DupObj(r.rest.get()))), Normal("2*x+3"));
}

TEST_F(Collector, SquareRootsAreNoCommonFactor) {
    CommonFactorResult r = CommonFactor(test::ReadBound("sqrt(x)+sqrt(x)*y"));
    // A factor without subobjects means nothing was taken out, although both terms contain
    // sqrt(x).
    EXPECT_EQ(SubObjCount(r.factor.get()), 0);
}

} // namespace
} // namespace qv
