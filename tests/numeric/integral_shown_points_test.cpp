#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {
namespace integral_shown {

// What an integral may cost: a "?", and any integral in all.
constexpr int64_t NO_VALUE_EVALUATIONS = 300'000;
constexpr int64_t MOST_EVALUATIONS = 1'000'000;

class IntegralShownPoints : public test::SymbolsFixture {
protected:
    IntegralShownPoints() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    static double Value(std::string_view text) {
        const test::ObjPtr obj = test::ReadOwned(text);
        return CalcReal(obj.get());
    }
};

struct Case {
    const char* text;
    double value;
};

// Jumps, corners and narrow peaks that no sampling need see are read from the expression and
// the range split there for both methods: each value within 1e-5 of its reference (closed
// forms, or mpmath at 40 digits kept to 16 or more), within the evaluations an integral may take.
TEST_F(IntegralShownPoints, JumpsCornersAndPeaksTheExpressionShowsGiveTheirValues) {
    const Case cases[] = {
        // Steps.
        {"Integral(floor(x)*d*x):(0):(10.5)", 50},
        {"Integral(round(x)*d*x):(0):(3.2)", 5.1},
        {"Integral(floor(3*x)*exp(-x)*d*x):(0):(\xB0)", 2.52772647315712918951198679886},
        {"Integral(floor(2.5*x)*exp(-x)*d*x):(0):(\xB0)", 2.03324478171973635681589389413},
        {"Integral(floor(x^2)*d*x):(0):(2.3)", 3.11766765255823796126169126555},
        {"Integral(floor(1/x)*d*x):(0.13):(1)", 1.68285714285714285714285714286},
        {"Integral((x-floor(x))^2*exp(-x/10)*d*x):(-2.3):(6.7)", 2.51672672988916437653258918606},
        // Corners.
        {"Integral(abs(sin(50*x))*d*x):(0):(5.5)", 3.50220834407839355915445847185},
        {"Integral(x*abs(sin(50*x))*d*x):(-1.46):(5.31)", 8.30411172784121507758306528013},
        {"Integral(max(0,1-abs(x-1000))*d*x):(0):(\xB0)", 1},
        // An integrable singular point inside (2 sqrt(2.144) + 2 sqrt(1.066)), and points
        // where the integrand has no value but a limit.
        {"Integral(abs(x+0.604)^(-1/2)*d*x):(-1.67):(1.54)", 4.99342635469814932801255617329},
        {"Integral((x/x)*d*x):(-1):(1)", 2},
        {"Integral(((x-1)/(x-1))*d*x):(0):(2)", 2},
        // Spikes on a baseline.
        {"Integral((1+exp(-(x-5.5)^2/0.01))*d*x):(0):(10)", 10.1772453850905516027298167483},
        {"Integral((1/(1+x^2)+exp(-(x-77.7)^2/0.01))*d*x):(0):(\xB0)",
         1.74804171188544822196113843997},
        {"Integral((exp(-x^2)+exp(-(x-30)^2/0.01))*d*x):(-\xB0):(\xB0)",
         1.94969923599606763002798423168},
        // Peaks far from where the rules look, or narrower than their spacing.
        {"Integral((1/(1+x^2)+exp(-(x+2.946)^2/(2.8*10^(-6))))*d*x):(-\xB0):(0)",
         1.57376220936675468608058386406},
        {"Integral(exp(-(x-200)^2)*d*x):(0):(\xB0)", 1.77245385090551602729816748334},
        {"Integral(exp(-(x-777.7)^2/0.01)*d*x):(0):(1000)", 0.177245385090551602729816748334},
        {"Integral(exp(-(x-4.0798)^2/(2.8*10^(-6)))*d*x):(-5):(5)",
         0.00296588257185806684926217241582},
        {"Integral(exp(-x^2)*d*x):(-10^4):(3*10^4)", 1.77245385090551602729816748334},
        {"Integral(exp(-(x-200)^2/2)/sqrt(2*\xB9)*d*x):(-\xB0):(\xB0)", 1},
        {"Integral(exp(-(x-500)^2/2)/sqrt(2*\xB9)*d*x):(-\xB0):(\xB0)", 1},
        {"Integral(exp(-(x-1000)^2/2)/sqrt(2*\xB9)*d*x):(-\xB0):(\xB0)", 1},
        // Pieces that end on a singular point, or a sliver beside 0 where x^3 is solved to
        // 1e-108: the methods over the whole range, which step across such points, decide.
        {"Integral(abs(x+3.768)^(-1/2)*exp(-x)*d*x):(-5.33):(-1.40)",
         279.203803204154457612062523308},
        {"Integral(x^3/abs(x^3)*exp(-x)*d*x):(-4.54):(8.28)", -91.6910536566740063638881453959},
        {"Integral(x^(-1/2)*(1-x)^(-1/2)*d*x):(0):(1)", 3.14159265358979323846264338328},
        {"Integral(min(1,1/x^2)*d*x):(-3):(5)", 3.46666666666666666666666666667},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const double got = Value(c.text);
        EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
        EXPECT_LE(_integrandEvaluations, MOST_EVALUATIONS);
    }
}

// More jumps than a range is split at: the value, or none, within what a "?" may cost. A tail
// whose jumps never fall below what the doubles hold (floor(x)/x^2 sums 1/(n+1)): no value.
TEST_F(IntegralShownPoints, StepsThatCannotBeCountedGiveNoWrongValue) {
    _integrandEvaluations = 0;
    const double many = Value("Integral(floor(1000*x)*d*x):(0):(2)");
    if (!std::isnan(many)) {
        EXPECT_NEAR(many, 1999, 1999e-5);
    }
    EXPECT_LE(_integrandEvaluations, NO_VALUE_EVALUATIONS);
    _integrandEvaluations = 0;
    EXPECT_TRUE(std::isnan(Value("Integral(floor(x)/x^2*d*x):(1):(\xB0)")));
    EXPECT_LE(_integrandEvaluations, NO_VALUE_EVALUATIONS);
}

// A corner no sample of the whole range comes near: the pieces beside it see the integrand,
// the whole range's methods do not, so what the pieces saw must not count for them.
TEST_F(IntegralShownPoints, WhatThePiecesSawDoesNotCountForTheWholeRange) {
    for (const char* text : {"Integral(exp(-abs(x-300)/0.001)*d*x):(-\xB0):(\xB0)",
                             "Integral(exp(-abs(x-21.339)/0.001)*d*x):(0):(1000)"}) {
        SCOPED_TRACE(text);
        const double got = Value(text);
        if (!std::isnan(got)) {
            EXPECT_NEAR(got, 2e-3, 2e-8);
        }
    }
}

} // namespace integral_shown
} // namespace
} // namespace qv
