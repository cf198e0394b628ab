#include "math/simplify.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/simplifier_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/calc.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadExpr;
using test::Simplifier;
using test::SimplifyNormal;
using test::WriteExpr;

// The result as infix text, or "E<code>" for an error.
std::string Simplified(std::string_view text, bool repeated = true) {
    try {
        MathObj obj = ReadExpr(text);
        obj = repeated ? SimplifyRepeated(obj) : SimpOne(obj);
        std::string written = WriteExpr(obj);
        DisposeObj(obj);
        return written;
    } catch (const QvError& e) {
        return "E" + std::to_string(e.code);
    }
}

struct SimplifyCase {
    const char* name = "";
    const char* input = "";
    const char* expected = "";
};

constexpr SimplifyCase SIMPLIFY_CASES[] = {
    {"ParenthesesDrop", "((2+3))", "5"},
    {"Factorial", "5!", "120"},
    {"FactorialOfVariableStays", "n!", "n!"},
    {"AbsOfNegativeNumber", "abs(-3)", "3"},
    {"AbsOfComplexNumber", "abs(3+4*i)", "5"},
    {"AbsOfNegation", "abs(-x)", "abs(x)"},
    {"ConjugateOfImaginaryUnit", "i^*", "-i"},
    {"ConjugateOfConjugate", "(x^*)^*", "x"},
    {"ConjugateOfMatrixProductReverses", "(A*B)^*", "B^**A^*"},
    {"InverseCallCancels", "sin(arcsin(x))", "x"},
    {"ConstantCallEvaluates", "sin(\xB9/2)", "1"},
    {"ConstantCallWithoutExactValueStays", "sin(1)", "sin(1)"},
    {"RowOfMatrix", "(1,2,3;4,5,6)_2", "(4,5,6)"},
    {"ElementOfMatrix", "(1,2,3;4,5,6)_(1,3)", "3"},
    {"IndexTooSmall", "(1,2,3;4,5,6)_(0,1)", "E66220"},
    {"IndexTooLarge", "(1,2,3;4,5,6)_(1,4)", "E66219"},
    {"VectorRange", "(1,2,3)_(2...3)", "(2,3)"},
    {"NumberOnDiagonal", "5_(2,2)", "5"},
    {"NumberOffDiagonal", "5_(1,2)", "0"},
    {"EvaluationBar", "EvaluateAt(x^2):(x=3)", "9"},
    {"EvaluationBarBetween", "EvaluateAt(x^2):(x=1):(x=2)", "3"},
    {"BarBindingMustBeEquation", "EvaluateAt(x^2):(3)", "E66208"},
    {"ImaginaryUnitSquared", "i^2", "-1"},
    {"ImaginaryUnitCubed", "i^3", "-i"},
    {"ImaginaryUnitFourth", "i^4", "1"},
    {"ImaginaryUnitFifth", "i^5", "i"},
    {"ImaginaryUnitToMinusOne", "i^(-1)", "-i"},
    {"PiecewiseFirstTrueRow", "Conditional(1,0;2,1;3,1)", "2"},
    {"PiecewiseNoTrueRow", "Conditional(1,0;2,0)", "?"},
    {"PiecewiseNeedsTwoColumns", "Conditional(1,0,0)", "E66207"},
};

TEST_F(Simplifier, TableEntries) {
    for (const SimplifyCase& c : SIMPLIFY_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Simplified(c.input), SimplifyNormal(c.expected)) << c.input;
    }
}

constexpr SimplifyCase TERM_LIST_CASES[] = {
    {"LikeTerms", "2*x+3*x", "5*x"},
    {"Cancel", "x-x", "0"},
    {"Fractions", "1/2+1/3", "5/6"},
    {"RealConstant", "2+0.5", "2.5"},
    {"RealCoefficients", "2.5*x+x", "3.5*x"},
    {"ImaginaryLast", "2*i+3", "3+2*i"},
    {"ConstantLast", "-1+x", "x-1"},
    {"Square", "x*x", "x^2"},
    {"PowersAdd", "x^2*x^3", "x^5"},
    // x and y may both be negative, where sqrt(x) sqrt(y) is -sqrt(x y).
    {"SquareRoots", "sqrt(x)*sqrt(y)", "sqrt(x)*sqrt(y)"},
    {"SquareFactorsLeaveTheRoot", "sqrt(72)*x", "6*sqrt(2)*x"},
    {"ReciprocalRoot", "1/sqrt(2)", "(1/2)*sqrt(2)"},
    {"NegativeFractionalPower", "2^(-3/2)", "(1/4)*sqrt(2)"},
    {"ReciprocalOfImaginaryUnit", "1/i", "-i"},
    {"FractionProduct", "(2/3)*(4/5)", "8/15"},
    {"ZeroFactor", "0*x*y", "0"},
    {"SameExponentsOfVariablesStay", "x^n*y^n", "x^n*y^n"},
    {"ConstantsFirst", "x*\xB9", "\xB9*x"},
    {"RangeAbsorbsTerms", "1+(x...y)", "(x+1)...(y+1)"},
};

TEST_F(Simplifier, TermLists) {
    for (const SimplifyCase& c : TERM_LIST_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Simplified(c.input), SimplifyNormal(c.expected)) << c.input;
    }
}

// Sums of integers that leave 32 bits continue as reals instead of wrapping.
TEST_F(Simplifier, IntegerOverflowBecomesReal) {
    const ObjPtr sum(SimpOne(ReadExpr("2147483647+1")));
    EXPECT_EQ(test::DumpObj(sum.get()), "(r 2147483648)");
    const ObjPtr product(SimpOne(ReadExpr("65536*65536*x")));
    EXPECT_EQ(test::DumpObj(product.get()), "(* (r 4294967296) (v x))");
}

// A real coefficient beyond the largest double is the infinity symbol, not a number.
TEST_F(Simplifier, RealOverflowBecomesInfinity) {
    EXPECT_EQ(Simplified("1e308*1e308*x"), SimplifyNormal("\xB0*x"));
    EXPECT_EQ(Simplified("-(1e308*1e308)"), SimplifyNormal("-\xB0"));
}

TEST_F(Simplifier, EscapeInterruptsALongSimplification) {
    std::string text = "x";
    for (int32_t i = 1; i < 3 * ABORT_POLL_PERIOD; ++i) {
        text += "+y*" + std::to_string(i);
    }
    test::EscapeHeld escape;
    ScopedSeam<KeyEventSource> installed(escape);
    // Simplify consumes the tree, whether it finishes or not.
    EXPECT_EQ(test::ThrownCode([&] { (void)Simplify(test::ReadExpr(text.c_str())); }),
              oUserInterruptError);
}

constexpr SimplifyCase ORDER_CASES[] = {
    {"NamesSort", "y*x", "x*y"},
    {"NamesSortWhateverTheyAre", "z*n", "n*z"},
    {"PowerAfterBase", "x^2*z*x", "x^3*z"},
    {"SumHigherPowerFirst", "x+x^2", "x^2+x"},
    {"SumProductsByLastFactor", "n*z+z*x+y", "y+n*z+x*z"},
    {"MatricesKeepTheirPlaces", "B*z*y*A*x", "B*y*z*A*x"},
};

TEST_F(Simplifier, CanonicalOrder) {
    for (const SimplifyCase& c : ORDER_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Simplified(c.input), SimplifyNormal(c.expected)) << c.input;
    }
}

constexpr SimplifyCase POWER_CASES[] = {
    {"IntegerPower", "2^3", "8"},
    {"SquareRootOfSquare", "4^(1/2)", "2"},
    {"RealPower", "2.5^2", "6.25"},
    {"CubeRoot", "root(8):(3)", "2"},
    {"PowerOfPower", "(x^2)^3", "x^6"},
    {"PowerOfSquareRoot", "sqrt(x)^4", "x^2"},
    // x may be negative, where sqrt(x^3) is i |x|^(3/2) and x sqrt(x) is -i |x|^(3/2).
    {"SquareRootOfCube", "sqrt(x^3)", "sqrt(x^3)"},
    {"CubeRootOfSeventhPower", "root(x^7):(3)", "x^2*root(x):(3)"},
    {"NegatedBaseOddPower", "(-x)^3", "-x^3"},
    // (-1)^y x^y needs x >= 0: at x = -1, y = 1/2 it is -1, and (-x)^y is 1.
    {"NegatedBaseSymbolicPower", "(-x)^y", "(-x)^y"},
    {"ZeroToZero", "0^0", "?"},
    {"ZeroToNegative", "0^(-2)", "\xB0"},
    {"OneToAnything", "1^x", "1"},
    {"PowerOne", "x^1", "x"},
    {"PowerZero", "x^0", "1"},
    {"NegativeExponentOfScalar", "x^(-2)", "1/x^2"},
    {"NegativeExponentOfMatrixStays", "A^(-1)", "A^-1"},
};

// One pass each: a later pass merges x sqrt(x) back into x^(3/2).
TEST_F(Simplifier, Powers) {
    for (const SimplifyCase& c : POWER_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Simplified(c.input, /*repeated=*/false), SimplifyNormal(c.expected)) << c.input;
    }
}

// Exponents of a power inside a root merge only over a base that is not negative: the square
// root of (-2)^2 once gave -2, and the fourth root of -8, cubed, the fourth root of -512.
constexpr SimplifyCase ROOTS_OF_POWERS_OF_NEGATIVES[] = {
    {"SquareRootOfNegativeSquared", "sqrt((-2)^2)", "2"},
    {"FourthRootOfNegativeToTheFourth", "root((-2)^4):(4)", "2"},
    {"SquareRootOfPowerOfNegativePower", "sqrt(((-2)^3)^2)", "8"},
    {"SquareRootOfNegativeSumSquared", "sqrt((1-3)^2)", "2"},
    {"SquareRootOfNegativeCube", "sqrt((-1)^3)", "i"},
    {"FourthRootOfNegativeSeventhPower", "root((-1)^7):(4)", "1/2*sqrt(2)+1/2*sqrt(2)*i"},
    // x may be negative: the square root of (-x)^2 is |x|.
    {"SquareRootOfNegatedVariableSquared", "sqrt((-x)^2)", "abs(x)"},
    {"CubeRootOfNegativeFifthPower", "root((-2)^5):(3)", "-32^(1/3)"},
    // A power of an even root of a negative number is not the root of the power.
    {"CubeOfFourthRootOfNegative", "root(-8):(4)^3", "8^(3/4)*(-1/2*sqrt(2)+1/2*sqrt(2)*i)"},
    {"SeventhPowerOfFourthRootOfNegative", "root(-8):(4)^7", "8^(7/4)*(1/2*sqrt(2)-1/2*sqrt(2)*i)"},
    {"CubeOfSquareRootOfNegative", "sqrt(-8)^3", "-16*sqrt(2)*i"},
    // Nor over a complex constant.
    {"SquareRootOfImaginaryCubed", "sqrt(i^3)", "1/2*sqrt(2)-1/2*sqrt(2)*i"},
    {"CubeRootOfImaginaryCubed", "root(i^3):(3)", "1/2*sqrt(3)-1/2*i"},
};

TEST_F(Simplifier, RootsOfPowersOfNegativeBases) {
    for (const SimplifyCase& c : ROOTS_OF_POWERS_OF_NEGATIVES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Simplified(c.input), SimplifyNormal(c.expected)) << c.input;
    }
}

// Powers of negative and complex constants that are no plain negations: simplifying must
// not change their value.
TEST_F(Simplifier, PowersOfNegativeAndComplexConstantsKeepTheirValue) {
    for (const char* text : {"sqrt((1-e)^2)", "sqrt((tan(-2/7)-ln(2))^2)", "((0.5-e)^-1)^2.5",
                             "((-3)^2.5)^2.5", "root((1/3+2.5-\xB9)):(4)^3", "sqrt((1+i)^3)"}) {
        SCOPED_TRACE(text);
        const ObjPtr original = test::ReadOwned(text);
        const ObjPtr simplified(SimplifyRepeated(ReadExpr(text)));
        const ComplexValue before = CalcComplex(original.get());
        const ComplexValue after = CalcComplex(simplified.get());
        EXPECT_NEAR(after.re, before.re, 1e-9 * std::hypot(before.re, before.im))
            << WriteExpr(simplified.get());
        EXPECT_NEAR(after.im, before.im, 1e-9 * std::hypot(before.re, before.im))
            << WriteExpr(simplified.get());
    }
}

// A computed power of a constant comes back as an exact form only when the form has its
// value: this square root once became sqrt(10)/2, which differs in the seventh digit.
TEST_F(Simplifier, NumericPowersKeepTheirValue) {
    EXPECT_EQ(Simplified("sqrt(5/2-2/823543)"), SimplifyNormal("sqrt(4117711/1647086)"));
}

// Results that were once wrong, each after one pass.
constexpr SimplifyCase MENDED_CASES[] = {
    // A negated factor with another coefficient kept the coefficient exact only for +-1.
    {"NegativeDivisorStaysExact", "x/(-3)", "-(1/3*x)"},
    {"ProductOfFractionsStaysExact", "(2/3)*(-4/5)", "-8/15"},
    {"ReciprocalPowerStaysExact", "(y^(3/2))^(-1)", "1/y^(3/2)"},
    // (-Y)^X = (-1)^X Y^X holds for Y > 0 only; this Y is negative.
    {"NegativeBaseOfNegativeConstant", "sqrt(-2/sin(-2/3))", "sqrt(-2/sin(-2/3))"},
    // A power without a numeric value keeps its form instead of becoming "?".
    {"PowerWithoutRealValueStays", "(-1)^sqrt(2)", "(-1)^sqrt(2)"},
    // (-1)^c (2/3 x)^c needs x >= 0.
    {"PowerOfNegatedProductStays", "(x*(-2/3))^cos(1/2)", "(-2/3*x)^cos(1/2)"},
    // Overflow is infinity.
    {"ExpOverflow", "exp(710)", "\xB0"},
    {"SinhOverflow", "sinh(-711)", "-\xB0"},
    // Coefficients beyond 32 bits or real: one term each, its coefficient one number.
    {"EqualRealCoefficientsAdd", "2.5*x+2.5*x", "5*x"},
    {"LargeCoefficientsAdd", "2933186256*x+2933186256*x+2933186256*x+2933186256*x",
     "11732745024*x"},
    {"OverflowingNegativeCoefficient", "-2147483647*x-2147483647*x", "-(4294967294*x)"},
    {"RealCoefficientsMeetAcrossOtherTerms", "3000000000*x*y+y+3000000000*x*y+x*y",
     "6000000001*x*y+y"},
    {"EqualRealExponentsAdd", "x^2.5*x^2.5", "x^5"},
};

TEST_F(Simplifier, MendedResults) {
    for (const SimplifyCase& c : MENDED_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Simplified(c.input, /*repeated=*/false), SimplifyNormal(c.expected)) << c.input;
    }
}

TEST_F(Simplifier, NegativeConstantBaseKeepsItsValue) {
    const char* text = "sqrt(-2/sin(-2/3))";
    const ObjPtr original = test::ReadOwned(text);
    const ObjPtr simplified(SimplifyRepeated(ReadExpr(text)));
    const ComplexValue before = CalcComplex(original.get());
    const ComplexValue after = CalcComplex(simplified.get());
    EXPECT_GT(before.re, 0);
    EXPECT_NEAR(after.re, before.re, 1e-12 * before.re);
    EXPECT_EQ(after.im, 0);
}

// Repeated simplification settles: one more pass changes nothing. (-4)^x once went back and
// forth between (-1)^x 4^x and (4 (-1))^x.
TEST_F(Simplifier, RepetitionReachesAFixedPoint) {
    for (const char* text : {"(-4)^x", "(-1)^x*4^x", "(4*(-1))^x", "(-x)^y*x^y"}) {
        SCOPED_TRACE(text);
        const ObjPtr settled(SimplifyRepeated(ReadExpr(text)));
        const ObjPtr again(SimpOne(DupObj(settled.get())));
        EXPECT_TRUE(SameObj(settled.get(), again.get()))
            << WriteExpr(settled.get()) << " then " << WriteExpr(again.get());
    }
}

// (x+y+z+1)^19 written out with its multinomial coefficients, some beyond 32 bits.
std::vector<std::string> PowerOfFourTerms(int32_t n) {
    std::vector<std::string> terms;
    std::vector<double> factorial{1};
    for (int32_t k = 1; k <= n; ++k) {
        factorial.push_back(factorial.back() * k);
    }
    for (int32_t a = 0; a <= n; ++a) {
        for (int32_t b = 0; a + b <= n; ++b) {
            for (int32_t c = 0; a + b + c <= n; ++c) {
                const double coefficient = factorial[n] / (factorial[a] * factorial[b] *
                                                           factorial[c] * factorial[n - a - b - c]);
                terms.push_back(std::to_string(static_cast<int64_t>(coefficient)) + "*x^" +
                                std::to_string(a) + "*y^" + std::to_string(b) + "*z^" +
                                std::to_string(c));
            }
        }
    }
    return terms;
}

// One pass over (x+y+z+1)^19 (x+y+z+1), multiplied out, gives the canonical form: the 1,771
// terms of the 20th power, which a second pass leaves alone. Coefficients that leave 32 bits
// once left duplicate terms and products like 4*2933186256*x^5*y^5*z^5.
TEST_F(Simplifier, LargeCoefficientsAreCanonicalAfterOnePass) {
    constexpr int32_t POWER = 19;
    constexpr int32_t TERMS_OF_NEXT_POWER = 1771;
    std::string text;
    for (const std::string& term : PowerOfFourTerms(POWER)) {
        for (const char* factor : {"x", "y", "z", "1"}) {
            text += (text.empty() ? "" : "+") + term + "*" + factor;
        }
    }
    const ObjPtr once(SimpOne(ReadExpr(text)));
    ASSERT_EQ(ObjType(once.get()), OBJ_SUM);
    EXPECT_EQ(SubObjCount(once.get()), TERMS_OF_NEXT_POWER);
    const ObjPtr twice(SimpOne(DupObj(once.get())));
    EXPECT_TRUE(SameObj(once.get(), twice.get()));
    const std::string written = WriteExpr(once.get());
    EXPECT_NE(written.find("+11732745024*x^5*y^5*z^5+"), std::string::npos);
}

TEST_F(Simplifier, RepetitionNeedsAutomaticResimplification) {
    _autoReSimplify = false;
    EXPECT_EQ(Simplified("EvaluateAt(x^2):(x=3)"), SimplifyNormal("EvaluateAt(x^2):(x=3)"));
    EXPECT_EQ(Simplified("EvaluateAt(x^2):(x=3)", /*repeated=*/false), SimplifyNormal("3^2"));
    _autoReSimplify = true;
    EXPECT_EQ(Simplified("EvaluateAt(x^2):(x=3)"), SimplifyNormal("9"));
}

} // namespace
} // namespace qv
