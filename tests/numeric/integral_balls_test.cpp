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

// Over an infinite range, a narrow feature that no sample need meet gives its value: the balls
// over a head that holds it, the tails from the methods over samples. References: mpmath at 30
// digits from closed forms: sqrt(pi)/2 + w (pi/2 + gd(c/w)) for the sech peak; 2t + 5 sqrt(pi s)
// erfc(t/sqrt(s)), t = sqrt(s ln 5), for the clipped peak; atan(e^b) - atan(e^a) for the last
// two (the integrand is inf/inf in doubles past x = 710).
TEST_F(IntegralBalls, InfiniteRangesHoldTheirNarrowFeatures) {
    const BallCase cases[] = {
        {"Integral((exp(-x^2)+sech((x-48.931)/(8.6*10^(-4))))*d*x):(0):(\xB0)",
         0.88892869513484523583416161498},
        {"Integral(min(1,5*exp(-(x-19.068)^2/(1.5*10^(-3))))*d*x):(-\xB0):(\xB0)",
         0.123253396729137457377087429219},
        // Tails that fall as 1/x never come within a tenth of the tolerance: both methods'
        // value of them is added to the head's. pi/2 + (the sech peak above); pi + (the
        // clipped peak above).
        {"Integral((1/(1+x^2)+sech((x-48.931)/(8.6*10^(-4))))*d*x):(0):(\xB0)",
         1.57349809647698384142},
        {"Integral((1/(1+x^2)+min(1,5*exp(-(x-19.068)^2/(1.5*10^(-3)))))*d*x):(-\xB0):(\xB0)",
         3.26484605031893069584},
        {"Integral(exp(x)/(1+exp(2*x))*d*x):(0):(800)", 0.78539816339744830961566084582},
        {"Integral(exp(x)/(1+exp(2*x))*d*x):(-5):(800)", 1.56405848176047382070687174506},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const double got = Value(c.text);
        EXPECT_LE(_integrandEvaluations, MOST_BALL_TEST_EVALUATIONS);
        EXPECT_NEAR(got, c.value, 1e-7 * std::fabs(c.value));
    }
}

// Singular and removable points inside a range or at its ends keep their values: certified
// (no sample taken) where the balls bound the range less a small interval around each point and
// the expression proves that interval negligible; left to the methods over samples where it does
// not (e^(1/x) at 0, an end reached within a few doubles, poles that cancel between terms).
// References: closed forms, else mpmath at 30 digits (quad split at the point).
TEST_F(IntegralBalls, SingularAndRemovablePointsKeepTheirValues) {
    const double pi = std::numbers::pi;
    struct PointCase {
        const char* text;
        double value;
        bool certified;
    };
    const PointCase cases[] = {
        {"Integral(sin(x)/x*d*x):(-1):(1)", 1.89216614073436602988270662765, true},
        {"Integral(x/sin(x)*d*x):(-1):(1)", 2.1195255866966116610376232736, true},
        {"Integral(ln(abs(x))*d*x):(-1):(1)", -2, true},
        {"Integral(1/sqrt(abs(x))*d*x):(-1):(1)", 4, true},
        {"Integral((1-cos(x))/x^2*d*x):(-1):(1)", 0.972770752470645464471000269562, true},
        {"Integral((x^2-1)/(x-1)*d*x):(0):(2)", 4, true},
        {"Integral(exp(-1/x)/x^2*d*x):(0):(1)", 1 / std::numbers::e, false},
        {"Integral(sqrt(x)/sin(x)*d*x):(0):(1)", 2.07133000563444637284616287341, true},
        {"Integral(ln(x)/(1-x)*d*x):(0):(1)", -pi * pi / 6, true},
        {"Integral(1/sqrt(sin(x))*d*x):(0):(3)", 4.49128744577642991440976616517, true},
        {"Integral(ln(sin(x))*d*x):(0):(3)", -1.75905020882897432345612797385, true},
        {"Integral(exp(1/x)*d*x):(-1):(0)", 0.148495506775922047918359994701, false},
        {"Integral(tan(x)*d*x):(0):(1)", -std::log(std::cos(1.0)), true},
        // 2 zeta(3).
        {"Integral(x^2/(exp(x)-1)*d*x):(0):(\xB0)", 2.40411380631918857079947632302, false},
        {"Integral(1/sqrt(1-x^2)*d*x):(-1):(1)", pi, false},
        // Removable, though each term has a pole: -ln(2 tan(1/2)).
        {"Integral((1/x-1/sin(x))*d*x):(0):(1)", -0.0885647346183537550618142077882, false},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        _ballEvaluations = 0;
        const double value = Value(c.text);
        // A certified value is the midpoint of a ball whose radius is within the tolerance; the
        // pieces beside a point where |x| takes one branch are enclosed less tightly than the
        // point's own interval (1/sqrt|x| comes within 2e-7).
        EXPECT_NEAR(value, c.value, (c.certified ? 1e-6 : 1e-5) * std::fabs(c.value));
        if (c.certified) {
            EXPECT_EQ(_integrandEvaluations, _ballEvaluations);
        }
    }
}

// Near a singular or removable point only a small interval is left out of the balls, one the
// expression proves to hold within a thousandth of the tolerance, so the value is right to its
// digits where samples of the integrand's own rounding near the point were not. References:
// mpmath at 30 digits, quad split at the point and (for the oscillation) every 0.01.
TEST_F(IntegralBalls, ASmallIntervalAtASingularPointLeavesTheRestCertified) {
    const BallCase cases[] = {
        {"Integral(cos(300*x)*ln(abs(x+0.22))*d*x):(-1.47):(1.56)",
         0.0113391226504803663617233654353},
        // Read at 5e-20 rather than 0, the point of the quotient's 0 / 0.
        {"Integral((1-cos(x))/x^2*d*x):(-0.00036):(0.00136)", 8.59999964415112179966718523016e-4},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        _ballEvaluations = 0;
        EXPECT_NEAR(Value(c.text), c.value, 2e-8 * std::fabs(c.value));
        EXPECT_EQ(_integrandEvaluations, _ballEvaluations);
        EXPECT_LE(_integrandEvaluations, MOST_BALL_TEST_EVALUATIONS);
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
        // Several pole terms at one point, which add: equal terms, one h written two ways, a
        // sum inside a product, and orders that differ.
        {"Integral((0.0109*x^3+10^(-8)/(x-11.138254901960783)+10^(-8)/(x-11.138254901960783))*"
         "d*x):(8.001):(108.001)",
         DIVERGES},
        {"Integral((1+10^(-8)/(x-0.5)+10^(-8)/(2*x-1))*d*x):(0):(1)", DIVERGES},
        {"Integral((1+(10^(-8)/(x-0.5)+10^(-8)/(x-0.5))*2)*d*x):(0):(1)", DIVERGES},
        {"Integral((1+10^(-8)/(x-0.5)-10^(-8)/(x-0.5)^2)*d*x):(0):(1)", DIVERGES},
        {"Integral((1+10^(-8)/abs(x-0.5)^(3/2)+10^(-8)/abs(x-0.5)^(3/2))*d*x):(0):(1)", DIVERGES},
        // tan's pole at pi/2 is of order 1 however small its coefficient.
        {"Integral((10^(-13)*tan(x)+x^2)*d*x):(0):(2)", DIVERGES},
        {"Integral((10^(-8)*tan(x)+x^2)*d*x):(0):(2)", DIVERGES},
        {"Integral((10^(-14)*tan(x)+x^2)*d*x):(0):(2)", DIVERGES},
        {"Integral((10^(-10)*cot(x)+1)*d*x):(1):(4)", DIVERGES},
        {"Integral((10^(-10)/cos(2*x)+1)*d*x):(0):(1)", DIVERGES},
        // A pole a few doubles inside an end, nearer it than any reading goes, and at the end.
        {"Integral((10^(-11)/(x-(3.9525251667299724e-323))+1)*d*x):(0):(2000)", DIVERGES},
        {"Integral((10^(-11)/(x-(1999.9999999999991))+x)*d*x):(0):(1999.9999999999995)", DIVERGES},
        {"Integral((10^(-11)/(x-2)+x)*d*x):(0):(2)", DIVERGES},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(std::isnan(Value(c.text)));
    }
}

// Pole terms that cancel are no pole: the integral keeps the value of what is left.
TEST_F(IntegralBalls, PoleTermsThatCancelKeepTheValue) {
    const BallCase cases[] = {
        // 0.0109 (108.001^4 - 8.001^4) / 4
        {"Integral((0.0109*x^3+10^(-8)/(x-11.138254901960783)-10^(-8)/(x-11.138254901960783))*"
         "d*x):(8.001):(108.001)",
         370735.80546966109},
        {"Integral((1+3*10^(-8)/(x-0.5)-2*10^(-8)/(x-0.5)-10^(-8)/(x-0.5))*d*x):(0):(1)", 1},
        {"Integral((1+2*10^(-8)/(x-0.5)-4*10^(-8)/(2*x-1))*d*x):(0):(1)", 1},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(Value(c.text), c.value, 1e-7 * c.value);
    }
}

// A feature narrower than the spacing of doubles where it stands (a Gaussian of width 1e-41 at
// x = -20, one of width 1e-127 at the range's end beside a term NaN in doubles, a Lorentzian of
// width 1e-68, a round of a peak narrower than the doubles around it) is one the methods over
// samples either miss or meet at one double standing for a width they cannot know, and the balls
// at their precision cannot certify it: the integral shows its true value or none, never the
// samples' guess. References: the terms' closed forms in long double (erf, arctan, the overlap
// where the peak is at least 1/2).
TEST_F(IntegralBalls, AFeatureNarrowerThanDoublesGivesNoGuess) {
    const BallCase cases[] = {
        {"Integral(((0.0035725490196078435)*exp(-(x-(-19.999678431372537))^2/"
         "(2.4823529411764705e-82))+(-1)*exp((10)*x))*d*x):(-19.999678431372548):(-19."
         "999578431372548)",
         9.9766537002269935094e-44},
        {"Integral(((-0.010313725490196077)*exp(-(x-(-8.9996862745096937))^2/"
         "(9.9999999999999991e-255))+(0.089999999999999997)*(exp((800)*x)-exp((800)*x)))*d*x):"
         "(-8.9996862745098039):(-8.9996862745096937)",
         -9.1403012311402088352e-130},
        {"Integral(((-0.067411764705882352)/((x-(1047.1666705882353))^2+(1e-136))+(-1)*x^2)*d*x):"
         "(-19.499996078431373):(1980.5000039215686)",
         -2.1178030476552370449e+67},
        {"Integral(((1)*round(exp(-(x-(9.9999999999999858))^2/(1.0705882352941175e-159))))*d*x):"
         "(0):(10)",
         5.4482115114402998299e-80},
        {"Integral(((100)*round(exp(-(x-(1.5686274509803948e-05))^2/(9.9999999999999991e-255))))"
         "*d*x):(1.5686274509803921e-05):(10.00001568627451)",
         1.6651092223153954397e-125},
        {"Integral(((0.001)*round(exp(-(x-(2.2505843137254908))^2/(1.1411764705882351e-93))))*d*x):"
         "(2.2505843137254904):(102.2505843137255)",
         5.6249560108842968546e-50},
        // A pole a few doubles inside the end, at the centre of a step of such a peak.
        {"Integral(((-0.012509803921568627)*round(exp(-(x-(11.500999999999991))^2/(1e-167)))+"
         "(9.9999999999999994e-12)/(x-(11.500999999999991))+(0.001)*sin((1)*x+(0)))*d*x):(1."
         "5009999999999999):(11.500999999999999)",
         DIVERGES},
    };
    for (const BallCase& c : cases) {
        SCOPED_TRACE(c.text);
        const double got = Value(c.text);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else if (!std::isnan(got)) {
            EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
        }
    }
}

// Such a feature beside a part that outweighs it leaves the value the balls certify: the rule
// that withholds the samples' guess takes nothing the balls give. (20.1^3 - 19.9^3) / 3, the
// peak's 1.8e-41 far below its digits.
TEST_F(IntegralBalls, AFeatureNarrowerThanDoublesBesideALargerPartKeepsTheValue) {
    EXPECT_NEAR(Value("Integral((x^2+exp(-(x-20)^2/10^(-82)))*d*x):(19.9):(20.1)"),
                80.000666666666667, 1e-9);
}

// Escape pressed while the balls integrate stops the integral: the interruption the library's
// integrand saw comes out once the library has returned, and the stack is left balanced. The
// poll looks at the keys on every ABORT_POLL_PERIOD-th call, counted across tests: the count is
// brought to the start of a period first, so that the readings before the balls (fewer polls
// than a period) do not meet the Escape whatever ran before.
class EscapeOnceArmed final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override {
        asked = true;
        return armed ? std::optional<bool>(true) : std::nullopt;
    }
    bool pressPending() override { return armed; }
    bool armed = false;
    bool asked = false;
};

TEST_F(IntegralBalls, EscapeStopsTheBalls) {
    EscapeOnceArmed escape;
    const ScopedSeam<KeyEventSource> keys(escape);
    for (int32_t i = 0; i < ABORT_POLL_PERIOD && !escape.asked; ++i) {
        xCheckAbort();
    }
    ASSERT_TRUE(escape.asked);
    escape.armed = true;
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
