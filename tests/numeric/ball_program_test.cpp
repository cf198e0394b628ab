#include "numeric/ball_program.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/ball_integral.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "numeric/trial_value.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class BallProgramTest : public test::SymbolsFixture {
protected:
    BallProgramTest() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }
};

// The calculator's double may differ from the exact value by its own rounding: this part of its
// size (or of 1, near 0).
constexpr double ROUNDING = 1e-9;

bool Holds(double low, double high, double v) {
    const double slack = ROUNDING * std::max(1.0, std::fabs(v));
    return low - slack <= v && v <= high + slack;
}

// Templates with a parameter a in place of "A", and b of "B" (each drawn apart, of either sign,
// beyond +-1 too).
const char* const TEMPLATES[] = {
    // Powers: integer, real odd roots of negative bases, roots that turn complex, negative ones.
    "(x-A)^3",
    "(x-A)^(-2)",
    "(x-A)^(1/3)",
    "(x-A)^(2/3)",
    "(x-A)^(3/5)",
    "(x-A)^(-1/3)",
    "(x-A)^(1/2)",
    "(x-A)^(5/2)",
    "(A*x)^(1/7)",
    "x^1.2345",
    "2^(x*A)",
    "(x^2+1)^(x/3)",
    // The square root and logarithms of negatives, as the calculator takes them.
    "sqrt(x-A)",
    "ln(x-A)",
    "log(x*A)",
    // Real-analytic forms and the steps built from floor.
    "abs(x-A)",
    "x/abs(x)",
    "floor(A*x)",
    "ceiling(A*x)",
    "round(A*x)",
    "round(x/2)",
    "floor(sqrt(x-A))",
    "round(sqrt(x))*min(sqrt(x),B)",
    "mod(x,A)",
    "mod(A*x,B)",
    "mod(-x,B)",
    "min(x,A,sin(x))",
    "max(x^2,A)",
    // Elementary functions.
    "exp(-(x-A)^2/B)*cos(3*x)",
    "sin(A*x)+cos(B*x)-tan(x)",
    "sec(x)+csc(A*x)+cot(x)",
    "sinh(x)-cosh(A*x)+tanh(B*x)",
    "sech(x-A)+csch(x)+coth(B*x)",
    "arctan(A*x)+arsinh(x-B)",
    "1/(1+(x-A)^2)",
    "\xB9*x+e^x",
};

// Each ball over a point holds the calculator's value there: drawn points, negative ones and
// beyond +-1, and points where the forms change (0, the parameter itself, ties of round).
TEST_F(BallProgramTest, EachBallHoldsTheCalculatorsValue) {
    std::mt19937 random(113);
    std::uniform_real_distribution<double> parameter(-3, 3);
    std::uniform_real_distribution<double> point(-7, 7);
    int32_t compared = 0;
    for (const char* pattern : TEMPLATES) {
        for (int32_t draw = 0; draw < 4; ++draw) {
            const double a = std::round(parameter(random) * 1000) / 1000;
            const double b = std::round(parameter(random) * 1000) / 1000;
            const std::string text = "(" + test::WithParameters(pattern, a, b) + ")*d*x";
            SCOPED_TRACE(text);
            const test::ObjPtr obj = test::ReadOwned(text);
            MathObj variable = FindIntegrationVar(obj.get());
            ASSERT_NE(variable, nullptr);
            const CalcSession session(obj.get(), true);
            const std::optional<BallProgram> program = CompileBallProgram(obj.get(), variable);
            ASSERT_TRUE(program.has_value());
            std::vector<double> xs = {0, 1, -1, a, -a, 0.5, 2.5, -1.5, 3, -3};
            for (int32_t k = 0; k < 24; ++k) {
                xs.push_back(point(random));
            }
            for (const double x : xs) {
                const std::optional<ComplexValue> calc =
                    TrialValue(GetSubObj(obj.get(), 0), variable, x);
                UnbindVar(variable);
                const std::optional<BallBox> box = BallAtPoint(*program, x);
                if (!calc || !std::isfinite(calc->re) || !std::isfinite(calc->im)) {
                    // No value: the ball must not give one either, unless the calculator's
                    // double overflowed where the ball is finite.
                    EXPECT_TRUE(!box || (calc && (std::isinf(calc->re) || std::isinf(calc->im))))
                        << "x = " << x;
                    continue;
                }
                ASSERT_TRUE(box.has_value()) << "x = " << x << " value " << calc->re;
                EXPECT_TRUE(Holds(box->reLow, box->reHigh, calc->re))
                    << "x = " << x << ": " << calc->re << " outside " << box->reLow << " .. "
                    << box->reHigh;
                EXPECT_TRUE(Holds(box->imLow, box->imHigh, calc->im))
                    << "x = " << x << ": i " << calc->im << " outside " << box->imLow << " .. "
                    << box->imHigh;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 3000);
}

// A part with no ball form leaves the expression with none: never a guess.
TEST_F(BallProgramTest, APartWithNoBallFormLeavesNone) {
    for (const char* text :
         {"Gamma(x)*d*x", "(x+random(0,1))*d*x", "(x+J(x))*d*x", "arcsin(x)*d*x", "(x+y)*d*x"}) {
        SCOPED_TRACE(text);
        const test::ObjPtr obj = test::ReadOwned(text);
        MathObj variable = FindIntegrationVar(obj.get());
        ASSERT_NE(variable, nullptr);
        const CalcSession session(obj.get(), true);
        EXPECT_FALSE(CompileBallProgram(obj.get(), variable).has_value());
    }
}

// Asked to be analytic, a ball that meets a jump, a corner or a branch cut has no finite value;
// off them it has one.
TEST_F(BallProgramTest, AnalyticBallsThatMeetANonAnalyticPointAreNotFinite) {
    const struct {
        const char* text;
        double centre;
        bool finite;
    } cases[] = {
        {"abs(x)*d*x", 0, false},    {"abs(x)*d*x", 1, true},     {"floor(x)*d*x", 2, false},
        {"floor(x)*d*x", 2.5, true}, {"(x^(1/3))*d*x", 0, false}, {"(x^(1/3))*d*x", -2, true},
        {"sqrt(x)*d*x", -1, false},  {"sqrt(x)*d*x", 1, true},    {"ln(x)*d*x", -1, false},
        {"mod(x,2)*d*x", 4, false},  {"max(x,1)*d*x", 1, false},  {"round(x)*d*x", 0.5, false},
        {"round(x)*d*x", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.centre);
        const test::ObjPtr obj = test::ReadOwned(c.text);
        MathObj variable = FindIntegrationVar(obj.get());
        const CalcSession session(obj.get(), true);
        const std::optional<BallProgram> program = CompileBallProgram(obj.get(), variable);
        ASSERT_TRUE(program.has_value());
        bool finite = false;
        ASSERT_TRUE(RunGuarded([&] {
            acb_t x;
            acb_t y;
            acb_init(x);
            acb_init(y);
            acb_set_d(x, c.centre);
            mag_set_d(arb_radref(acb_realref(x)), 0.01);
            mag_set_d(arb_radref(acb_imagref(x)), 0.01);
            EvaluateBall(*program, y, x, true, BALL_PRECISION);
            finite = acb_is_finite(y) != 0;
            acb_clear(y);
            acb_clear(x);
        }));
        EXPECT_EQ(finite, c.finite);
    }
}

// The library's abort, raised from inside its own frames (the integrand it calls), comes back
// as no result, and the program goes on.
TEST_F(BallProgramTest, TheLibrarysAbortIsNoResult) {
    const auto aborting = [](acb_ptr, const acb_t, void*, slong, slong) -> int {
        flint_abort();
    };
    bool reached = false;
    EXPECT_FALSE(RunGuarded([&] {
        acb_t result;
        acb_t a;
        acb_t b;
        acb_init(result);
        acb_init(a);
        acb_init(b);
        acb_one(b);
        mag_t tol;
        mag_init(tol);
        acb_calc_integrate(result, aborting, nullptr, a, b, 53, tol, nullptr, BALL_PRECISION);
        reached = true;
    }));
    EXPECT_FALSE(reached);
    EXPECT_TRUE(RunGuarded([] {}));
}

} // namespace
} // namespace qv
