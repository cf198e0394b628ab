/*
 * Tests turning floating-point values back into exact expressions: fractions, square roots, and
 * multiples or powers of constants. The same recognition is tried on a single real, on the numbers
 * within a whole expression and on a complex pair. A lone value that is not recognised gives null,
 * and results are compared as written text.
 */
#include "math/uncalculate.h"

#include <string>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/store.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::WriteExpr;

class UnCalculate : public test::SymbolsFixture {};

struct UnCalcCase {
    const char* name = "";
    // The inputs carry about 12 to 15 digits, so recognition has to work within a tolerance:
    // 0.333333333333 must still give 1/3.
    double x = 0;
    // Allows further forms such as e^2. Plain multiples of pi and e are found without it.
    bool transcendental = false;
    const char* expected = ""; // "" when not recognised
};

constexpr UnCalcCase UNCALC_CASES[] = {
    {"Half", 0.5, false, "1/2"},
    {"WholeReal", 2.0, false, "2"},
    {"Third", 0.333333333333, false, "1/3"},
    {"NegativeFraction", -0.75, false, "-(3/4)"},
    {"Pi", 3.14159265358979, false, "1*\xB9"},
    {"TwoPi", 6.28318530717959, false, "2*\xB9"},
    {"E", 2.71828182845905, false, "1*e"},
    {"SquareRootOfTwo", 1.4142135623731, false, "sqrt(2)"},
    {"OnePlusSquareRootOfTwo", 2.41421356237310, false, "1+sqrt(2)"},
    {"SquareRootOfHalf", 0.70710678118655, false, "sqrt(2)/2"},
    {"ESquaredNeedsTranscendentalForms", 7.38905609893065, false, ""},
    {"ESquared", 7.38905609893065, true, "e^2"},
    {"TinyNumberIsNotRecognised", 1e-20, true, ""},
    {"LargeDenominatorIsNotReturned", 1.0 / 65537, false, ""},
    // Its expansion repeats 1, 1, 2 nine times, like that of sqrt(10)/2 = 1.58113883...
    {"ChanceRepetitionIsNoSquareRoot", 1.5811380621248734, false, ""},
};

TEST_F(UnCalculate, RecognisesExactValues) {
    for (const UnCalcCase& c : UNCALC_CASES) {
        SCOPED_TRACE(c.name);
        const ObjPtr result(UnCalcNumber(c.x, c.transcendental));
        if (*c.expected == '\0') {
            // The streamed text is evaluated on failure alone, when result is not null.
            EXPECT_EQ(result, nullptr) << WriteExpr(result.get());
            continue;
        }
        ASSERT_NE(result, nullptr);
        const ObjPtr expected = test::ReadOwned(c.expected);
        EXPECT_EQ(WriteExpr(result.get()), WriteExpr(expected.get()));
    }
}

TEST_F(UnCalculate, NumbersInsideExpressions) {
    // UnCalculateObj takes over the expression and returns the one to own. Inside an expression
    // the tiny 1e-20 becomes a real 0, whereas UnCalcNumber returns null for it.
    const ObjPtr obj(UnCalculateObj(test::ReadExpr("0.5*x+1e-20")));
    EXPECT_EQ(test::DumpObj(obj.get()), "(+ (* (/ (i 1) (i 2)) (' \"x\")) (r 0))");
}

TEST_F(UnCalculate, ComplexValues) {
    // A negligible real part is dropped, leaving a pure multiple of i.
    const ObjPtr imaginary(UnCalcComplex(1e-20, -0.5));
    EXPECT_EQ(WriteExpr(imaginary.get()), WriteExpr(test::ReadOwned("(-(1/2))*i").get()));
    const ObjPtr both(UnCalcComplex(0.25, 2));
    EXPECT_EQ(WriteExpr(both.get()), WriteExpr(test::ReadOwned("1/4+2*i").get()));
    // One unrecognised part rejects the whole number, even though 0.25 alone would give 1/4.
    EXPECT_EQ(ObjPtr(UnCalcComplex(0.25, 1.234567891234)), nullptr);
}

} // namespace
} // namespace qv
