/*
 * Checks the conversion between expressions and coefficient lists, long division and partial
 * fractions. The list and division tests first call FindMainVar, which leaves its choice in the
 * shared _polyVar; ToPolynomial and PolyDivide are given no variable, so that call has to come
 * first. Results are compared as text after simplification, or by numeric value where the split is
 * too large to write out. PartialFracs answers null when it finds no split and throws when there
 * are too many factors.
 */
#include "math/polynomial.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/store.h"
#include "numeric/evaluate.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::Normal;
using test::ReadBound;
using test::WriteExpr;

class Polynomials : public test::AlgebraFixture {
protected:
    // The list written back as an ordinary sum and simplified.
    static std::string Sum(MathObj list) { return WriteExpr(Simplify(FromPolynomial(list))); }
    // Takes over obj, so callers pass a fresh object, a released one or a DupObj of anything still
    // owned elsewhere.
    static std::string Simplified(MathObj obj) {
        const OwnedObj owned(SimplifyRepeated(obj));
        return WriteExpr(owned.get());
    }
};

TEST_F(Polynomials, CoefficientListsGoBothWays) {
    const OwnedObj expr(ReadBound("3*x^2+2*x+1"));
    ASSERT_TRUE(FindMainVar(expr.get()));
    OwnedObj list(ToPolynomial(DupObj(expr.get())));
    // The index is the power, constant term first: 3*x^2+2*x+1 becomes the entries 1, 2, 3.
    ASSERT_EQ(SubObjCount(list.get()), 3);
    EXPECT_EQ(Simplified(DupObj(PolyCoeff(list.get(), 0))), "1");
    EXPECT_EQ(Simplified(DupObj(PolyCoeff(list.get(), 1))), "2");
    EXPECT_EQ(Simplified(DupObj(PolyCoeff(list.get(), 2))), "3");
    // release() hands the list to FromPolynomial, so list is empty from here on and its
    // coefficients must be read before this.
    const OwnedObj back(SimplifyRepeated(FromPolynomial(list.release())));
    EXPECT_EQ(WriteExpr(back.get()), Normal("3*x^2+2*x+1"));
}

// The first term a*x ends in x, so x is chosen although a also occurs in both terms.
TEST_F(Polynomials, TheMainVariableIsTheLastScalarFactorOfTheFirstTerm) {
    const OwnedObj expr(ReadBound("a*x+x^2*a"));
    ASSERT_TRUE(FindMainVar(expr.get()));
    EXPECT_EQ(WriteExpr(_polyVar), "x");
}

TEST_F(Polynomials, AThousandthPowerIsNoPowerOfTheVariable) {
    const OwnedObj expr(ReadBound("x^1000+x"));
    ASSERT_TRUE(FindMainVar(expr.get()));
    const OwnedObj list(ToPolynomial(DupObj(expr.get())));
    EXPECT_EQ(SubObjCount(list.get()), 2);
    // The high power is kept whole inside the constant coefficient, so the list has two entries
    // instead of 1001.
    EXPECT_EQ(Simplified(DupObj(PolyCoeff(list.get(), 0))), "x^1000");
}

struct DivisionCase {
    const char* name = "";
    const char* num = "";
    const char* den = "";
    const char* quotient = "";
    const char* remainder = "";
};

// Each row satisfies num = quotient*den + remainder. For HigherDegree, x*(x^2+1) is x^3+x, which
// leaves x+5 of x^3+2*x+5.
constexpr DivisionCase DIVISION_CASES[] = {
    {"Exact", "x^2-1", "x-1", "x+1", "0"},
    {"WithRemainder", "x^2", "x+1", "x-1", "1"},
    {"HigherDegree", "x^3+2*x+5", "x^2+1", "x", "x+5"},
    {"SymbolicCoefficients", "a*x^2+b*x", "x", "b+a*x", "0"},
};

TEST_F(Polynomials, LongDivisionGivesQuotientAndRemainder) {
    for (const DivisionCase& c : DIVISION_CASES) {
        SCOPED_TRACE(c.name);
        const OwnedObj num(ReadBound(c.num));
        ASSERT_TRUE(FindMainVar(num.get()));
        // The variable was chosen from the numerator alone, so the divisor is divided in that same
        // variable.
        PolyDivision d = PolyDivide(DupObj(num.get()), ReadBound(c.den));
        EXPECT_EQ(Simplified(FromPolynomial(d.quotient.release())), Normal(c.quotient));
        EXPECT_EQ(Simplified(FromPolynomial(d.remainder.release())), Normal(c.remainder));
    }
}

TEST_F(Polynomials, PartialFractionsOverLinearFactors) {
    const OwnedObj num(ReadBound("1"));
    const OwnedObj den(ReadBound("(x-1)*(x+1)"));
    const OwnedObj split(PartialFracs(num.get(), den.get()));
    ASSERT_NE(split.get(), nullptr);
    // At x = 1 the other factor is 2, giving 1/2; at x = -1 it is -2, giving -1/2.
    EXPECT_EQ(Simplified(DupObj(split.get())), Normal("-(1/2)/(x+1)+(1/2)/(x-1)"));
}

TEST_F(Polynomials, PartialFractionsOverARepeatedFactor) {
    const OwnedObj num(ReadBound("x"));
    const OwnedObj den(ReadBound("(x-1)^2*(x+1)"));
    const OwnedObj split(PartialFracs(num.get(), den.get()));
    ASSERT_NE(split.get(), nullptr);
    // A squared factor needs a term for each power up to 2. The 1/4 over x-1 cancels the -1/4 over
    // x+1, because the fraction falls off like 1/x^2 for large x.
    EXPECT_EQ(Simplified(DupObj(split.get())), Normal("-(1/4)/(x+1)+(1/4)/(x-1)+(1/2)/(x-1)^2"));
}

// Equal degrees are already too high: x^2 over a quadratic would need a whole part besides the
// fractions.
TEST_F(Polynomials, NoPartialFractionsWhenTheNumeratorIsTooHigh) {
    const OwnedObj num(ReadBound("x^2"));
    const OwnedObj den(ReadBound("(x-1)*(x+1)"));
    EXPECT_EQ(PartialFracs(num.get(), den.get()), nullptr);
}

struct FractionSplitCase {
    const char* num = "";
    const char* den = "";
};

// Systems of 5 to 12 unknowns, in exact numbers, in symbols and in decimals; each split must
// keep the fraction's value.
constexpr FractionSplitCase LARGE_SPLITS[] = {
    {"x^3", "(x+1)^10"},        {"x", "(x+1)^6*(x^2+1)^3"},
    {"x+1", "(x^2+2*x+2)^3"},   {"x^4-3", "(x-2)^3*(x^2+x+1)^2*(x+5)"},
    {"1", "(x-a)^2*(x+b)^3"},   {"x+a", "(x-a)^3*(x^2+b)"},
    {"1", "(x-a)^4*(x^2+b)^2"}, {"x", "(x-1.5)^3*(x+2.5)^2"},
};

TEST_F(Polynomials, LargeSplitsKeepTheValue) {
    const OwnedObj x(ReadBound("x"));
    const OwnedObj a(ReadBound("a"));
    const OwnedObj b(ReadBound("b"));
    for (const FractionSplitCase& c : LARGE_SPLITS) {
        SCOPED_TRACE(c.den);
        const OwnedObj num(ReadBound(c.num));
        const OwnedObj den(ReadBound(c.den));
        const OwnedObj split(PartialFracs(num.get(), den.get()));
        ASSERT_NE(split.get(), nullptr);
        const OwnedObj fraction(NewQuotientObj(DupObj(num.get()), DupObj(den.get())));
        for (const double at : {0.7, 1.3, 2.2}) {
            // With a = 5 and b = 3, no denominator in the table is zero at the three sample
            // points; a new row must keep to that.
            const std::vector<test::NamedValue> values{{x.get(), at}, {a.get(), 5}, {b.get(), 3}};
            const std::optional<NumericScalar> want = test::ValueWith(fraction.get(), values);
            const std::optional<NumericScalar> got = test::ValueWith(split.get(), values);
            ASSERT_TRUE(want && got) << WriteExpr(split.get());
            // The tolerance is relative for values above 1 and absolute below, so small values are
            // not held to an impossible precision.
            EXPECT_NEAR(got->re, want->re, 1e-9 * std::max(1.0, std::fabs(want->re)))
                << "x = " << at << ": " << WriteExpr(split.get());
        }
    }
}

// Factors that share a root leave no single solution: the fraction is kept.
TEST_F(Polynomials, FactorsWithACommonRootGiveNoSplit) {
    const OwnedObj num(ReadBound("1"));
    // Written as two separate factors, not as (x-1)^2: both would get a term over x-1, and only
    // the sum of the two numerators would be determined.
    const OwnedObj den(ReadBound("(x-1)*(x-1)"));
    EXPECT_EQ(PartialFracs(num.get(), den.get()), nullptr);
}

TEST_F(Polynomials, FiftyOneFactorsAreTooMany) {
    std::string text = "(x+1)";
    for (int32_t i = 2; i <= 51; ++i) {
        text += "*(x+" + std::to_string(i) + ")";
    }
    const OwnedObj num(ReadBound("1"));
    const OwnedObj den(ReadBound(text));
    // Confirms that the product was read as one flat list of 51 factors, since a nested product
    // would not test the limit.
    ASSERT_EQ(SubObjCount(den.get()), 51);
    test::ScriptedAnswers answers;
    // The answer must be scripted before the call, which asks through this dialog on its way to
    // the error.
    answers.expect("RunBigExpandDialog", 1);
    EXPECT_EQ(test::ThrownCode([&] { (void)PartialFracs(num.get(), den.get()); }),
              PartialFracTooLargeError);
}

} // namespace
} // namespace qv
