// Integration by the per-type rules: the shapes they build, the errors they give, and the
// question before the integral table is built.

#include "math/integration.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "inttable/int_table.h"
#include "math/declarations.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/types.h"
#include "math/value_class.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

using test::ObjPtr;

class Integration : public test::IntegrationFixture {
protected:
    // The texts of the alerts shown so far ("#<code>").
    [[nodiscard]] std::vector<std::string> Alerts() const {
        std::vector<std::string> texts;
        for (const test::AlertLog::Entry& entry : alerts.entries()) {
            texts.push_back(entry.text);
        }
        return texts;
    }

    // One evaluation of the integral read from text, written back, or "E<code>".
    static std::string Evaluate(std::string_view text) {
        try {
            MathObj integral = test::ReadExpr(text);
            ForEachObj(integral, BindNumberOrName);
            MathObj result = EvaluateIntegral(integral);
            std::string written = test::WriteExpr(result);
            DisposeObj(result);
            return written;
        } catch (const QvError& e) {
            return "E" + std::to_string(e.code);
        }
    }
    // The integral simplified as the Simplify command does, with re-simplification on.
    static std::string Simplified(std::string_view text) {
        const AutoSimplifyForced on;
        try {
            MathObj obj = test::ReadExpr(text);
            ForEachObj(obj, BindNumberOrName);
            MathObj result = SimplifyForCommand(obj);
            std::string written = test::WriteExpr(result);
            DisposeObj(result);
            return written;
        } catch (const QvError& e) {
            return "E" + std::to_string(e.code);
        }
    }
};

struct IntegralCase {
    const char* integral = "";
    const char* evaluated = "";  // one evaluation
    const char* simplified = ""; // the Simplify command
};

constexpr IntegralCase INTEGRAL_CASES[] = {
    {"Integral((3*x+1)^2*d*x)", "((3*x+1)^(2+1)/(2+1))/3", "1/9*(3*x+1)^3"},
    {"Integral(x*d*x)", "1/2*x^2", "1/2*x^2"},
    {"Integral(2^x*d*x)", "2^x/(ln(2))", "2^x/(ln(2))"},
    {"Integral(5*d*x)", "5*x", "5*x"},
    {"Integral(a*x*d*x)", "a*(1/2*x^2)", "1/2*a*x^2"},
    {"Integral(d*y)", "y", "y"},
    {"Integral((DOverDx(x)*sin(x))*d*x)", "sin(x)", "sin(x)"},
    {"Integral(sqrt(2*x+1)*d*x)", "(2/3*(2*x+1)^(3/2))/2", "1/3*(2*x+1)^(3/2)"},
    {"Integral(cos(3*x)*d*x)", "(sin(3*x))/3", "1/3*sin(3*x)"},
    {"Integral(1/x^2*d*x)", "x^(-2+1)/(-2+1)", "-1/x"},
    {"Integral((x+x^2)*d*x)", "x^(2+1)/(2+1)+1/2*x^2", "1/3*x^3+1/2*x^2"},
    {"Integral(-x*d*x)", "-1/2*x^2", "-1/2*x^2"},
    {"Integral(2*x/(x^2+1)*d*x)", "2*(1/2*ln(x^2+1))", "ln(x^2+1)"},
    {"Integral(x*d*x):(0):(1)", "EvaluateAt(1/2*x^2):(x=0):(x=1)", "1/2"},
    {"Integral(x*d*x):(y)", "EvaluateAt(1/2*x^2):(x=y)", "1/2*y^2"},
    {"Integral(x*d*a)", "E66225", "E66225"},
};

TEST_F(Integration, PerTypeRules) {
    for (const IntegralCase& c : INTEGRAL_CASES) {
        EXPECT_EQ(Evaluate(c.integral), c.evaluated) << c.integral;
        EXPECT_EQ(Simplified(c.integral), c.simplified) << c.integral;
    }
    EXPECT_TRUE(Alerts().empty());
}

// The power rule divides by E + 1; for E = -1 that would be 0, and the integral is ln B.
TEST_F(Integration, TheReciprocalIntegratesToALogarithm) {
    MathObj x = test::ReadExpr("x");
    MathObj power = NewPowerObj(test::ReadExpr("x"), NewNegObj(NewOneObj()));
    ForEachObj(x, BindNumberOrName);
    ForEachObj(power, BindNumberOrName);
    const ObjPtr result(IntegrateWrt(x, power));
    EXPECT_EQ(test::WriteExpr(result.get()), "ln(x)");
    MathObj y = test::ReadExpr("x");
    MathObj shifted = test::ReadExpr("(2*x+1)^(-1)");
    ForEachObj(y, BindNumberOrName);
    ForEachObj(shifted, BindNumberOrName);
    const ObjPtr linear(IntegrateWrt(y, shifted));
    EXPECT_EQ(test::WriteExpr(linear.get()), "(ln(2*x+1))/2");
    EXPECT_EQ(Simplified("Integral(1/x*d*x)"), "ln(x)");
}

TEST_F(Integration, ArbitraryConstantsAreFreshNames) {
    _arbitraryConstants = true;
    const std::string first = Simplified("Integral(x*d*x)");
    const std::string second = Simplified("Integral(x*d*x)");
    // A constant sorts after the terms in x.
    EXPECT_EQ(first, "1/2*x^2+c_100");
    EXPECT_EQ(second, "1/2*x^2+c_101");
    // The integral of a derivative is the function itself, also where the derivative is a
    // factor of its own beside d x, as the editor makes it (the integrand not simplified
    // first).
    _autoReSimplify = false;
    EXPECT_EQ(Evaluate("Integral((DOverDx(x)*sin(x))*d*x)"), "sin(x)");
}

// The stem of the generated names is declared on first use; it must come out a constant, or
// a constant of integration integrated again stays unsolved.
TEST_F(Integration, AConstantOfIntegrationIntegratesAgain) {
    _arbitraryConstants = true;
    struct Case {
        const char* integral;
        const char* simplified;
    };
    const Case cases[] = {
        {"Integral(Integral(e^x*d*x)*d*x)", "e^x+c_100*x+c_101"},
        {"Integral((Integral(x*d*x)+a)*d*x)", "1/6*x^3+c_102*x+a*x+c_103"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Simplified(c.integral), c.simplified) << c.integral;
    }
    MathObj stem = test::ReadExpr("c");
    ForEachObj(stem, BindNumberOrName);
    EXPECT_EQ(GetClass(stem), CLASS_CONSTANT);
    DisposeObj(stem);
}

TEST_F(Integration, AnIntegrandWithoutDifferentialIsReported) {
    EXPECT_EQ(Evaluate("Integral(sin(x))"), "Integral(sin(x))");
    EXPECT_EQ(Alerts(), std::vector<std::string>{test::CodeText(NoDifferentialError)});
}

TEST_F(Integration, AnAbsoluteValueWarnsOnceForARun) {
    test::ScriptedAnswers answers;
    // The table is still asked about: declined each time.
    for (int32_t k = 0; k < 4; ++k) {
        answers.expect("RunLoadIntTablesDialog", 0);
    }
    (void)Evaluate("Integral(abs(x)*d*x)");
    (void)Evaluate("Integral(abs(x)*d*x)");
    (void)Evaluate("Integral(abs(x)*d*x)");
    EXPECT_EQ(Alerts(), std::vector<std::string>{test::CodeText(CantTakeIntegralError)});
    (void)Evaluate("Integral((x<y)*d*x)");
    EXPECT_EQ(Alerts(), (std::vector<std::string>{test::CodeText(CantTakeIntegralError),
                                                  test::CodeText(CantTakeIntegralError)}));
}

// The copy that keeps the warning to once a run refers to declarations it does not own. Once
// one of them is deleted, the next declaration made gets its master pointer: |w| is then no
// repeat of |z|, and comparing with the copy must not read the deleted declaration.
TEST_F(Integration, AnIntegrandWarnsAgainOnceADeclarationIsDeleted) {
    test::ScriptedAnswers answers;
    // The table is asked about in each evaluation: declined each time.
    for (int32_t k = 0; k < 2; ++k) {
        answers.expect("RunLoadIntTablesDialog", 0);
    }
    MathObj z = DeclareVar("z", CLASS_VARIABLE, root());
    (void)Evaluate("Integral(abs(z)*d*x)");
    DeleteSubObjs(root(), IndexInParent(z), IndexInParent(z) + 1);
    MathObj w = DeclareVar("w", CLASS_VARIABLE, root());
    ASSERT_EQ(w, z) << "the store hands freed master pointers out again, last freed first";
    (void)Evaluate("Integral(abs(w)*d*x)");
    EXPECT_EQ(Alerts(), (std::vector<std::string>{test::CodeText(CantTakeIntegralError),
                                                  test::CodeText(CantTakeIntegralError)}));
}

// Kinds with no rule of their own stay unsolved, the constant factors taken out, without an
// internal check firing (the test main fails a test that leaves one in the assertion log): a
// product over an index whose body holds x among them, as Isolate meets it in a relation.
TEST_F(Integration, AKindWithoutARuleStaysUnsolved) {
    struct Case {
        const char* integral;
        const char* simplified;
    };
    const Case cases[] = {
        {"Integral((PiProduct(x^2):(?):(?):(?))*d*x)",
         "Integral((PiProduct(x^2):(?):(?):(?))*d*x)"},
        {"Integral(3*(PiProduct(x+y):(y):(1):(4))*d*x)",
         "3*(Integral((PiProduct(x+y):(y):(1):(4))*d*x))"},
        {"Integral(x!*d*x)", "Integral(x!*d*x)"},
    };
    // Built, the table asks nothing, and has no entry for these either.
    BuildKnowledgeAndTable();
    for (const Case& c : cases) {
        EXPECT_EQ(Simplified(c.integral), c.simplified) << c.integral;
    }
    EXPECT_TRUE(Alerts().empty());
}

// Declining leaves the integral unsolved; the next unsolved integral is not asked about,
// the one after asks again.
TEST_F(Integration, DecliningTheTableAsksAgainEverySecondTime) {
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 0);
    EXPECT_EQ(Evaluate("Integral(x*e^x*d*x)"), "Integral(e^x*x*d*x)");
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(Evaluate("Integral(x*e^x*d*x)"), "Integral(e^x*x*d*x)");
    EXPECT_EQ(answers.calls().size(), 1U);
    answers.expect("RunLoadIntTablesDialog", 0);
    EXPECT_EQ(Evaluate("Integral(x*e^x*d*x)"), "Integral(e^x*x*d*x)");
    EXPECT_EQ(answers.calls().size(), 2U);
    EXPECT_FALSE(_intTableBuilt);
    // Integrals the rules solve never ask.
    EXPECT_EQ(Evaluate("Integral(x*d*x)"), "1/2*x^2");
    EXPECT_EQ(answers.calls().size(), 2U);
}

} // namespace
} // namespace qv
