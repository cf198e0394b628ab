/*
 * Tests symbolic differentiation from two sides. A table compares the text of unsimplified results
 * with the exact shape expected, while a catalog simplifies derivatives and compares their values
 * with central differences of the function itself. Requests are read from text, pass through
 * DerivativeObj, and are then written back or evaluated with CalcAtReal. Trees to be evaluated
 * first go through BindNumberOrName, and the evaluation stands between BeginCalc and EndCalc.
 * Other tests cover independent variables, the antiderivative of a logarithm and the search for an
 * integration variable.
 */
#include "math/differentiate.h"

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "support/alert_log.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadExpr;
using test::WriteExpr;

// Scalars x, y, t, n and b, a matrix A, and every built-in
// symbol under its default name.
class Differentiation : public test::SymbolsFixture {
protected:
    Differentiation() {
        for (const char* name : {"x", "y", "t", "n", "b"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        // The class matters to the table: A^2 must expand into two ordered products, and an
        // operator on A must be refused.
        DeclareVar("A", CLASS_MATRIX, root());
        // Rebuilt after the declarations, so that the knowledge takes them in. A test that appends
        // a row of its own has to rebuild again, as IndependentVariableGivesZero does.
        RebuildKnowledge(root());
    }

    // DerivativeObj of the request read from text, written back, or "E<code>".
    static std::string Derive(std::string_view text) {
        // The request is handed over without keeping a handle to it, so only the result is
        // disposed of here.
        try {
            MathObj result = DerivativeObj(ReadExpr(text));
            std::string written = WriteExpr(result);
            DisposeObj(result);
            return written;
        } catch (const QvError& e) {
            // Turning the error into text lets a table row expect a refusal the same way as a
            // shape. The expected "E66205" also passes through Normal, so it must read as an
            // expression that is written back unchanged.
            return "E" + std::to_string(e.code);
        }
    }

    // Reads the text and writes it straight back, with no derivative taken and no simplifier
    // called. Expected results thus get the writer's own spacing and parentheses, and a row fails
    // only on a different tree, not on how it was typed.
    static std::string Normal(std::string_view text) {
        const ObjPtr obj = test::ReadOwned(text);
        return WriteExpr(obj.get());
    }
};

// One request with the text its derivative must have, or "E" and the code of the error it must
// throw. The name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
struct DeriveCase {
    const char* name = "";
    const char* request = "";
    const char* expected = "";
    int32_t alert = 0; // the one alert shown, or 0 for none
};

// Results before any simplification: the shapes the rules build.
constexpr DeriveCase DERIVE_CASES[] = {
    {"VariableItself", "DOverDx(x)*x", "1"},
    {"Constant", "DOverDx(x)*5", "0"},
    {"DependentVariableStays", "DOverDx(x)*y", "DOverDx(x)*y"},
    {"CubeByThePowerRule", "DOverDx(x)*x^3", "3*x^(3+(-1))*1"},
    {"ExponentialHasNoLn", "DOverDx(x)*e^x", "e^x*1"},
    {"PowerOfTwo", "DOverDx(x)*2^x", "2^x*ln(2)*1"},
    {"SumTermByTerm", "DOverDx(x)*(x+3)", "1+0"},
    {"Negation", "DOverDx(x)*(-x)", "-1"},
    {"ProductRule", "DOverDx(x)*(x*y)", "1*y+x*(DOverDx(x)*y)"},
    {"Sine", "DOverDx(x)*sin(x)", "cos(x)*1"},
    {"SquareRoot", "DOverDx(x)*sqrt(x)", "(1/2)*(1/sqrt(x))"},
    {"BesselJ", "DOverDx(x)*J_n(x)", "(1/2)*(J_(n+(-1))(x)+-(J_(n+1)(x)))*1"},
    {"BesselKIsNegated", "DOverDx(x)*K_n(x)", "-((1/2)*(K_(n+(-1))(x)+K_(n+1)(x))*1)"},
    {"LogToAConstantBase", "DOverDx(x)*log_2(x)", "1/(x*ln(2))"},
    {"LogToAVaryingBase", "DOverDx(x)*log_x(5)", "-((log_x(5)*1)/(x*ln(x)))"},
    {"DifferentialOfAnIndefiniteIntegral", "d*Integral(sin(x)*d*x)", "sin(x)*d*x"},
    {"DefiniteIntegralStays", "d*Integral(sin(x)*d*x):(0):(1)", "d*Integral(sin(x)*d*x):(0):(1)"},
    {"PlaceholderStays", "DOverDx(x)*?", "?"},
    {"RelationShowsTheAlertAndStays", "DOverDx(x)*(x=2)", "DOverDx(x)*(x=2)",
     CantTakeDerivativeError},
    {"InequalityShowsTheAlertAndStays", "DOverDx(x)*(x<2)", "DOverDx(x)*(x<2)",
     CantTakeDerivativeError},
    {"OperatorOnANumberIsRefused", "DOverDx(2)*x", "E66205"},
    {"OperatorOnAMatrixIsRefused", "DOverDx(A)*x", "E66205"},
    {"ApplicationOfAnUnknownFunctionStays", "DOverDx(x)*g(x)", "DOverDx(x)*g(x)"},
    {"BuiltInFunctionWithoutARuleStays", "DOverDx(x)*floor(x)", "DOverDx(x)*floor(x)"},
    // The argument is simplified once before the rule is applied.
    {"ArgumentIsSimplifiedFirst", "DOverDx(x)*sin(2*x*3)", "cos(6*x)*(0*x+6*1)"},
    // Factors of a matrix need not commute: both orders of the operator stay.
    {"IntegerPowerOfAMatrix", "DOverDx(x)*A^2", "(DOverDx(x)*A)*A+A*DOverDx(x)*A"},
    {"OperatorFactorActsOnTheRest", "DOverDx(x)*(x*DOverDx(t)*x)",
     "1*DOverDx(t)*x+x*(DOverDx(x)*(DOverDx(t)*x))"},
    {"SubscriptOfAConstantIndex", "DOverDx(x)*(sin(x))_2", "(cos(x)*1)_2"},
    {"DifferentialOfAPowerOfItself", "d*(d^2)", "d^(2+1)"},
    {"FactorialStays", "DOverDx(x)*(x!)", "DOverDx(x)*(x!)"},
};

class DeriveTable : public Differentiation, public ::testing::WithParamInterface<DeriveCase> {};

// The comparison is of exact text, so the order of terms and leftover factors count: x^3 must give
// 3*x^(3+(-1))*1, and 3*x^2 would fail.
TEST_P(DeriveTable, BuildsTheRuleShape) {
    // Must exist before Derive runs, so that alerts shown while the derivative is taken are
    // recorded.
    const test::AlertLog alerts;
    EXPECT_EQ(Derive(GetParam().request), Normal(GetParam().expected));
    if (GetParam().alert == 0) {
        EXPECT_TRUE(alerts.entries().empty());
    } else {
        // Asserted, not just expected, because the next check indexes the first entry and must not
        // run on an empty log.
        ASSERT_EQ(alerts.entries().size(), 1U);
        EXPECT_EQ(alerts.entries()[0].text, test::CodeText(GetParam().alert));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DeriveTable, ::testing::ValuesIn(DERIVE_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

// The row makes y and t independent of each other and says nothing about x. The derivative of y by
// t therefore becomes 0, while the one by x stays unevaluated as it does without the row.
TEST_F(Differentiation, IndependentVariableGivesZero) {
    AppendRow(NewIndependenceRow(test::ReadExpr("(y,t)"), 1), root());
    RebuildKnowledge(root());
    EXPECT_EQ(Derive("DOverDx(t)*y"), "0");
    EXPECT_EQ(Derive("DOverDx(x)*y"), Normal("DOverDx(x)*y"));
}

// Differentiating x*log_2(x/e) gives log_2(x/e) + 1/ln(2), and log_2(x/e) is log_2(x) - 1/ln(2),
// so the constants cancel. At x = 2 that is about -0.4427 + 1.4427 = 1.
TEST_F(Differentiation, AntiderivativeOfALogarithmToAConstantBase) {
    const ObjPtr x = test::ReadOwned("x");
    ForEachObj(x.get(), BindNumberOrName);
    const ObjPtr result(AntiderivativeOfLogBase(x.get(), ReadExpr("log_2(x)")));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(WriteExpr(result.get()), Normal("x*log_2(x/e)"));
    // Its derivative is the logarithm again.
    const ObjPtr back(SimplifyRepeated(
        DerivativeObj(NewProductObj(test::ReadExpr("DOverDx(x)"), DupObj(result.get())))));
    ForEachObj(back.get(), BindNumberOrName);
    BeginCalc(true);
    // The points lie on both sides of 1, where the logarithm changes sign. The bound is absolute
    // and leaves room for only a few rounding steps, so a derivative that is merely close fails.
    for (const double x0 : {0.3, 2.0, 7.5}) {
        EXPECT_NEAR(CalcAtReal(x.get(), back.get(), x0), std::log2(x0), 1e-14);
    }
    EndCalc();
    // Null is the answer for a form the rule does not cover: here x stands in the base, and in the
    // next line the integrand is no logarithm. Neither case is an error.
    EXPECT_EQ(AntiderivativeOfLogBase(x.get(), ReadExpr("log_x(5)")), nullptr);
    EXPECT_EQ(AntiderivativeOfLogBase(x.get(), ReadExpr("sin(x)")), nullptr);
    try {
        (void)AntiderivativeOfLogBase(nullptr, ReadExpr("log_2(x)"));
        // Without this line a call that returned normally would let the test pass, since the code
        // is checked only in the handler.
        ADD_FAILURE() << "no error without a variable";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, NoDifferentialError);
    }
}

// The two branches leave out x = 0, where the absolute value has no derivative.
TEST_F(Differentiation, AbsoluteValueSimplifiesToAPiecewiseSign) {
    MathObj result = SimplifyRepeated(DerivativeObj(ReadExpr("DOverDx(x)*abs(x)")));
    EXPECT_EQ(WriteExpr(result), Normal("Conditional(1,x>0;-1,x<0)"));
    DisposeObj(result);
}

// In the first integrand the differential sits in one term of a sum and is still found. In the
// second, d*x belongs to the nested integral, so the outer expression has no variable of its own
// and the answer is null.
TEST_F(Differentiation, FindsTheIntegrationVariableOfTheLastDifferential) {
    const ObjPtr integrand = test::ReadOwned("x*d*t+y");
    ForEachObj(integrand.get(), BindNumberOrName);
    MathObj var = FindIntegrationVar(integrand.get());
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(WriteExpr(var), "t");
    const ObjPtr inner = test::ReadOwned("Integral(x*d*x)*y");
    EXPECT_EQ(FindIntegrationVar(inner.get()), nullptr);
}

// --- Every derivative rule against central differences ------------------------------------

struct NumericCase {
    const char* name = "";
    const char* function = "";  // of x
    // The function is also sampled 1e-5 to either side, so a point must keep more than that
    // distance from the edge of the domain and from kinks, such as x = 1 for abs(x^3-1).
    std::vector<double> points; // three points inside the domain
    // Checked both ways: true requires a derivative operator in the simplified result, false
    // requires that none is left.
    bool unevaluated = false;   // the derivative stays written out (and evaluates numerically)
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its rows hold vectors, which rules out a constexpr array like DERIVE_CASES.
const std::vector<NumericCase>& NumericCases() {
    static const std::vector<NumericCase> cases = {
        {"log", "log(x)", {0.4, 1.3, 3.1}},
        {"sin", "sin(x)", {0.3, 1.1, 2.7}},
        {"cos", "cos(x)", {0.3, 1.1, 2.7}},
        {"tan", "tan(x)", {0.3, 0.9, 1.2}},
        {"csc", "csc(x)", {0.3, 1.1, 2.7}},
        {"sec", "sec(x)", {0.3, 0.9, 1.2}},
        {"cot", "cot(x)", {0.3, 1.1, 2.7}},
        {"arcsin", "arcsin(x)", {-0.6, 0.2, 0.7}},
        {"arccos", "arccos(x)", {-0.6, 0.2, 0.7}},
        {"arctan", "arctan(x)", {-2.0, 0.2, 1.7}},
        {"arccsc", "arccsc(x)", {1.3, 2.0, 3.5}},
        {"arcsec", "arcsec(x)", {1.3, 2.0, 3.5}},
        {"arccot", "arccot(x)", {0.4, 1.0, 2.5}},
        {"sinh", "sinh(x)", {-1.2, 0.3, 1.5}},
        {"cosh", "cosh(x)", {-1.2, 0.3, 1.5}},
        {"tanh", "tanh(x)", {-1.2, 0.3, 1.5}},
        {"exp", "exp(x)", {-1.2, 0.3, 1.5}},
        {"csch", "csch(x)", {0.4, 1.0, 2.5}},
        {"sech", "sech(x)", {-1.2, 0.3, 1.5}},
        {"coth", "coth(x)", {0.4, 1.0, 2.5}},
        {"arsinh", "arsinh(x)", {-1.2, 0.3, 1.5}},
        {"arcosh", "arcosh(x)", {1.3, 2.0, 3.5}},
        {"artanh", "artanh(x)", {-0.6, 0.2, 0.7}},
        {"arcoth", "arcoth(x)", {1.3, 2.0, 3.5}},
        {"ln", "ln(x)", {0.4, 1.3, 3.1}},
        {"arcsch", "arcsch(x)", {-1.3, 0.4, 2.5}},
        {"arsech", "arsech(x)", {0.2, 0.5, 0.8}},
        {"power", "x^5", {-1.2, 0.3, 1.5}},
        {"variable_exponent", "x^x", {0.4, 1.3, 2.1}},
        {"root", "root(x):(3)", {0.4, 1.3, 3.1}},
        {"sqrt", "sqrt(x^2+1)", {-1.2, 0.3, 1.5}},
        {"quotient", "(x^2+1)/(x+3)", {-1.2, 0.3, 1.5}},
        {"product", "x*sin(x)*exp(x)", {-1.2, 0.3, 1.5}},
        {"abs", "abs(x^3-1)", {-1.2, 0.3, 1.5}},
        {"log_base", "log_3(x)", {0.4, 1.3, 3.1}},
        {"varying_log_base", "log_x(5)", {1.5, 2.3, 4.1}},
        {"bessel_J", "J_2(x)", {0.4, 1.3, 3.1}},
        {"bessel_Y", "Y_1(x)", {0.4, 1.3, 3.1}},
        {"bessel_I", "I_2.5(x)", {0.4, 1.3, 3.1}},
        {"bessel_K", "K_1(x)", {0.4, 1.3, 3.1}},
        // 0^y is 0 for y > 0: no ln 0 in its derivative.
        {"zero_base", "0^x", {0.4, 1.3, 3.1}},
        {"zero_base_of_a_sum", "0^(x^2+1)", {-1.2, 0.3, 1.5}},
        {"zero_real_base", "0.0^(2*x)", {0.4, 1.3, 3.1}},
        // |u|' = sign(u) u' where u is real, even when u holds roots, powers and functions.
        {"abs_of_a_sine", "abs(sin(x))", {0.3, 2.7, 4.0}},
        {"abs_of_an_exponential", "abs(e^x-2)", {-1.2, 0.3, 1.5}},
        {"abs_of_a_root", "abs(sqrt(x^2+1)-2)", {-2.5, 0.3, 1.5}},
        {"abs_of_a_logarithm", "abs(ln(x^2+1)-1)", {-2.5, 0.3, 1.5}},
        {"abs_of_an_odd_root", "abs(root(x-1):(3))", {-1.2, 0.3, 1.5}},
        {"abs_of_pi_times_x", "abs(\xB9*x-1)", {-1.2, 0.1, 1.5}},
        {"abs_of_a_complex_constant", "x+abs(3+4*i)", {-1.2, 0.3, 1.5}},
        // Where u may not be real the sign rule does not hold: the derivative stays, and
        // numeric evaluation takes it by differences.
        {"abs_of_an_imaginary_multiple", "abs(i*x)", {0.4, 1.3, 3.1}, true},
        {"abs_of_a_root_of_a_negative", "abs(sqrt(-x))", {0.4, 1.3, 3.1}, true},
        {"abs_of_a_root_that_may_be_imaginary", "abs(sqrt(x-1))", {1.4, 2.3, 3.1}, true},
        {"abs_of_a_complex_power", "abs((x+i)^2)", {0.4, 1.3, 3.1}, true},
        {"abs_of_an_arcsine", "abs(arcsin(x))", {0.2, 0.5, 0.7}, true},
    };
    return cases;
}

// Searches depth first and stops at the first operator found, the root included. The null test
// also serves the recursion, since a slot of an object can be empty.
bool HoldsDerivativeOperator(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (IsDerivOperator(obj)) {
        return true;
    }
    // The first index is asked of the object instead of being assumed to be 0.
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (HoldsDerivativeOperator(GetSubObj(obj, i))) {
            return true;
        }
    }
    return false;
}

class DerivativeRows : public Differentiation, public ::testing::WithParamInterface<NumericCase> {};

TEST_P(DerivativeRows, AgreeWithCentralDifferences) {
    const NumericCase& c = GetParam();
    const ObjPtr f = test::ReadOwned(c.function);
    const ObjPtr request = test::ReadOwned(std::string("DOverDx(x)*(") + c.function + ")");
    // DerivativeObj gets a duplicate because request keeps ownership of its own tree.
    const ObjPtr derivative(SimplifyRepeated(DerivativeObj(DupObj(request.get()))));
    const ObjPtr x = test::ReadOwned("x");
    for (MathObj obj : {f.get(), derivative.get(), x.get()}) {
        ForEachObj(obj, BindNumberOrName);
    }
    // Checked before any evaluation, because the values alone could not tell a missing rule: an
    // operator left in place evaluates numerically and would agree as well.
    EXPECT_EQ(HoldsDerivativeOperator(derivative.get()), c.unevaluated)
        << WriteExpr(derivative.get());
    // Only EXPECT checks may stand between here and EndCalc; a failing ASSERT would return from
    // the test and skip it.
    BeginCalc(true);
    for (const double x0 : c.points) {
        SCOPED_TRACE(std::string(c.function) + " at " + std::to_string(x0));
        constexpr double H = 1e-5;
        // The error of this quotient is about H^2/6 times the third derivative. For x^5 at 1.5
        // that is 1e-10/6 * 135, or 2.25e-9, far below the 2.5e-5 allowed for a slope of 25.3.
        const double difference =
            (CalcAtReal(x.get(), f.get(), x0 + H) - CalcAtReal(x.get(), f.get(), x0 - H)) / (2 * H);
        const double symbolic = CalcAtReal(x.get(), derivative.get(), x0);
        // Relative 1e-6; the difference quotient's own rounding error is about 1e-11 |f|.
        EXPECT_NEAR(symbolic, difference, 1e-6 * std::fabs(difference) + 1e-10)
            << c.function << " at " << x0 << ": " << WriteExpr(derivative.get());
    }
    EndCalc();
}

INSTANTIATE_TEST_SUITE_P(Catalog, DerivativeRows, ::testing::ValuesIn(NumericCases()),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace qv
