// Integrals of the inverse functions, and integrands the table answers with one, worked out by
// Simplify and checked by value on the whole real line: the answer's slope is the integrand
// wherever the integrand is real, on both sides of 0 where it is real on both.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/integration_fixture.h"
#include "math/simplify.h"
#include "math/store.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

class InverseFunctionIntegrals : public test::IntegrationFixture {
public:
    ~InverseFunctionIntegrals() override { _autoReSimplify = false; }
    InverseFunctionIntegrals(const InverseFunctionIntegrals&) = delete;
    InverseFunctionIntegrals& operator=(const InverseFunctionIntegrals&) = delete;
    InverseFunctionIntegrals(InverseFunctionIntegrals&&) = delete;
    InverseFunctionIntegrals& operator=(InverseFunctionIntegrals&&) = delete;

protected:
    InverseFunctionIntegrals() { _autoReSimplify = true; }
};

struct InverseCase {
    const char* integrand = "";
    bool bothSides = true; // real on both sides of 0 (arcosh and arsech are not)
};

constexpr InverseCase CASES[] = {
    // The built-in antiderivatives, of x and of multiples of x.
    {"arcsin(x)"},
    {"arccos(x)"},
    {"arctan(x)"},
    {"arccot(x)"},
    {"arcsec(x)"},
    {"arccsc(x)"},
    {"arsinh(x)"},
    {"arcosh(x)", false},
    {"artanh(x)"},
    {"arcoth(x)"},
    {"arcsch(x)"},
    {"arsech(x)", false},
    {"arcsch(2*x)"},
    {"arcsec(2*x)"},
    {"arccsc(x/3)"},
    {"arcsin(x/3)"},
    {"arcoth(3*x)"},
    {"arsech(x/3)", false},
    // Table answers that hold an inverse function.
    {"1/(x*sqrt(x^2-1))"},
    {"1/(x*sqrt(4*x^2-1))"},
    {"1/(x*sqrt(9*x^2-4))"},
    {"1/(x*sqrt(x^2-9))"},
    {"1/(x*sqrt(x^2+4))"},
    {"x*arcsec(x)"},
    {"x*arccsc(x)"},
    {"x*arsech(x)", false},
    {"(x^2-4)^(3/2)/x"},
    {"sqrt(x^2-4)/x"},
    {"1/(sqrt(x^2-4)*x^3)"},
    {"1/((x^2-4)^(3/2)*x)"},
};

TEST_F(InverseFunctionIntegrals, EveryAnswerHasTheIntegrandsSlopeOnBothSidesOfZero) {
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    const OwnedObj x(test::ReadBound("x"));
    uint64_t seed = 66;
    for (const InverseCase& c : CASES) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj f(test::ReadBound(c.integrand));
        const OwnedObj answer(
            SimplifyRepeated(test::ReadBound(std::string("Integral(") + c.integrand + "*d*x)")));
        if (test::HoldsIntegral(answer.get())) {
            ADD_FAILURE() << "unsolved: " << test::WriteExpr(answer.get());
            continue;
        }
        const test::SlopeCheck check =
            test::CheckSlopeOnRealLine(f.get(), answer.get(), x.get(), ++seed, -6, 6, 80);
        EXPECT_EQ(check.failure, "");
        EXPECT_TRUE(test::CoversEverySide(check.points, c.bothSides ? std::vector<double>{0}
                                                                    : std::vector<double>{}))
            << check.points.size() << " points";
    }
}

} // namespace
} // namespace qv
