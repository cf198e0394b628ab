/*
 * Checks the calculator's stack arithmetic against a table of operations whose operands and
 * results are written as text. For each row the stack is emptied, the operands are pushed, one
 * operation runs on the top entries, and the value left is popped as text and compared. A raised
 * error is turned into text too, so values and errors share one comparison. The stack is global
 * state shared by the cases, so each must start from an empty one and end with its single result
 * taken off. The last test calls the complex square roots directly, without the stack.
 */
#include "numeric/calc_arith.h"

#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "numeric/calc_matrix.h"
#include "numeric/calc_stack.h"
#include "support/stack_values.h"

namespace qv {
namespace {

using test::PopStackValue;
using test::PushStackValue;

// One operation on stack values written as text (see support/stack_values.h). Binary
// operations push a, then b, and compute a op b; unary ones act on a. An expected text
// "E<code>" is the error the operation raises.
struct ArithCase {
    const char* name = "";
    // "*" is handled in RunCase because of its push order; the other operations are chosen in
    // Apply.
    const char* op = "";
    const char* a = "";
    // Empty for unary operations: RunCase then pushes a alone.
    const char* b = "";
    // Matched character by character, so the kind of number counts: "r4" is a real and does not
    // match the integer "4".
    const char* expected = "";
};

// Inexact results are written with the digits PopStackValue prints. For (-2)^0.3 the modulus is
// 2^0.3, about 1.2311, and the angle 0.3 pi, which gives 0.7236 + 0.9960i.
constexpr ArithCase ARITH_CASES[] = {
    // Integers stay integers while they fit.
    {"SumOverflowsToReal", "+", "2147483647", "1", "r2147483648"},
    {"SumReachesIntMin", "+", "-2147483647", "-1", "-2147483648"},
    {"ProductFitsInInt", "*", "40000", "40000", "1600000000"},
    {"ProductOverflowsToReal", "*", "70000", "70000", "r4900000000"},
    {"ProductOfLargeAndSmall", "*", "-65536", "32768", "-2147483648"},
    {"InexactQuotientIsReal", "/", "7", "2", "r3.5"},
    {"ExactQuotientIsInt", "/", "6", "3", "2"},
    {"PositiveOverZero", "/", "5", "0", "rinf"},
    {"NegativeOverZero", "/", "-5", "0", "r-inf"},
    {"ZeroOverZero", "/", "0", "0", "rnan"},
    // -2147483648 / -1 once trapped with a division fault.
    {"IntMinOverMinusOne", "/", "-2147483648", "-1", "r2147483648"},
    // -(-2147483648) once stayed -2147483648.
    {"NegatedIntMin", "neg", "-2147483648", "", "r2147483648"},
    {"NegatedComplex", "neg", "c(1,-2)", "", "c(-1,2)"},
    {"ComplexProduct", "*", "c(1,2)", "c(3,4)", "c(-5,10)"},
    {"ComplexQuotient", "/", "c(-5,10)", "c(3,4)", "c(1,2)"},
    {"RealTimesComplex", "*", "r2", "c(0,1)", "c(0,2)"},
    // Powers.
    {"IntPower", "^", "2", "10", "1024"},
    {"NegativeIntPower", "^", "2", "-2", "r0.25"},
    {"ZeroToZero", "^", "0", "0", "1"},
    {"MatrixToZero", "^", "[1,2;3,4]", "0", "1"},
    {"CubeRootOfNegative", "^", "-8", "r0.333333333333333", "r-2"},
    {"SquareRootOfNegative", "^", "-4", "r0.5", "c(0,2)"},
    {"EvenRootOfNegative", "^", "-2", "r0.3", "c(0.723648529606,0.996016752926)"},
    {"NegativeBaseIrrationalPower", "^", "-2", "r0.1234567", "rnan"},
    {"PowerOverflows", "^", "10", "r400.5", "rinf"},
    {"PowerUnderflowsToZero", "^", "10", "r-400.5", "0"},
    {"SmallBaseNegativeExponent", "^", "r0.5", "r-2000.5", "rinf"},
    {"IntPowerOverflowsWhileSquaring", "^", "10", "400", "rinf"},
    {"ComplexPower", "^", "c(0,1)", "r2", "c(-1,0)"},
    {"MatrixPower", "^", "[1,1;0,1]", "3", "[r1,r3;r0,r1]"},
    // Roots and moduli.
    {"SqrtOfNegative", "sqrt", "-4", "", "c(0,2)"},
    {"SqrtOfComplex", "sqrt", "c(3,4)", "", "c(2,1)"},
    {"SqrtLowerRootOnCut", "sqrt", "c(-4,-0)", "", "c(0,-2)"},
    {"AbsOfInt", "abs", "-3", "", "r3"},
    {"AbsOfComplex", "abs", "c(3,4)", "", "r5"},
    {"AbsOfVector", "abs", "[3,4]", "", "r5"},
    {"AbsOfNonSquare", "abs", "[1,2,3;4,5,6]", "", "E66228"},
    // Matrix sums widen a scalar to a multiple of the identity.
    {"ScalarPlusMatrix", "+", "3", "[1,2;3,4]", "[r4,r2;r3,r7]"},
    {"MatrixPlusMatrix", "+", "[1,2]", "[r0.5,1]", "[r1.5,r3]"},
    {"RowPlusColumn", "+", "[1,2]", "[1;2]", "E66234"},
    // Products: a row times a column is a scalar, never an integer.
    {"RowTimesColumn", "*", "[1,2,3]", "[1;2;3]", "r14"},
    {"ColumnTimesRow", "*", "[1;2]", "[3,4]", "[r3,r4;r6,r8]"},
    {"RowTimesRow", "*", "[1,2]", "[1,2]", "E66227"},
    {"ScalarTimesMatrix", "*", "2", "[1,2]", "[r2,r4]"},
    {"MatrixOverMatrix", "/", "[1,2;3,4]", "[1,2;3,4]", "[r1,r0;r0,r1]"},
    // Determinants and inverses; a singular matrix has no inverse.
    {"Determinant", "abs", "[1,2;3,4]", "", "r-2"},
    {"DeterminantWithExchange", "abs", "[0,1;1,0]", "", "r-1"},
    {"Determinant3", "abs", "[1,2,3;4,5,6;7,8,10]", "", "r-3"},
    {"ComplexDeterminant", "abs", "[c(0,1),0;0,c(0,1)]", "", "r-1"},
    {"Inverse", "recip", "[1,2;3,4]", "", "[r-2,r1;r1.5,r-0.5]"},
    {"InverseOfSingular", "recip", "[1,2;2,4]", "", "[rnan,rnan;rnan,rnan]"},
    {"DeterminantOfSingular", "abs", "[1,2;2,4]", "", "r0"},
    {"InverseOfNonSquare", "recip", "[1,2]", "", "E66228"},
    // Subscripts count from 1.
    {"VectorElement", "sub", "[1,2,3]", "2", "2"},
    {"VectorElementOutside", "sub", "[1,2,3]", "4", "rnan"},
    {"ElementByRowAndColumn", "sub", "[1,2,3]", "[1,3]", "3"},
    {"RowOfMatrix", "sub", "[1,2;3,4]", "2", "[3,4]"},
    {"ScalarDiagonal", "sub", "5", "[2,2]", "5"},
    {"ScalarOffDiagonal", "sub", "5", "[1,2]", "0"},
    {"ScalarSingleIndex", "sub", "5", "1", "rnan"},
    {"ThreeIndices", "sub", "[1,2]", "[1,2,3]", "E66229"},
    // Dot and cross products.
    {"Dot", "dot", "[1,2,3]", "[4,5,6]", "32"},
    {"DotOfDifferentLengths", "dot", "[1,2]", "[1,2,3]", "E66212"},
    {"Cross", "cross", "[1,0,0]", "[0,1,0]", "[0,0,1]"},
    {"CrossOfColumns", "cross", "[1;0;0]", "[0;1;0]", "[0;0;1]"},
    {"CrossOfPlaneVectors", "cross", "[1,2]", "[3,4]", "-2"},
    {"CrossOfFourVectors", "cross", "[1,2,3,4]", "[1,2,3,4]", "E66213"},
    {"ConjugateTranspose", "conj", "[c(1,2),3]", "", "[c(1,-2);c(3,0)]"},
};

// Operands must already be on the stack. A new operation needs a branch here: with an unknown name
// nothing runs, and the text popped is that of the operand pushed last.
void Apply(std::string_view op) {
    if (op == "+") {
        AddTop();
    } else if (op == "/") {
        DivideTop();
    } else if (op == "^") {
        PowerTop();
    } else if (op == "neg") {
        NegateTop();
    } else if (op == "sqrt") {
        SqrtTop();
    } else if (op == "abs") {
        AbsTop();
    } else if (op == "recip") {
        RecipTop();
    } else if (op == "sub") {
        SubscriptTop();
    } else if (op == "dot") {
        DotTop();
    } else if (op == "cross") {
        CrossTop();
    } else if (op == "conj") {
        ConjTransposeTop();
    }
}

std::string RunCase(const ArithCase& c) {
    // A case that raised an error may have left operands behind, which would otherwise count as
    // entries of this one.
    ResetCalcStack();
    const std::string_view op = c.op;
    try {
        if (op == "*") {
            // The right factor is pushed first; the top entry is the left factor.
            PushStackValue(c.b);
            // The order shows with matrices: [1;2] times [3,4] is a 2 by 2 matrix, while the
            // factors exchanged would give the single number 11.
            PushStackValue(c.a);
            MultiplyTop();
        } else {
            PushStackValue(c.a);
            if (*c.b != '\0') {
                PushStackValue(c.b);
            }
            Apply(op);
        }
        std::string result = PopStackValue();
        // The result is popped first, so an operation that consumed its operands leaves nothing.
        // The suffix occurs in no expected text, so a leftover operand fails the case even when
        // the value is right.
        if (!CalcStackEmpty()) {
            result += " (entries left)";
        }
        return result;
    } catch (const QvError& e) {
        // Only the code is kept: a row times a row gives "E66227". Exceptions of other types pass
        // through and fail the whole test.
        return "E" + std::to_string(e.code);
    }
}

TEST(CalcArith, OperationsOnStackValues) {
    for (const ArithCase& c : ARITH_CASES) {
        SCOPED_TRACE(c.name);
        // A mismatch does not stop the loop, so one run reports every failing row, each under its
        // name.
        EXPECT_EQ(RunCase(c), c.expected) << c.a << " " << c.op << " " << c.b;
    }
    // Leaves no entries of the last case to tests run later in the same process.
    ResetCalcStack();
}

TEST(CalcArith, SquareRootOfComplexTakesLowerRootForNegativeRealOnly) {
    // With imaginary part +0 this gives -2i, whereas SqrtTop gives 2i for the integer -4 in the
    // table: the two are not interchangeable on the negative real axis.
    const ComplexValue up = ComplexSqrt({-4, 0});
    EXPECT_EQ(up.re, 0);
    EXPECT_EQ(up.im, -2);
    // Only the real part is compared, with a tolerance of a few last places because sqrt(2) is
    // inexact.
    const ComplexValue quad = ComplexSqrtQuad({0, 1}, SQRT_QUAD_NEGATE);
    // sqrt(-(i^2) + 1) = sqrt(2)
    EXPECT_DOUBLE_EQ(quad.re, std::sqrt(2.0));
}

} // namespace
} // namespace qv
