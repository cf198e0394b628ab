#include "math/factor.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/collect.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/polynomial.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"
#include "support/repeated_answer.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

using test::Normal;
using test::ReadBound;

constexpr double POINT = 0.7;

class Factoring : public test::AlgebraFixture {};

struct IntegerCase {
    const char* name = "";
    int32_t n = 0;
    const char* expected = "";
};

constexpr IntegerCase INTEGER_CASES[] = {
    {"PrimePowers", 360, "2^3*3^2*5"},
    {"NegativeLeadsWithMinusOne", -12, "(-1)*2^2*3"},
    {"One", 1, "1"},
    {"Zero", 0, "0"},
    {"Prime", 2147483647, "2147483647"},
    // Both primes lie above 32767: trial division must run up to the square root.
    {"ProductOfTwoLargePrimes", 1074200609, "32771*32779"},
    {"SquareOfLargePrime", 46337 * 46337, "46337^2"},
    {"MostNegative", INT32_MIN, "(-1)*2^31"},
};

TEST_F(Factoring, IntegersBecomePrimePowers) {
    for (const IntegerCase& c : INTEGER_CASES) {
        SCOPED_TRACE(c.name);
        const OwnedObj f(FactorInteger(c.n));
        EXPECT_EQ(test::WriteExpr(f.get()), Normal(c.expected));
    }
}

TEST_F(Factoring, IntegralRealsBecomePrimePowers) {
    const OwnedObj twelve(FactorRealNumber(12.0));
    EXPECT_EQ(test::WriteExpr(twelve.get()), Normal("2^2*3"));
    const OwnedObj large(FactorRealNumber(1e12));
    EXPECT_EQ(test::WriteExpr(large.get()), Normal("2^12*5^12"));
    const OwnedObj fraction(FactorRealNumber(0.75));
    EXPECT_EQ(test::WriteExpr(fraction.get()), Normal("3/2^2"));
}

struct FactorCase {
    const char* name = "";
    const char* input = "";
    const char* expected = "";
};

constexpr FactorCase FACTOR_CASES[] = {
    {"Integer", "360", "2^3*3^2*5"},
    {"PowersWithACommonExponent", "x^2*y^2", "(x*y)^2"},
    {"PowersWithTheSameExponent", "x^a*y^a", "(x*y)^a"},
    {"SquareRoots", "sqrt(2)*sqrt(x)", "sqrt(2*x)"},
    {"DifferenceOfSquares", "x^2-1", "(x+1)*(x-1)"},
    {"CubeWithATrialRoot", "x^3-1", "(x-1)*(x+1/2-1/2*sqrt(3)*i)*(x+1/2+1/2*sqrt(3)*i)"},
    {"RepeatedRoot", "x^2+2*x+1", "(x+1)^2"},
    {"QuadraticWithCommonFactor", "2*x^2-2", "2*(x+1)*(x-1)"},
};

TEST_F(Factoring, FactorsEachKindOfObject) {
    for (const FactorCase& c : FACTOR_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::Applied(FactorObj, c.input), Normal(c.expected)) << c.input;
    }
}

TEST_F(Factoring, ALinearSumTakesOutItsContentThenItsLeadingCoefficient) {
    // The common factor 3 comes out first; 2x + 3 then becomes 2 (x + 3/2), so that before
    // the final simplification the result is 3 * 2 * (x + 3/2).
    CommonFactorResult common = CommonFactor(test::ReadBound("6*x+9"));
    EXPECT_EQ(test::WriteExpr(common.factor.get()), "3");
    const OwnedObj sum(ReadBound("2*x+3"));
    ASSERT_TRUE(FindMainVar(sum.get()));
    const OwnedObj factored(FactorPolynomial(DupObj(sum.get())));
    // The list form keeps the unit coefficient until the result is simplified.
    EXPECT_EQ(test::WriteExpr(factored.get()), Normal("2*(1*x+3/2)"));
    EXPECT_EQ(test::Applied(FactorObj, "6*x+9"), Normal("6*(x+3/2)"));
}

TEST_F(Factoring, ACubicWithoutSmallRootsAsksAndNoKeepsIt) {
    test::ScriptedAnswers answers;
    answers.expect("RunBigExpandDialog", 0);
    EXPECT_EQ(test::Applied(FactorObj, "x^3+x+1"), Normal("x^3+x+1"));
    EXPECT_EQ(answers.calls().size(), 1U);
}

// The value of obj at x = 0.7, its imaginary part included.
std::complex<double> ValueAtPoint(MathObj obj) {
    const OwnedObj x(ReadBound("x"));
    const OwnedObj value(NewRealObj(POINT));
    const OwnedObj at(ReplaceAllObj(DupObj(obj), x.get(), value.get()));
    const std::optional<NumericScalar> v = TryNumericScalar(at.get());
    return v ? std::complex<double>(v->re, v->im) : std::complex<double>(std::nan(""), 0);
}

struct FormulaCase {
    const char* name = "";
    const char* polynomial = "";
    int32_t factors = 0;
};

constexpr FormulaCase FORMULA_CASES[] = {
    {"Cubic", "x^3+x+1", 3},
    {"CubicWithThreeRealRoots", "x^3-3*x+1", 3},
    {"Quartic", "x^4+x+1", 4},
    {"QuarticWithRealCoefficient", "x^4+0.5*x^3+x+3", 4},
};

TEST_F(Factoring, TheFormulasSplitCubicsAndQuarticsIntoFactorsOfTheSameValue) {
    for (const FormulaCase& c : FORMULA_CASES) {
        SCOPED_TRACE(c.name);
        test::ScriptedAnswers answers;
        answers.expect("RunBigExpandDialog", 1);
        const OwnedObj original(ReadBound(c.polynomial));
        const OwnedObj f(FactorObj(DupObj(original.get())));
        ASSERT_EQ(ObjType(f.get()), OBJ_PRODUCT) << test::WriteExpr(f.get());
        EXPECT_EQ(SubObjCount(f.get()), c.factors) << test::WriteExpr(f.get());
        const std::complex<double> before = ValueAtPoint(original.get());
        const std::complex<double> after = ValueAtPoint(f.get());
        EXPECT_NEAR(after.real(), before.real(), 1e-9 * std::abs(before));
        EXPECT_NEAR(after.imag(), 0, 1e-9 * std::abs(before));
        _cubicAnswer = 0;
        _quarticAnswer = 0;
    }
}

TEST_F(Factoring, AQuinticFactorsNumericallyAfterTheQuestions) {
    test::ScriptedAnswers answers;
    const OwnedObj f(FactorObj(test::ReadBound("x^5-x-1")));
    ASSERT_EQ(ObjType(f.get()), OBJ_PRODUCT);
    EXPECT_EQ(SubObjCount(f.get()), 5);
}

// Values of x, y, a and b at three points of mixed signs, away from simple fractions.
constexpr double SAMPLE_POINTS[3][4] = {
    {0.731, 1.237, 0.419, 1.613}, {-1.117, 0.583, -0.947, 0.271}, {1.493, -0.659, 1.151, -1.389}};
constexpr const char* POINT_NAMES[] = {"x", "y", "a", "b"};

std::complex<double> ValueAt(MathObj obj, int32_t p) {
    OwnedObj at(DupObj(obj));
    for (size_t n = 0; n < std::size(POINT_NAMES); ++n) {
        const OwnedObj name(ReadBound(POINT_NAMES[n]));
        const OwnedObj value(NewRealObj(SAMPLE_POINTS[p][n]));
        at.reset(ReplaceAllObj(at.release(), name.get(), value.get()));
    }
    const std::optional<NumericScalar> v = TryNumericScalar(at.get());
    return v ? std::complex<double>(v->re, v->im) : std::complex<double>(std::nan(""), 0);
}

// The result has the value of the input at every point, to 1e-9 of the input's size.
void ExpectSameValue(MathObj input, MathObj result) {
    for (int32_t p = 0; p < 3; ++p) {
        const std::complex<double> before = ValueAt(input, p);
        const std::complex<double> after = ValueAt(result, p);
        ASSERT_TRUE(std::isfinite(before.real())) << p;
        EXPECT_LE(std::abs(after - before), 1e-9 * std::max(1.0, std::abs(before)))
            << "point " << p << ": " << test::WriteExpr(result);
    }
}

int32_t CountOfType(MathObj obj, char type) {
    int32_t n = 0;
    ForEachObj(obj, [&n, type](MathObj x) { n += ObjType(x) == type ? 1 : 0; });
    return n;
}

// Polynomials the formulas cannot split soundly: a coefficient without a numeric value, so
// the cube roots and square-root signs cannot be chosen. Answered "go ahead", each keeps its
// value (a factor left unsolved, or factors found another way).
constexpr const char* SYMBOLIC_CASES[] = {
    "x^4+y", "x^4+x*y+1", "x^4+a^2", "x^4/(1/x^2-2)+1", "x^3+a*x+1", "x^4+a*x^3+x+b",
};

TEST_F(Factoring, SymbolicQuarticsAndCubicsKeepTheirValue) {
    for (const char* text : SYMBOLIC_CASES) {
        SCOPED_TRACE(text);
        const test::RepeatedAnswer goAhead("RunBigExpandDialog", 1);
        const OwnedObj input(ReadBound(text));
        const OwnedObj f(FactorObj(DupObj(input.get())));
        ExpectSameValue(input.get(), f.get());
        _cubicAnswer = 0;
        _quarticAnswer = 0;
    }
}

TEST_F(Factoring, AQuarticWithAVariableCoefficientStaysUnsolved) {
    test::ScriptedAnswers answers;
    answers.expect("RunBigExpandDialog", 1);
    const OwnedObj input(ReadBound("x^4+x*y+1"));
    const OwnedObj f(FactorObj(DupObj(input.get())));
    // Nothing was taken from the formula: no root, no imaginary unit.
    EXPECT_EQ(CountOfType(f.get(), OBJ_SQRT) + CountOfType(f.get(), OBJ_NTH_ROOT), 0)
        << test::WriteExpr(f.get());
    ExpectSameValue(input.get(), f.get());
}

struct ExactCase {
    const char* polynomial = "";
    // Factors of the result; the formula question is never asked.
    int32_t factors = 0;
};

// Rational roots and polynomials in x^k give exact factors, without a question.
constexpr ExactCase EXACT_CASES[] = {
    {"x^4-8*x^2-9", 4}, {"3*x^3-2*x^2+3*x-2", 4}, {"6*x^3-11*x^2+6*x-1", 4},
    {"x^4+5*x^2+4", 4}, {"4*x^4-17*x^2+4", 5},    {"x^6-1", 6},
    {"x^3-27/8", 3},    {"x^5-x^4-x+1", 4},       {"x^4-2*x^2+1", 2},
};

TEST_F(Factoring, RationalRootsAndPowersOfXGiveExactFactors) {
    for (const ExactCase& c : EXACT_CASES) {
        SCOPED_TRACE(c.polynomial);
        const test::ScriptedAnswers noQuestion;
        const OwnedObj input(ReadBound(c.polynomial));
        const OwnedObj f(FactorObj(DupObj(input.get())));
        ASSERT_EQ(ObjType(f.get()), OBJ_PRODUCT) << test::WriteExpr(f.get());
        EXPECT_EQ(SubObjCount(f.get()), c.factors) << test::WriteExpr(f.get());
        EXPECT_EQ(CountOfType(f.get(), OBJ_REAL), 0) << test::WriteExpr(f.get());
        ExpectSameValue(input.get(), f.get());
    }
}

TEST_F(Factoring, OnlyWhatHasNoExactFactorGoesToTheNumericRoots) {
    // x^20 - 1: x - 1, x + 1, x - i and x + i come out exactly; only the degree-16 factor
    // that is left, a quartic in x^4 without exact factors of these kinds, has its roots
    // found numerically.
    const OwnedObj input(ReadBound("x^20-1"));
    const OwnedObj f(FactorObj(DupObj(input.get())));
    ASSERT_EQ(ObjType(f.get()), OBJ_PRODUCT) << test::WriteExpr(f.get());
    int32_t exact = 0;
    for (const char* factor : {"x-1", "x+1", "x-i", "x+i"}) {
        const OwnedObj wanted(ReadBound(factor));
        for (int32_t k = 0; k < SubObjCount(f.get()); ++k) {
            exact += SameObj(GetSubObj(f.get(), k), wanted.get()) ? 1 : 0;
        }
    }
    EXPECT_EQ(exact, 4) << test::WriteExpr(f.get());
    ExpectSameValue(input.get(), f.get());
}

TEST_F(Factoring, MoreRootsThanTheListHoldsLeaveTheFactorUnsolved) {
    // The item list holds 45 root factors: the 50 roots of x^50 - 2 do not fit, and a root
    // left out would change the product. The factor stays whole; exact ones still come out.
    for (const char* text : {"x^50-2", "x^51-3*x^50-2*x+6"}) {
        SCOPED_TRACE(text);
        const OwnedObj input(ReadBound(text));
        const OwnedObj f(FactorObj(DupObj(input.get())));
        EXPECT_EQ(CountOfType(f.get(), OBJ_REAL), 0) << test::WriteExpr(f.get());
        ExpectSameValue(input.get(), f.get());
    }
}

TEST_F(Factoring, ANestedSumIsFactoredAsTheFlatSum) {
    const OwnedObj input(ReadBound("((-4*x^2+14*x)+(-6))"));
    const OwnedObj f(FactorObj(DupObj(input.get())));
    EXPECT_EQ(test::WriteExpr(f.get()), test::Applied(FactorObj, "-4*x^2+14*x-6"));
    EXPECT_EQ(CountOfType(f.get(), OBJ_PRODUCT), 1) << test::WriteExpr(f.get());
    ExpectSameValue(input.get(), f.get());
}

TEST_F(Factoring, OverTheRealsComplexRootsPairUp) {
    EXPECT_EQ(test::Applied(FactorOverReals, "x^2+1"), Normal("x^2+1"));
}

} // namespace
} // namespace qv
