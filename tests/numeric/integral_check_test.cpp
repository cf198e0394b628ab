#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/ball_integral.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "numeric/library_quadrature.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();
// What an integral may cost: a 0 found, a "?", and any integral in all.
constexpr int64_t ZERO_EVALUATIONS = 20'000;
constexpr int64_t NO_VALUE_EVALUATIONS = 300'000;
constexpr int64_t MOST_EVALUATIONS = 1'000'000;

class IntegralCheck : public test::SymbolsFixture {
protected:
    IntegralCheck() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    static double Value(std::string_view text) {
        const test::ObjPtr obj = test::ReadOwned(text);
        return CalcReal(obj.get());
    }
};

// What an integral must give: its true value (NO_VALUE where it has none), the integral of |f|
// where the value is 0 (judged absolutely against it), and whether a value must come at all
// or "?" may stand.
enum class Must { VALUE, VALUE_OR_NONE, NO_VALUE };

struct Case {
    const char* text;
    double value;
    double absIntegral; // for a true 0
    Must must;
};

// Each decimal is right to 1e-5 of the true value, a true 0 comes as 0 (within 1e-12 of the
// integral of |f|), or there is no value; the evaluations stay within what each outcome may
// cost. References: closed forms, or mpmath at 40 digits (kept to 30).
TEST_F(IntegralCheck, EveryDecimalIsRightOrThereIsNone) {
    const double sqrtPi = std::sqrt(std::numbers::pi);
    const Case cases[] = {
        // Tails that do not average to 0.
        {"Integral((sin(x))^2/x^2*d*x):(0):(\xB0)", std::numbers::pi / 2, 0, Must::VALUE_OR_NONE},
        {"Integral((1-cos(5*x))/x^2*d*x):(-\xB0):(\xB0)", 5 * std::numbers::pi, 0,
         Must::VALUE_OR_NONE},
        {"Integral((cos(2*x))^2/(1+x^2)*d*x):(0):(\xB0)", 0.799783232542111015929516041006, 0,
         Must::VALUE_OR_NONE},
        {"Integral((2+cos(x))/(1+x^2)*d*x):(0):(\xB0)", 3.71945632848525409741768997494, 0,
         Must::VALUE_OR_NONE},
        {"Integral((1/(1+x^2)+exp(-x)*cos(100*x))*d*x):(0):(\xB0)", 1.57089631679589651924132069174,
         0, Must::VALUE_OR_NONE},
        {"Integral((1/x^2+10^(-30)*cos(10*x)/x^2)*d*x):(1):(\xB0)", 1, 0, Must::VALUE_OR_NONE},
        // Kinks.
        {"Integral(abs(sin(3*x))*d*x):(0):(5.69)", 3.59758447163293897527955860382, 0, Must::VALUE},
        {"Integral(abs(sin(20*x))*d*x):(0):(4.63)", 2.94615463679262705727396185809, 0,
         Must::VALUE_OR_NONE},
        {"Integral(exp(-x/2)*abs(sin(20*x))*d*x):(0):(4.09)", 1.10794100841788052989610951848, 0,
         Must::VALUE_OR_NONE},
        // Huge finite ranges.
        {"Integral(exp(-x)*d*x):(0):(10^6)", 1, 0, Must::VALUE_OR_NONE},
        {"Integral(exp(-x^2)*d*x):(-10^12):(10^12)", sqrtPi, 0, Must::VALUE_OR_NONE},
        // Values 0 by symmetry or orthogonality.
        {"Integral(sin(x)*d*x):(0):(2*\xB9)", 0, 4, Must::VALUE},
        {"Integral((x-1/2)*d*x):(0):(1)", 0, 0.25, Must::VALUE},
        {"Integral((3*x^2-1)*d*x):(-1):(1)", 0, 1.53960071783900203869106341467, Must::VALUE},
        {"Integral(sin(x)*cos(x)*d*x):(0):(\xB9)", 0, 1, Must::VALUE},
        {"Integral(x*cos(x)*d*x):(-2):(2)", 0, 1.47828927297114446933634376191, Must::VALUE},
        {"Integral(x*exp(-x^2)*d*x):(-\xB0):(\xB0)", 0, 1, Must::VALUE},
        {"Integral(cos(3*x)*cos(5*x)*d*x):(0):(2*\xB9)", 0, 2.54806631579240878306727846392,
         Must::VALUE},
        {"Integral(sin(2*x)*sin(3*x)*d*x):(-\xB9):(\xB9)", 0, 2.55692193816530550446587121961,
         Must::VALUE},
        // An oscillation the value does not feel.
        {"Integral(((cos(10^6*x))^2+(sin(10^6*x))^2)*d*x):(0):(1)", 1, 0, Must::VALUE},
        {"Integral((1+10^(-20)*cos(10^8*x))*d*x):(0):(1)", 1, 0, Must::VALUE},
        // Oscillating tails that fall like 1/x or slower, and no tail at all.
        {"Integral(sin(x)/x*d*x):(0):(\xB0)", std::numbers::pi / 2, 0, Must::VALUE_OR_NONE},
        {"Integral(cos(x)/sqrt(x)*d*x):(0):(\xB0)", 1.25331413731550025120788264241, 0,
         Must::VALUE_OR_NONE},
        {"Integral(x*sin(2*x)/(x^2+4)*d*x):(-\xB0):(\xB0)", 0.0575402765786508252554207807448, 0,
         Must::VALUE_OR_NONE},
        {"Integral(cos(x)*d*x):(-\xB0):(\xB0)", NO_VALUE, 0, Must::NO_VALUE},
        // Rules made for Fourier integrals sum these as if the rest of the integrand fell,
        // and symmetric rules give an odd one 0: neither has an integral.
        {"Integral(sin(x)*d*x):(0):(\xB0)", NO_VALUE, 0, Must::NO_VALUE},
        {"Integral(x*cos(5*x)*d*x):(-\xB0):(\xB0)", NO_VALUE, 0, Must::NO_VALUE},
        {"Integral(cos(10^300*x)/(1+x^2)*d*x):(-\xB0):(\xB0)", 0, 1, Must::VALUE_OR_NONE},
        // Values that must come.
        {"Integral(cos(2*x)/(1+x^2)*d*x):(-\xB0):(\xB0)", 0.425168331587636328439122361209, 0,
         Must::VALUE},
        {"Integral(x*sin(50*x)*d*x):(0):(\xB9)", -std::numbers::pi / 50, 0, Must::VALUE},
        {"Integral(exp(-x)*cos(10*x)*d*x):(0):(\xB0)", 1.0 / 101, 0, Must::VALUE},
        {"Integral(exp(-x)*d*x):(0):(1000)", 1, 0, Must::VALUE},
        {"Integral(sech(x)*d*x):(-\xB0):(\xB0)", std::numbers::pi, 0, Must::VALUE},
        {"Integral(exp(-x^2)*d*x):(-\xB0):(\xB0)", sqrtPi, 0, Must::VALUE},
        {"Integral(cos(3*x)/(1+x^2)*d*x):(0):(\xB0)", std::numbers::pi / 2 / std::exp(3.0), 0,
         Must::VALUE},
        // Odd integrands with poles inside the range: both methods sample symmetrically and
        // would give 0; none has an integral.
        {"Integral(x/((x^2-1)*(x^2+1))*d*x):(-\xB0):(\xB0)", NO_VALUE, 0, Must::NO_VALUE},
        {"Integral(x*exp(-x^2)/(x^2-1)*d*x):(-\xB0):(\xB0)", NO_VALUE, 0, Must::NO_VALUE},
        {"Integral(x/((x^2-4)*(1+x^4))*d*x):(-\xB0):(\xB0)", NO_VALUE, 0, Must::NO_VALUE},
        {"Integral(x^3*exp(-x^2)/(x^4-1)*d*x):(-\xB0):(\xB0)", NO_VALUE, 0, Must::NO_VALUE},
        {"Integral(x/(x^2-1)*d*x):(-3):(3)", NO_VALUE, 0, Must::NO_VALUE},
        {"Integral((x-2)/((x-2)^2-1)*d*x):(-1):(5)", NO_VALUE, 0, Must::NO_VALUE},
        // Where every sample of both methods misses the integrand, a 0 would be a guess.
        {"Integral(exp(-(x-200)^2)*d*x):(0):(\xB0)", sqrtPi, 0, Must::VALUE_OR_NONE},
        {"Integral(exp(-(x-200)^2)*d*x):(-\xB0):(\xB0)", sqrtPi, 0, Must::VALUE_OR_NONE},
        {"Integral(exp(-(x-1000)^2)*d*x):(0):(\xB0)", sqrtPi, 0, Must::VALUE_OR_NONE},
        {"Integral(max(0,1-abs(x-1000))*d*x):(0):(\xB0)", 1, 0, Must::VALUE_OR_NONE},
        {"Integral(exp(-(x-500)^2/2)/sqrt(2*\xB9)*d*x):(-\xB0):(\xB0)", 1, 0, Must::VALUE_OR_NONE},
        {"Integral(exp(-(x-777.7)^2/0.01)*d*x):(0):(1000)", 0.177245385090551602729816748334, 0,
         Must::VALUE_OR_NONE},
        {"Integral(exp(-(x-4.0798)^2/(2.8*10^(-6)))*d*x):(-5):(5)",
         0.00296588257185806684926217241582, 0, Must::VALUE_OR_NONE},
        {"Integral(exp(-x^2)*d*x):(-10^4):(3*10^4)", sqrtPi, 0, Must::VALUE_OR_NONE},
        {"Integral(exp(-x)*d*x):(0):(10^280)", 1, 0, Must::VALUE_OR_NONE},
        // ... unless the expression itself is 0.
        {"Integral(0*x*d*x):(0):(1)", 0, 0, Must::VALUE},
        {"Integral((sin(x)-sin(x))*d*x):(-1):(2)", 0, 0, Must::VALUE},
        {"Integral(0/(x^2+0)*d*x):(0):(\xB0)", 0, 0, Must::VALUE},
        // A "?" comes within its budget: an oscillation whose square turns twice as fast, more
        // than the panels can follow within the million, and one that speeds up without bound
        // toward an end, whose panels settle but which neither of the library's rules confirms.
        {"Integral((sin(46349*x))^2*d*x):(0):(\xB9)", std::numbers::pi / 2, 0, Must::VALUE_OR_NONE},
        {"Integral(sin(1/x)*d*x):(0):(1)", 0.504067061906928371989856117741, 0,
         Must::VALUE_OR_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const double got = Value(c.text);
        EXPECT_LE(_integrandEvaluations, MOST_EVALUATIONS);
        if (std::isnan(got)) {
            EXPECT_NE(c.must, Must::VALUE) << "no value";
            EXPECT_LE(_integrandEvaluations, NO_VALUE_EVALUATIONS);
        } else if (c.value == 0) {
            EXPECT_LE(std::fabs(got), 1e-12 * c.absIntegral) << got;
        } else {
            EXPECT_NE(c.must, Must::NO_VALUE) << got;
            EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
        }
        if (c.value == 0 && c.must == Must::VALUE) {
            EXPECT_EQ(got, 0);
            EXPECT_LE(_integrandEvaluations, ZERO_EVALUATIONS);
        }
    }
}

// Where no ball decides (the methods over samples alone here), the library's estimate decides:
// spoiled by a part in a thousand, or made to fail, it turns each of these values into none;
// left as it is, each has its value.
TEST_F(IntegralCheck, ASpoiledIndependentEstimateLeavesNoValue) {
    const ScopedValue<bool> samplesAlone(_ballsAllowed, false);
    const Case cases[] = {
        {"Integral(x*d*x):(0):(1)", 0.5, 0, Must::VALUE},
        {"Integral(sin(x)*d*x):(0):(\xB9)", 2, 0, Must::VALUE},
        {"Integral(cos(2*x)/(1+x^2)*d*x):(-\xB0):(\xB0)", 0.425168331587636328439122361209, 0,
         Must::VALUE},
        {"Integral(exp(-x)*d*x):(0):(1000)", 1, 0, Must::VALUE},
    };
    const std::function<void(LibraryEstimate&)> shifted = [](LibraryEstimate& e) {
        e.value *= 1 + 1e-3;
    };
    const std::function<void(LibraryEstimate&)> failed = [](LibraryEstimate& e) {
        e = LibraryEstimate{};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(Value(c.text), c.value, 1e-5 * c.value);
        {
            const ScopedValue<std::function<void(LibraryEstimate&)>> hook(_libraryEstimateHook,
                                                                          shifted);
            EXPECT_TRUE(std::isnan(Value(c.text))) << "shifted";
        }
        {
            const ScopedValue<std::function<void(LibraryEstimate&)>> hook(_libraryEstimateHook,
                                                                          failed);
            EXPECT_TRUE(std::isnan(Value(c.text))) << "failed";
        }
    }
}

} // namespace
} // namespace qv
