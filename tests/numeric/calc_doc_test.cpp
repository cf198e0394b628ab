/*
 * Checks what the interpreter makes of expression text, from plain arithmetic to whole Calculate
 * commands in a document. Text is parsed into an object, evaluated on the calculation stack, and
 * compared either as stack-value text or as doubles; the tables feed their rows through shared
 * loops. The document tests add statements, rebuild the knowledge, select an expression, run
 * Calculate and read the conclusion at the next index in the same parent. The stack, the variable
 * bindings, the random state and some settings are global, so the tests restore or re-check what
 * they change.
 */
#include "numeric/calc.h"

#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "notebook/selection.h"
#include "numeric/calc_functions.h"
#include "numeric/calc_stack.h"
#include "numeric/non_finite.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/stack_values.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

// Scalars x and y, and every built-in symbol under its default name.
class Interpreter : public test::SymbolsFixture {
protected:
    // k is the index of the sums and products below. The three names are declared but hold no
    // value, which is why x+1 ends in E66241, while q, which is not declared here, makes q+1 an
    // undefined real. The rebuild comes after the declarations.
    Interpreter() {
        DeclareVar("x", CLASS_VARIABLE, root());
        DeclareVar("y", CLASS_VARIABLE, root());
        DeclareVar("k", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    // The value of text in the stack-value notation, or "E<code>".
    static std::string Eval(std::string_view text) {
        // Parsing stays outside the try block, so a QvError raised while reading the text would
        // fail the test instead of passing for an evaluation result.
        const ObjPtr obj = ReadOwned(text);
        try {
            // The value has to be popped before EndCalc, while the evaluation is still open.
            BeginCalc(true);
            Calc(obj.get());
            std::string value = test::PopStackValue();
            EndCalc();
            return value;
        } catch (const QvError& e) {
            // A throw skips the pop and EndCalc and may leave half-finished entries behind. The
            // reset gives the next call an empty stack, so a row such as mod(7), which yields
            // E66175, cannot disturb the row after it.
            ResetCalcStack();
            return "E" + std::to_string(e.code);
        }
    }
};

// One expression and the text Eval must return for it. In that text a bare number is an integer, r
// marks a real, c(re,im) a complex value, and brackets a matrix with commas between columns and
// semicolons between rows; E and a number is the code of the error raised.
struct EvalCase {
    const char* name = "";
    const char* text = "";
    const char* expected = "";
};

// The expected type matters as much as the value: (2+3)*4-6/3 is 20-2 and stays the integer 18,
// while 7/2 turns into the real 3.5. An integer mod takes the sign of its divisor, so mod(-7,3) is
// 2 and mod(7,-3) is -2. Sums start from their first term: for k = 1 to 3, (k,1) adds up to (6,3),
// and the empty sum and product give 0 and 1.
constexpr EvalCase EVAL_CASES[] = {
    {"IntegerArithmetic", "(2+3)*4-6/3", "18"},
    {"RealQuotient", "7/2", "r3.5"},
    {"Constants", "2*\xB9-e", "r3.56490347872"},
    {"ImaginaryUnit", "i^2", "r-1"},
    {"Equality", "3=3+1e-16", "1"},
    {"Inequality", "1<>2", "1"},
    {"RelationWithUndefinedSide", "?<1", "rnan"},
    {"Relation", "2<=2", "1"},
    {"PiecewiseFirstConditionUndefined", "Conditional(1,?;2,1)", "rnan"},
    {"PiecewiseSecondRow", "Conditional(1,0;2,1)", "2"},
    {"PiecewiseNeedsTwoColumns", "Conditional(1,0,0)", "E66207"},
    {"Sine", "sin(\xB9/2)", "r1"},
    {"LogOfNegativeIsComplex", "ln(-1)", "c(0,3.14159265359)"},
    {"ArcsineBeyondOneIsComplex", "arcsin(2)", "c(1.57079632679,-1.31695789692)"},
    {"ArccotOfNegative", "arccot(-1)", "r2.35619449019"},
    {"ArccotOfZero", "arccot(0)", "r1.57079632679"},
    {"Secant", "sec(0)", "r1"},
    {"LogToBase", "log_2(8)", "r3"},
    {"LogToBaseOfNegative", "log_2(-8)", "rnan"},
    {"LogToBaseOfZero", "log_2(0)", "r-inf"},
    {"RoundHalfToEven", "round(2.5)", "r2"},
    {"RoundHalfToEvenUp", "round(3.5)", "r4"},
    {"RoundNegativeHalf", "round(-2.5)", "r-2"},
    {"RoundNegativeOddHalf", "round(-1.5)", "r-2"},
    {"AppendInsertsAtTheIndex", "appendlist((1,2,3),1,9)", "[1,9,2,3]"},
    {"AppendAtTheEnd", "appendlist((1,2),2,2.5)", "[r1,r2,r2.5]"},
    {"AppendToAPlaceholderGivesTheElement", "appendlist(?,0,5)", "5"},
    {"AppendToAScalarInFront", "appendlist(4,0,5)", "[5,4]"},
    {"AppendToAScalarBehind", "appendlist(4,1,5)", "[4,5]"},
    {"AppendIndexBeyondTheList", "appendlist((1,2,3),7,9)", "E66216"},
    {"AppendNegativeIndex", "appendlist((1,2,3),-1,9)", "E66216"},
    {"AppendToAColumn", "appendlist((1;2;3),0,9)", "E66216"},
    {"AppendNeedsThreeParts", "appendlist((1,2),1)", "E66216"},
    {"AppendAVectorElement", "appendlist((1,2),0,(3,4))", "E66231"},
    {"Mod", "mod(7,3)", "1"},
    {"ModOfNegative", "mod(-7,3)", "2"},
    {"ModByNegative", "mod(7,-3)", "-2"},
    {"ModByZero", "mod(7,0)", "rnan"},
    {"RealMod", "mod(7.5,2)", "r1.5"},
    {"RealModOfNegative", "mod(-7.5,2)", "r0.5"},
    // -2147483648 mod -1 once trapped with a division fault.
    {"ModOfIntMinByMinusOne", "mod((-65536)*32768,-1)", "0"},
    {"ModNeedsTwoValues", "mod(7)", "E66175"},
    {"MaxIgnoresUndefined", "max(1,?,3)", "r3"},
    {"MaxOfOne", "max(5)", "r5"},
    {"Min", "min(4,-2,3)", "r-2"},
    {"Rows", "rowsof((1,2,3;4,5,6))", "2"},
    {"Columns", "columnsof((1,2,3;4,5,6))", "3"},
    {"FromPolar", "frompolar(2,0)", "[r2,r0]"},
    {"SubscriptOfMatrixObject", "(1,2,3;4,5,6)_(2,3)", "6"},
    {"SubscriptOutside", "(1,2,3)_4", "rnan"},
    {"RowOfMatrixObject", "(1,2;3,4)_2", "[3,4]"},
    {"Dot", "(1,2,3)*@(4,5,6)", "32"},
    {"EvaluationBar", "EvaluateAt(x^2):(x=3)", "9"},
    {"EvaluationBarBetween", "EvaluateAt(x^2):(x=1):(x=2)", "3"},
    {"EvaluationBarNeedsEquation", "EvaluateAt(x^2):(3)", "E66208"},
    {"SumOverIntegers", "Summation(k):(1):(4)*k^2", "30"},
    // The range's bounds are read by an evaluation inside this one, which must leave the 1
    // already on the stack in place.
    {"SumOverRange", "1+Summation(k=1...4)*k", "11"},
    {"EmptySum", "Summation(k):(3):(1)*k", "0"},
    // The first term starts a sum, so terms that do not add to a scalar still add up.
    {"SumOfVectors", "Summation(k):(1):(3)*(k,1)", "[r6,r3]"},
    {"SumOfVectorsOverRange", "Summation(k=1...3)*(k,1)", "[r6,r3]"},
    {"ProductOfMatrices", "PiProduct((k,1;0,1)):(k):(1):(3)", "[r6,r4;r0,r1]"},
    {"SumIndexMustBeScalar", "Summation(\xB9):(1):(4)*k", "E66218"},
    {"ProductOverIntegers", "PiProduct(k):(k):(1):(4)", "24"},
    {"ProductOverRange", "PiProduct(k+1/2):(k=0...1)", "r0.75"},
    {"EmptyProduct", "PiProduct(k):(k):(3):(1)", "1"},
    {"UndefinedVariable", "x+1", "E66241"},
    {"UnboundNameIsUndefined", "q+1", "rnan"},
    {"RangeIsTooAbstract", "1...2", "E66238"},
    {"FunctionNameIsNoValue", "sin", "E66175"},
};

// The rows share one fixture, so each starts from the state its predecessors left. A row that left
// a binding or a stack entry behind would show up in a later row.
TEST_F(Interpreter, Values) {
    for (const EvalCase& c : EVAL_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    }
}

// An expression with both parts of its expected value as doubles, because the text form used by
// Eval carries too few digits for a check near machine precision.
struct ComplexCase {
    const char* name = "";
    const char* text = "";
    double re = 0;
    double im = 0;
};

// Reference values to 17 digits (from 30-digit arithmetic). The inverse hyperbolic functions
// once lost 5e-7 relative at -1e6, overflowed at 1e200 and took the conjugate branch; exp,
// sinh and cosh once overflowed to an undefined value.
constexpr ComplexCase LIMIT_CASES[] = {
    {"ArsinhOfLargeNegative", "arsinh(-1000000)", -14.508657738524469, 0},
    {"ArsinhOfHuge", "arsinh(1e200)", 461.21016577936908, 0},
    {"ArcoshBelowOneIsThePrincipalValue", "arcosh(0.5)", 0, 1.0471975511965977},
    {"ArtanhBeyondOneIsThePrincipalValue", "artanh(2)", 0.54930614433405485, 1.5707963267948966},
    {"ArtanhOfOneIsInfinite", "artanh(1)", INF, 0},
    // Beyond +-1 the branch whose slope is 1/sqrt(1 - x^2), as the derivative rule says.
    {"ArcsineBeyondOneFollowsItsDerivative", "arcsin(2)", 1.5707963267948966, -1.3169578969248167},
    {"ArcsineBelowMinusOne", "arcsin(-2)", -1.5707963267948966, 1.3169578969248167},
    {"ArccosineBeyondOne", "arccos(2)", 0, 1.3169578969248167},
    {"ArccosineBelowMinusOne", "arccos(-2)", 3.1415926535897931, -1.3169578969248167},
    {"ArcoshBelowMinusOne", "arcosh(-2)", -1.3169578969248167, 3.1415926535897931},
    {"ExpOverflowsToInfinity", "exp(710)", INF, 0},
    {"SinhOverflowsToMinusInfinity", "sinh(-711)", -INF, 0},
    {"CoshOverflowsToInfinity", "cosh(-711)", INF, 0},
    {"LargeSinhIsFinite", "sinh(710)", 1.1169973830808557e308, 0},
    {"ExpUnderflowsToZero", "exp(-1000)", 0, 0},
    {"ComplexExpOverflowsAlongItsDirection", "exp(710+i)", INF, INF},
};

// The arguments sit on both sides of the overflow threshold, since the largest double is about
// e^709.78. exp(710) is therefore infinite, but sinh(710) is half of that, about 1.117e308, and
// must stay finite although e^710 on its own does not; sinh(-711) is past the limit again.
TEST_F(Interpreter, ElementaryFunctionsAtTheirLimits) {
    // Slightly less than two units of double epsilon (2.2e-16), taken relative to the expected
    // value: for arsinh(-1000000) the allowed error is about 5.8e-15.
    constexpr double RELATIVE = 4e-16;
    for (const ComplexCase& c : LIMIT_CASES) {
        SCOPED_TRACE(c.name);
        const ObjPtr obj = ReadOwned(c.text);
        const ComplexValue z = CalcComplex(obj.get());
        for (const auto& [value, expected] : {std::pair{z.re, c.re}, std::pair{z.im, c.im}}) {
            // A relative tolerance breaks down at these values: for 0 it shrinks to nothing, and
            // for infinity it grows to infinity, so that a finite result would pass. They are
            // compared exactly instead.
            if (std::isinf(expected) || expected == 0) {
                EXPECT_EQ(value, expected) << c.text;
            } else {
                EXPECT_NEAR(value, expected, RELATIVE * std::fabs(expected)) << c.text;
            }
        }
    }
}

// On an axis, an infinite modulus leaves the other part 0 instead of infinity times 0 (NaN).
TEST(ComplexFunctions, OverflowOnAnAxisKeepsTheOtherPartZero) {
    // ComplexFunc is called directly with a function code, without parsing or the stack. Each
    // argument lies on the real or the imaginary axis; sin(711i), for example, is i*sinh(711), so
    // the infinity belongs in the imaginary part and the real part must be 0.
    struct AxisCase {
        int32_t code;
        ComplexValue z;
        ComplexValue expected;
    };
    const AxisCase cases[] = {
        {EXP_CODE, {710, 0}, {INF, 0}},
        {COSH_CODE, {711, 0}, {INF, 0}},
        {SINH_CODE, {-711, 0}, {-INF, 0}},
        {SIN_CODE, {0, 711}, {0, INF}},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.code);
        const ComplexValue w = ComplexFunc(c.code, c.z);
        // Exact comparison is what catches a NaN here, as NaN equals nothing; a zero of either
        // sign is accepted.
        EXPECT_EQ(w.re, c.expected.re);
        EXPECT_EQ(w.im, c.expected.im);
    }
}

struct FactorialCase {
    const char* name = "";
    const char* text = "";
    const char* expected = "";
};

// 12! = 479001600 is the last factorial that fits a 32-bit integer, so 13! = 6227020800 comes back
// as a real, and 171! is past the largest double. At the poles the sign of the infinity
// alternates, and the two notations agree through n! = \xED(n+1): (-2)! and \xED(-1) are both
// minus infinity.
constexpr FactorialCase FACTORIAL_CASES[] = {
    {"LastIntegerFactorial", "12!", "479001600"},
    {"FirstRealFactorial", "13!", "r6227020800"},
    {"FactorialOverflows", "171!", "rinf"},
    {"FactorialOfNegativeOdd", "(-3)!", "rinf"},
    {"FactorialOfNegativeEven", "(-2)!", "r-inf"},
    {"GammaOfInteger", "\xED(5)", "r24"},
    {"GammaOfZero", "\xED(0)", "rinf"},
    {"GammaOfMinusOne", "\xED(-1)", "r-inf"},
    // Integers beyond 32 bits once raised an error instead of overflowing.
    {"GammaOfHugeInteger", "\xED(1e12)", "rinf"},
    {"FactorialOfHalf", "0.5!", "r0.886226925453"},
};

TEST_F(Interpreter, Factorials) {
    for (const FactorialCase& c : FACTORIAL_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    }
}

// Each draw comes from the one before: with u the last number in 0 to 1, the next is the
// fractional part of e^(u+9.1), then scaled to the requested range. The exponential is about 14432
// here, so an error in the twelfth digit of u is magnified by that factor and by the range of 10,
// hence the wider tolerance of the third check.
TEST(RandomNumbers, FollowTheirSequence) {
    SetRandomState(RANDOM_SEED);
    EXPECT_EQ(NextRandom(0, 1), 0.45990349068959124);
    EXPECT_NEAR(NextRandom(0, 1), 0.477199424944, 1e-9);
    EXPECT_NEAR(NextRandom(10, 20), 10 + 10 * std::fmod(std::exp(0.477199424944 + 9.1), 1), 1e-6);
    // The state is global, so it goes back to the seed for whatever draws next.
    SetRandomState(RANDOM_SEED);
}

// A binding belongs to the variable and not to the object it was made through: Eval parses a fresh
// x and still sees the value. The real 3.0 reads back as the integer 3, and with x = 1+2i the
// product x*x is 1-4+4i, that is -3+4i.
TEST_F(Interpreter, BoundVariablesEvaluate) {
    const ObjPtr x = ReadOwned("x");
    const ObjPtr expr = ReadOwned("sin(x)*x^2+exp(-x/3)");
    BindVarReal(x.get(), 3.0);
    EXPECT_EQ(Eval("x"), "3");
    EXPECT_NEAR(CalcReal(expr.get()), std::sin(3.0) * 9 + std::exp(-1.0), 1e-12);
    UnbindVar(x.get());
    EXPECT_EQ(Eval("x"), "E66241");
    BindVarComplex(x.get(), 1, 2);
    EXPECT_EQ(Eval("x*x"), "c(-3,4)");
    UnbindVar(x.get());
}

// y is stated before the x it depends on, so its right side has to be worked out when y is asked
// for: 2*5, plus 1, gives 11.
TEST_F(Interpreter, DefinitionsGiveValues) {
    AddWorking("y=2*x");
    AddWorking("x=5");
    RebuildKnowledge(root());
    EXPECT_EQ(Eval("y+1"), "11");
}

TEST_F(Interpreter, DefinitionCheckRefusesOnlyEndlessRecursion) {
    AddWorking("y=y+1");
    AddWorking("x=5");
    AddWorking("k=1/0");
    RebuildKnowledge(root());
    const ObjPtr x = ReadOwned("x");
    const ObjPtr y = ReadOwned("y");
    const ObjPtr k = ReadOwned("k");
    // The first evaluation of all may be a check, before the stack exists.
    FreeCalcStack();
    // The check has to set up a stack by itself here, as the one before it was just freed.
    EXPECT_TRUE(CalcCheckDefinition(x.get(), '='));
    EXPECT_FALSE(CalcCheckDefinition(y.get(), '='));
    // Other errors do not refuse the definition.
    EXPECT_TRUE(CalcCheckDefinition(k.get(), '='));
    // Letters without an evaluation pass.
    EXPECT_TRUE(CalcCheckDefinition(y.get(), '<'));
    // The refused check of y must leave the interpreter usable: x still evaluates to 5.
    EXPECT_EQ(Eval("x+1"), "6");
}

// A conclusion made by Calculate depends on the definitions evaluation read.
TEST_F(Interpreter, CalculateRecordsTheDefinitionsItReads) {
    MathObj definition = AddWorking("x=5");
    MathObj row = AddWorking("y=x+1");
    RebuildKnowledge(root());
    // Child 1 of the equation is its right side. Only x+1 is selected, yet the conclusion is the
    // whole statement with that part replaced, y=6.
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    ManipulateCalculate();
    MathObj theory = ParentOf(row);
    // Fatal on purpose: without a conclusion after the row, the next line would ask for a child
    // that does not exist.
    ASSERT_LT(IndexInParent(row) + 1, SubObjCount(theory));
    MathObj conclusion = GetSubObj(theory, IndexInParent(row) + 1);
    EXPECT_EQ(WriteExpr(Expr(conclusion)), WriteExpr(ReadOwned("y=6").get()));
    const ObjHandle* list = ContingListOf(conclusion);
    ASSERT_NE(list, nullptr);
    bool found = false;
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        // Looks for the very statement object x=5, by handle; its place in the list does not
        // matter, and further entries are allowed.
        found = found || ContingItem(list, i) == definition;
    }
    EXPECT_TRUE(found);
}

// A function given by a simplification rule has a value under Calculate, whether automatic
// re-simplification is on or off: the rule applies to what evaluation leaves.
TEST_F(Interpreter, CalculateAppliesRuleRows) {
    DeclareVar("g", CLASS_FUNCTION, root());
    AppendRow(NewRuleObj(test::ReadExpr("g(?x)"), test::ReadExpr("?x+sin(?x)")), root());
    for (const bool resimplify : {false, true}) {
        SCOPED_TRACE(resimplify);
        // The flag is saved and restored by hand around the command. The restore precedes the
        // ASSERT lines because a failing ASSERT returns from the test at once and would leave the
        // setting changed for later tests.
        const bool saved = _autoReSimplify;
        _autoReSimplify = resimplify;
        MathObj row = AddStatement("g(3)");
        RebuildKnowledge(root());
        // The earlier pass may have left its own selection, and Calculate works on what is
        // selected.
        UnselectAll();
        SelectObj(Expr(row), SEL_WHOLE);
        ManipulateCalculate();
        _autoReSimplify = saved;
        MathObj theory = ParentOf(row);
        ASSERT_LT(IndexInParent(row) + 1, SubObjCount(theory));
        MathObj conclusion = GetSubObj(theory, IndexInParent(row) + 1);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        MathObj value = GetSubObj(Expr(conclusion), 1);
        EXPECT_NEAR(CalcReal(value), 3 + std::sin(3.0), 1e-12) << WriteExpr(value);
    }
}

// Calculate asks for numbers: an integral it leaves to the integration is answered with a
// decimal coefficient where the exact one does not fit (1/46349 + 1/46351), not left.
TEST_F(Interpreter, CalculateAnswersIntegralsWithDecimals) {
    // Both guards restore their settings at the end of the test. With arbitrary constants off, the
    // answer carries no added constant, which would have no value when the result is evaluated
    // below.
    const AutoSimplifyForced on;
    const ScopedValue<bool> noConstants(_arbitraryConstants, false);
    // The exact coefficient would need the denominator 46349*46351 = 2148322499, which is above
    // 2147483647, the largest 32-bit integer.
    MathObj row = AddStatement("Integral((x/46349+x/46351)*d*x)");
    RebuildKnowledge(root());
    SelectObj(Expr(row), SEL_WHOLE);
    ManipulateCalculate();
    MathObj theory = ParentOf(row);
    ASSERT_LT(IndexInParent(row) + 1, SubObjCount(theory));
    MathObj conclusion = GetSubObj(theory, IndexInParent(row) + 1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    MathObj value = GetSubObj(Expr(conclusion), 1);
    ASSERT_NE(ObjType(value), OBJ_INTEGRAL) << WriteExpr(value);
    // x, as the answer holds it.
    MathObj x = nullptr;
    ForEachObj(value, [&x](MathObj o) { x = x == nullptr && IsVarObj(o) ? o : x; });
    ASSERT_NE(x, nullptr) << WriteExpr(value);
    // The antiderivative is x^2/2 times the coefficient, so at x = 2 it is twice the coefficient.
    // The 2 is put into a duplicate, which leaves the conclusion in the document as it was.
    const OwnedObj two(NewIntObj(2));
    const OwnedObj atTwo(ReplaceAllObj(DupObj(value), x, two.get()));
    EXPECT_NEAR(CalcReal(atTwo.get()), 2 * (1.0 / 46349 + 1.0 / 46351), 1e-15) << WriteExpr(value);
}

// Calculate of definite integrals whose integrands pass what doubles hold on part of the range
// answers in the document with no value (their integrals pass it too): the quadrature
// library's failed checks never end the program.
TEST_F(Interpreter, CalculateOfAnOverflowingIntegralAnswers) {
    // e^(1000x) passes the largest double from about x = 0.71 on, and e^x from about 709.78, so
    // each integrand is finite at the start of its range and infinite before the end. A conclusion
    // must still appear, with a value that evaluates to NaN.
    const AutoSimplifyForced on;
    for (const char* text :
         {"Integral(exp(1000*x)*d*x):(0):(1)", "Integral(x*exp(1000*x)*d*x):(0):(1)",
          "Integral(exp(x)*d*x):(0):(720)"}) {
        SCOPED_TRACE(text);
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        UnselectAll();
        SelectObj(Expr(row), SEL_WHOLE);
        ManipulateCalculate();
        MathObj theory = ParentOf(row);
        ASSERT_LT(IndexInParent(row) + 1, SubObjCount(theory));
        MathObj conclusion = GetSubObj(theory, IndexInParent(row) + 1);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        MathObj value = GetSubObj(Expr(conclusion), 1);
        EXPECT_TRUE(std::isnan(CalcReal(value))) << WriteExpr(value);
    }
}

// The object is built directly from number text, so the evaluation is opened and closed by hand.
// The result must be the integer 2 and not r2, although the text has a decimal point.
TEST_F(Interpreter, TypedNumberTextOfWholeValueIsInteger) {
    const ObjPtr two(NewNumTextObj("2.0"));
    BeginCalc(true);
    Calc(two.get());
    EXPECT_EQ(test::PopStackValue(), "2");
    EndCalc();
}

// Evaluation goes as deep as it can: 2*3 becomes 6 beside the x that has no value, and an equation
// keeps its form while its right side is computed. Both sides of each comparison are written by
// WriteExpr, so the check does not depend on how the writer spells an expression.
TEST_F(Interpreter, CalcToObjKeepsWhatHasNoValue) {
    const ObjPtr sum(CalcToObj(test::ReadExpr("x+2*3")));
    EXPECT_EQ(WriteExpr(sum.get()), WriteExpr(ReadOwned("x+6").get()));
    const ObjPtr equation(CalcToObj(test::ReadExpr("y=2+3")));
    EXPECT_EQ(WriteExpr(equation.get()), WriteExpr(ReadOwned("y=5").get()));
    const ObjPtr complex(CalcToObj(test::ReadExpr("3-2*i")));
    EXPECT_EQ(WriteExpr(complex.get()), WriteExpr(ReadOwned("3-2*i").get()));
}

// The object an error names is part of what was evaluated, never a form the interpreter built
// for the moment and has freed again (a root is evaluated as a power).
TEST_F(Interpreter, AnErrorNamesAPartOfTheExpression) {
    // The expression is held in a variable because the object returned for the failure is a part
    // of it and is read afterwards.
    const ObjPtr sum = ReadOwned("x+1");
    MathObj failing = CalcFailingVar(sum.get());
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(WriteExpr(failing), "x");
    EXPECT_EQ(CalcFailingVar(ReadOwned("2+1").get()), nullptr);
    const ObjPtr root = ReadOwned("root(x+1):(3)");
    EXPECT_EQ(test::ThrownCode([&] { (void)CalcReal(root.get()); }), VarUndefinedError);
    // Climbs from the object recorded by the failed evaluation towards the root. Reaching null
    // first means the object hangs in some other tree.
    for (MathObj at = _calcCurrentObj; at != root.get(); at = ParentOf(at)) {
        ASSERT_NE(at, nullptr) << "the error names an object outside the expression";
    }
}

// Each failure happens after the operator has bound its variable: x is already 1 when sin turns
// out to have no value. Asking for x afterwards must give the undefined-variable error and not 1.
// The product 1*2*3 = 6 shows that k can be bound again after a failed sum, and that success
// unbinds it too.
TEST_F(Interpreter, ErrorsLeaveNoBinding) {
    EXPECT_EQ(Eval("EvaluateAt(x+sin):(x=1)"), "E66175");
    EXPECT_EQ(Eval("x"), "E66241");
    EXPECT_EQ(Eval("Summation(k=1...3)*(k+sin)"), "E66175");
    EXPECT_EQ(Eval("PiProduct(k):(k=1...3)"), "6");
    EXPECT_EQ(Eval("k"), "E66241");
}

// Sums and products of two billion terms run until the user presses Escape.
TEST_F(Interpreter, EscapeStopsLongSumsAndProducts) {
    // Declared before the seam that installs it, so it is destroyed after the seam.
    test::EscapeHeld escape;
    const ScopedSeam<KeyEventSource> installed(escape);
    const std::string interrupted = "E" + std::to_string(oUserInterruptError);
    for (const char* text :
         {"Summation(k):(1):(2000000000)*k", "Summation(k=1...2000000000)*k",
          "PiProduct(k):(k):(1):(2000000000)", "PiProduct(k):(k=1...2000000000)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Eval(text), interrupted);
        // The interrupt leaves the loop through an exception, and the index must be unbound on
        // that path as well.
        EXPECT_EQ(Eval("k"), "E66241");
    }
}

// 1 + 1e-16 rounds to exactly 1 in a double, so the first equality compares identical values,
// while 1 + 1e-14 is a real difference. The tolerance scales with the operands and has no absolute
// floor, hence 0 and 1e-300 differ. NudgeUp goes to the smallest positive normal number from 0 and
// from minus infinity alike.
TEST(FloatingPoint, NudgesAndRelativeEquality) {
    EXPECT_EQ(NudgeUp(0), SMALLEST_NORMAL);
    EXPECT_EQ(NudgeUp(-INFINITY), SMALLEST_NORMAL);
    EXPECT_EQ(NudgeDown(1), 1 - _calcEpsilon);
    EXPECT_TRUE(RelEqual(1, 1 + 1e-16));
    EXPECT_FALSE(RelEqual(1, 1 + 1e-14));
    EXPECT_TRUE(RelEqual(0, 0));
    EXPECT_FALSE(RelEqual(0, 1e-300));
}

} // namespace
} // namespace qv
