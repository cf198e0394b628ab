// Integrands that mean the same, or differ only in a linear argument, integrated as the
// Simplify command does with the integral table built: each is answered rightly, or stays
// unsolved where neither the table nor the per-type rules cover its form.

#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/expr_text.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

class EquivalentIntegrands : public test::IntegrationFixture {};

struct Row {
    const char* integrand = "";
    bool solved = true; // false: stays unsolved
};

// In pairs: a form the table or the per-type rules answer, then its equivalent.
// - exp(u) is integrated as e^u (the rules' spelling, which the simplifier combines); what
//   stays unsolved keeps exp.
// - 1/cos(x)^2: the table has sec(x)^2 but no 1/cos(x)^2 and no negative powers of cos; the
//   quotient rule's cos(x)^(-2) needs a linear base for the power rule.
// - sin(a + b x)^2 and 1/tan(a + b x): the table's rules take a x as argument, never a sum;
//   the per-type rules integrate a function of a linear argument, not its power or its
//   reciprocal.
constexpr Row ROWS[] = {
    {"x*e^x", true},           {"x*exp(x)", true},   {"exp(2*x)*cos(x)", true},
    {"1/exp(x)", true},        {"exp(x)^2", true},   {"exp(x)*exp(2*x)", true},
    {"sqrt(exp(x))", true},    {"exp(-x^2)", false}, {"sec(x)^2", true},
    {"1/cos(x)^2", false},     {"1/sin(x)^2", true}, {"sin(b*x)^2", true},
    {"sin(a+b*x)^2", false},   {"1/tan(b*x)", true}, {"1/tan(a+b*x)", false},
    {"1/((x+1)*(x+2))", true},
};

TEST_F(EquivalentIntegrands, EachIsRightOrStaysUnsolved) {
    DeclareVar("b", CLASS_CONSTANT, root());
    RebuildKnowledge(root());
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    const AutoSimplifyForced on;
    const OwnedObj x(test::ReadBound("x"));
    const OwnedObj a(test::ReadBound("a"));
    const OwnedObj b(test::ReadBound("b"));
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.integrand);
        const OwnedObj integrand(test::ReadBound(row.integrand));
        const OwnedObj answer(
            SimplifyRepeated(test::ReadBound(std::string("Integral(") + row.integrand + "*d*x)")));
        EXPECT_EQ(test::HoldsIntegral(answer.get()), !row.solved) << test::WriteExpr(answer.get());
        EXPECT_TRUE(row.solved || HoldsExp(answer.get()) == HoldsExp(integrand.get()))
            << test::WriteExpr(answer.get());
        if (row.solved) {
            EXPECT_EQ(test::AntiderivativeFailure(integrand.get(), answer.get(), x.get(),
                                                  {{a.get(), 0.3}, {b.get(), 0.5}}),
                      "");
        }
    }
}

} // namespace
} // namespace qv
