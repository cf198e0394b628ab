#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/ball_integral.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

constexpr double DIVERGES = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t MOST_BALL_TEST_EVALUATIONS = 1'000'000;

class IntegralBalls : public test::SymbolsFixture {
protected:
    IntegralBalls() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    static double Value(std::string_view text) {
        const test::ObjPtr obj = test::ReadOwned(text);
        return CalcReal(obj.get());
    }
};

struct BallCase {
    const char* text;
    double value; // DIVERGES: the integral diverges
};

// Integrals whose features lie between any samples' points (a step or ramp of a narrow peak, a
// peak of a form no reader reads beside a baseline, a Lorentzian narrower than a reading can
// tell from a pole, a fast oscillation whose value is 1e-5 of the integral of |f|, thousands of
// jumps) give their values, right to 1e-5; a true 0 comes as 0. References: closed forms, or
// mpmath at 30 digits (quad split at the features) where noted.
TEST_F(IntegralBalls, WhatLiesBetweenSamplesGivesItsValue) {
    const BallCase cases[] = {
        // 2 sqrt(2.8e-7 ln 2): where the peak is at least 1/2.
        {"Integral(round(exp(-(x-3.373)^2/(2.8*10^(-7))))*d*x):(0):(10)",
         8.81092981601339704229065091231e-4},
        // mpmath: quad of 2 e^(-(x-3)^2/1e-6) - 1 over |x - 3| <= sqrt(1e-6 ln 2).
        {"Integral(max(0,2*exp(-(x-3)^2/10^(-6))-1)*d*x):(0):(10)",
         1.03245248651780315490940858604e-3},
        // 7.75 + 8.9e-4 (tanh(4.271/8.9e-4) + tanh(3.479/8.9e-4)).
        {"Integral((1+(sech((x-51.729)/(8.9*10^(-4))))^2)*d*x):(48.25):(56)", 7.75178},
        // e^-a - e^-b + w (2 - e^(-(c-a)/w) - e^(-(b-c)/w)).
        {"Integral((exp(-x)+exp(-abs(x-35.773)/(1.2*10^(-6))))*d*x):(32.12):(39.41)",
         2.40000001122444325759993502261e-6},
        // 10 + sqrt(0.01 pi).
        {"Integral((1+exp(-(x-5.5)^2/0.01))*d*x):(0):(10)", 10.1772453850905516027298167483},
        // (atan((15 - c)/e) - atan((-5 - c)/e)) / e, e = sqrt(1.156e-15).
        {"Integral(1/((x-9.2072)^2+1.156*10^(-15))*d*x):(-5):(15)",
         92399783.6860966296881251324775},
        // sin(46351)/46351.
        {"Integral(cos(46351*x)*d*x):(0):(1)", -1.25085827715294082736239638267e-6},
        // 0 + 1 + ... + 1999.
        {"Integral(floor(x)*d*x):(0):(2000)", 1999000},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const double got = Value(c.text);
        EXPECT_LE(_integrandEvaluations, MOST_BALL_TEST_EVALUATIONS);
        if (c.value == 0) {
            EXPECT_EQ(got, 0);
        } else {
            EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
        }
    }
}

// Singular and removable points inside a range or at its ends keep the values the methods over
// samples gave them. References: closed forms, else mpmath at 30 digits (quad split at the point).
TEST_F(IntegralBalls, SingularAndRemovablePointsKeepTheirValues) {
    const double pi = std::numbers::pi;
    const BallCase cases[] = {
        {"Integral(sin(x)/x*d*x):(-1):(1)", 1.89216614073436602988270662765},
        {"Integral(x/sin(x)*d*x):(-1):(1)", 2.1195255866966116610376232736},
        {"Integral(ln(abs(x))*d*x):(-1):(1)", -2},
        {"Integral(1/sqrt(abs(x))*d*x):(-1):(1)", 4},
        {"Integral((1-cos(x))/x^2*d*x):(-1):(1)", 0.972770752470645464471000269562},
        {"Integral((x^2-1)/(x-1)*d*x):(0):(2)", 4},
        {"Integral(exp(-1/x)/x^2*d*x):(0):(1)", 1 / std::numbers::e},
        {"Integral(sqrt(x)/sin(x)*d*x):(0):(1)", 2.07133000563444637284616287341},
        {"Integral(ln(x)/(1-x)*d*x):(0):(1)", -pi * pi / 6},
        {"Integral(1/sqrt(sin(x))*d*x):(0):(3)", 4.49128744577642991440976616517},
        {"Integral(ln(sin(x))*d*x):(0):(3)", -1.75905020882897432345612797385},
        {"Integral(exp(1/x)*d*x):(-1):(0)", 0.148495506775922047918359994701},
        {"Integral(tan(x)*d*x):(0):(1)", -std::log(std::cos(1.0))},
        // 2 zeta(3).
        {"Integral(x^2/(exp(x)-1)*d*x):(0):(\xB0)", 2.40411380631918857079947632302},
        {"Integral(1/sqrt(1-x^2)*d*x):(-1):(1)", pi},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(Value(c.text), c.value, 1e-5 * std::fabs(c.value));
    }
}

// Integrands 0 though not as written: the enclosure of the integral and that of the integral of
// |f| both hold 0 only within the rules' last crude bound at the corner, which proves no 0
// beside the integral of |f|; they give 0 or no value, never another.
TEST_F(IntegralBalls, AnIntegrandZeroThoughNotAsWrittenGivesNoOtherValue) {
    for (const char* text :
         {"Integral((abs(x)-x)*d*x):(0):(1)", "Integral((sin(x)-abs(sin(x)))*d*x):(0):(3)"}) {
        SCOPED_TRACE(text);
        const double got = Value(text);
        EXPECT_TRUE(std::isnan(got) || got == 0) << got;
    }
}

// Poles with a small residue beside a regular part have no integral, however small the residue.
TEST_F(IntegralBalls, APoleWithASmallResidueHasNoValue) {
    const BallCase cases[] = {
        {"Integral((10^(-8)/(x-0.5)+1)*d*x):(0):(1)", DIVERGES},
        {"Integral((10^(-11)/(x-0.5)+1)*d*x):(0):(1)", DIVERGES},
        {"Integral((10^(-12)/(x-0.5)^2+1)*d*x):(0):(1)", DIVERGES},
        {"Integral((10^(-8)/sin(x)+1)*d*x):(-1):(2)", DIVERGES},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(std::isnan(Value(c.text)));
    }
}

// Escape pressed while the balls integrate stops the integral: the interruption the library's
// integrand saw comes out once the library has returned, and the stack is left balanced.
class EscapeAlways final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override { return true; }
    bool pressPending() override { return true; }
};

TEST_F(IntegralBalls, EscapeStopsTheBalls) {
    EscapeAlways escape;
    const ScopedSeam<KeyEventSource> keys(escape);
    _ballEvaluations = 0;
    int32_t code = 0;
    try {
        (void)Value("Integral(cos(46351*x)*d*x):(0):(1)");
    } catch (const QvError& e) {
        code = e.code;
    }
    EXPECT_EQ(code, oUserInterruptError);
    EXPECT_GT(_ballEvaluations, 0);
    EXPECT_LE(_ballEvaluations, 2 * ABORT_POLL_PERIOD);
}

} // namespace
} // namespace qv
