// Integrals of rational functions through the expansion rule for integrals.

#include "math/integrate_rational.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "inttable/int_table.h"
#include "math/algebra_fixture.h"
#include "math/expand.h"
#include "math/integration.h"
#include "math/integration_fixture.h"
#include "math/match.h"

namespace qv {
namespace {

using test::AlgebraFunction;
using test::Applied;

// The differential d stays the built-in symbol here, unlike in the algebra fixture.
class RationalIntegrals : public test::IntegrationFixture {
public:
    ~RationalIntegrals() override {
        _autoReSimplify = false;
        ClearMainVar();
    }
    RationalIntegrals(const RationalIntegrals&) = delete;
    RationalIntegrals& operator=(const RationalIntegrals&) = delete;
    RationalIntegrals(RationalIntegrals&&) = delete;
    RationalIntegrals& operator=(RationalIntegrals&&) = delete;

protected:
    RationalIntegrals() {
        _autoReSimplify = true;
        ClearMainVar();
    }
};

MathObj RationalSimplified(MathObj obj) {
    return SimplifyRepeated(IntegrateRational(obj));
}

struct RationalCase {
    const char* name = "";
    const char* integral = "";
    const char* expected = "";
};

constexpr RationalCase CASES[] = {
    {"DividesFirst", "Integral((x^3+1)/(x+1)*d*x)", "1/3*x^3-1/2*x^2+x"},
    {"SquarePlusOneIsArctan", "Integral(1/(x^2+1)*d*x)", "arctan(x)"},
    {"SquareMinusOneIsArctanh", "Integral(1/(x^2-1)*d*x)", "-artanh(x)"},
    {"SlopeOfDenominatorIsLogarithm", "Integral((2*x+2)/(x^2+2*x+5)*d*x)", "ln(x^2+2*x+5)"},
    {"PerfectSquareIsReciprocal", "Integral(1/(x^2+2*x+1)*d*x)", "-1/(x+1)"},
    {"LinearDenominator", "Integral(1/(2*x+1)*d*x)", "1/2*ln(2*x+1)"},
    {"CubicDenominatorSplits", "Integral(1/(x^3-x)*d*x)", "-ln(x)+1/2*ln(x+1)+1/2*ln(x-1)"},
    {"ConstantVariableRefused", "Integral(1/(x^2+1)*d*a)", "E66225"},
};

TEST_F(RationalIntegrals, IntegratesEachShapeOfDenominator) {
    for (const RationalCase& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(RationalSimplified, c.integral), c.expected) << c.integral;
    }
}

// Integrals the rule does not take come back untouched, unsimplified.
constexpr RationalCase UNTOUCHED[] = {
    {"NotAPolynomialDenominator", "Integral(1/sin(x)*d*x)", "Integral(1/(sin(x))*d*x)"},
    {"NoQuotient", "Integral(x*y*d*x)", "Integral(x*y*d*x)"},
    {"Definite", "Integral(1/(x^2+1)*d*x):(0):(1)", "Integral(1/(x^2+1)*d*x):(0):(1)"},
    {"NoDifferential", "Integral(1/(x^2+1))", "Integral(1/(x^2+1))"},
};

TEST_F(RationalIntegrals, LeavesOtherIntegralsAlone) {
    for (const RationalCase& c : UNTOUCHED) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(IntegrateRational, c.integral), c.expected) << c.integral;
    }
}

TEST_F(RationalIntegrals, ExpandingAnIntegralDividesFirst) {
    for (const AlgebraFunction expand : {MiniExpandOne, ExpandOne}) {
        EXPECT_EQ(Applied(expand, "Integral((x^3+1)/(x+1)*d*x)"), "1/3*x^3-1/2*x^2+x");
    }
}

TEST_F(RationalIntegrals, OneArbitraryConstantForTheWhole) {
    _arbitraryConstants = true;
    const std::string value = Applied(IntegrateRational, "Integral((x^2+1)/(x^2-1)*d*x)");
    _arbitraryConstants = false;
    // x + the fraction's part + one generated constant, never one per part.
    EXPECT_EQ(std::count(value.begin(), value.end(), '_'), 1) << value;
}

} // namespace
} // namespace qv
