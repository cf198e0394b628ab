#include "numeric/ball_resolve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "numeric/ball_identity.h"
#include "numeric/ball_integral.h"
#include "numeric/ball_program.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "numeric/evaluate.h"
#include "numeric/trial_value.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// What an integral may take before it must give up with "?".
constexpr int64_t MOST_RESOLVED_EVALUATIONS = 300'000;

class BallResolve : public test::SymbolsFixture {
protected:
    BallResolve() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    static double Value(std::string_view text) {
        const test::ObjPtr obj = test::ReadOwned(text);
        return CalcReal(obj.get());
    }
};

struct StepCase {
    const char* text;
    double value;
};

// Thousands of jumps: between two adjacent ones each step is resolved to its integer, so every
// piece costs a few evaluations and the whole stays within the integral's budget.
TEST_F(BallResolve, ThousandsOfJumpsGiveTheirValueWithinTheBudget) {
    const StepCase cases[] = {
        // 0 + 1 + ... + 1999.
        {"Integral(floor(x)*d*x):(0):(2000)", 1999000},
        // 0 + 1 + ... + 9989: 9989 jumps, the readers' most being 10,000 values crossed.
        {"Integral(floor(x)*d*x):(0):(9990)", 49895055},
        // Sum over the pieces of round(7x + 1/4) times their width (exact rationals).
        {"Integral(round(7*x+0.25)*d*x):(-3.5):(1306.36)", 5.973302164285714285714286e6},
        // 0.5 x - 3 floor(x / 6): 2078 periods of 9, and 1 over the last 2 units.
        {"Integral(mod(0.5*x,3)*d*x):(0):(12470)", 18703},
        // mpmath (30 digits): nsum of k (sqrt(k + 1) - sqrt(k)), k = 0 .. 899.
        {"Integral(floor(x^2)*d*x):(0):(30)", 8985.20649733610989914212324274},
        // A step at sqrt's branch point: the sum of 2 k^2 for k = 1 .. 31, and 32 x 7.75.
        {"Integral(round(sqrt(x))*d*x):(0):(1000)", 21080},
        // Pieces whose ends are not jumps: 0 x 0.5 + 1 + 2 x 0.5.
        {"Integral(floor(x)*d*x):(0.5):(2.5)", 2},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const double got = Value(c.text);
        EXPECT_LE(_integrandEvaluations, MOST_RESOLVED_EVALUATIONS);
        EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
    }
}

// Integrands 0 but not as written: once each abs, min, max and step is resolved on its pieces, the
// expression cancels exactly, and the integral is 0 although the integral of |f| is 0 too. A
// constant beside such a 0 is no 0.
TEST_F(BallResolve, IntegrandsZeroButNotAsWrittenGiveZero) {
    const StepCase cases[] = {
        {"Integral((abs(x)-x)*d*x):(0):(1)", 0},
        // sin x is 0 at the range's end 0: its slope there gives its sign.
        {"Integral((sin(x)-abs(sin(x)))*d*x):(0):(3)", 0},
        {"Integral((max(0,sin(x))-sin(x))*d*x):(0):(3)", 0},
        {"Integral((x+abs(x))*d*x):(-3):(0)", 0},
        {"Integral(((abs(x)-x)*exp(x))*d*x):(0):(2)", 0},
        {"Integral((round(x)-floor(x))*d*x):(3):(3.4)", 0},
        {"Integral((ceiling(x)-floor(x)-1)*d*x):(1.2):(1.8)", 0},
        {"Integral((x/abs(x)-1)*d*x):(0.5):(2)", 0},
        {"Integral((min(exp(x),exp(x)+0.5)-exp(x))*d*x):(-2.12):(2.12)", 0},
        {"Integral((abs(x^2+2)-(x^2+2))*d*x):(-2.78):(2.78)", 0},
        {"Integral((max(x^2,0)-x^2)*d*x):(-1.45):(1.45)", 0},
        // 1e-13 times the width 1.
        {"Integral((abs(x)-x+10^(-13))*d*x):(0):(1)", 1e-13},
        // The integral of 2 |x| over [-1, 0]: the branch differs from the term it meets.
        {"Integral((abs(x)-x)*d*x):(-1):(0)", 1},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const double got = Value(c.text);
        EXPECT_LE(_integrandEvaluations, MOST_RESOLVED_EVALUATIONS);
        if (c.value == 0) {
            EXPECT_EQ(got, 0);
        } else {
            EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
        }
    }
}

// Thirty steps floor(sin(x + k)/3 + 1/2) over [0, 25000], each 0 all through (its argument
// stays within [1/6, 5/6]): no jump is read, and the resolved sum is 0 in a few evaluations.
TEST_F(BallResolve, ThirtyStepsWithoutAJumpGiveZero) {
    std::string sum;
    for (int32_t k = 1; k <= 30; ++k) {
        sum += (k > 1 ? "+" : "") + std::string("floor(sin(x+") + std::to_string(k) + ")/3+1/2)";
    }
    _integrandEvaluations = 0;
    _trialEvaluations = 0;
    EXPECT_EQ(Value("Integral((" + sum + ")*d*x):(0):(25000)"), 0);
    EXPECT_LE(_integrandEvaluations + _trialEvaluations, 1'000);
    // Beside x, the same steps leave x's integral, 25000^2 / 2.
    EXPECT_NEAR(Value("Integral((" + sum + "+x)*d*x):(0):(25000)"), 3.125e8, 1e-5 * 3.125e8);
}

// Templates with a parameter a in place of "A" and b of "B": steps, mod, abs, min and max over
// arguments of every sign, real odd roots of negative bases, round's ties, mod of either sign.
const char* const STEP_TEMPLATES[] = {
    "floor(A*x)",
    "ceiling(A*x+B)",
    "round(A*x)",
    "round(x/2)",
    "round(x/2+B)*x",
    // Ties held over whole pieces: round's argument constant at a half between two jumps.
    "round(floor(A*x)/2)*x",
    "round(ceiling(x)+0.5)",
    "floor(floor(x)/2+B)",
    "mod(x,A)",
    "mod(A*x,B)",
    "mod(-x,B)",
    "mod(x^2,A)",
    "abs(x-A)",
    "x/abs(x)",
    "abs(x)-x",
    "min(x,A,sin(x))",
    "max(x^2,A)",
    "max(x^2-A,0)-x^2",
    "floor((x-A)^(1/3))",
    "round((x-A)^(3/5)*B)",
    "abs((x-A)^(1/3))",
    "floor(sqrt(x-A))",
    "ceiling(ln(abs(x-A)+1)*B)",
    "floor(sin(x+A)/3+1/2)",
    "max(0,2*exp(-(x-A)^2)-1)",
    "min(1,5*exp(-(x-A)^2/B^2))",
    "floor(x)*x^2-round(A*x)",
    "round(A*x)-floor(A*x)",
    "floor(1/(x-A))",
    // Arguments 0 at a piece's end (the pieces drawn include [0, w] and [-w, 0]): their sign
    // there comes from their slope.
    "abs(sin(x))-sin(x)",
    "max(0,sin(x))*exp(x)",
    "min(x*(x-A),0)",
    "abs(sinh(x)*cos(x))",
    "floor(arctan(x)*B)",
};

// The calculator's double may differ from the exact value by its own rounding.
constexpr double CALC_ROUNDING = 1e-9;

bool HoldsValue(double low, double high, double v) {
    const double slack = CALC_ROUNDING * std::max(1.0, std::fabs(v));
    return low - slack <= v && v <= high + slack;
}

// The point where the calculator's value changes between u and v (it differs there), to
// neighbouring doubles: a jump the readers would place.
double JumpBetween(MathObj expr, MathObj variable, double u, double v) {
    const std::optional<ComplexValue> at = TrialValue(expr, variable, u);
    for (int32_t i = 0; i < 2'000; ++i) {
        const double m = u + (v - u) / 2;
        if (m == u || m == v) {
            break;
        }
        const std::optional<ComplexValue> there = TrialValue(expr, variable, m);
        if (at && there && there->re == at->re && there->im == at->im) {
            u = m;
        } else {
            v = m;
        }
    }
    return v;
}

// Pieces drawn at random, and pieces that end on a jump of the calculator's value.
std::vector<std::pair<double, double>> DrawnPieces(MathObj expr, MathObj variable,
                                                   std::mt19937& random) {
    std::uniform_real_distribution<double> centre(-6, 6);
    std::uniform_int_distribution<int32_t> scale(-4, 1);
    std::vector<std::pair<double, double>> pieces;
    for (int32_t k = 0; k < 6; ++k) {
        const double c = centre(random);
        const double w = std::ldexp(1.0, 2 * scale(random));
        pieces.emplace_back(c - w, c + w);
        pieces.emplace_back(k % 2 == 0 ? 0.0 : -w, k % 2 == 0 ? w : 0.0);
        const std::optional<ComplexValue> at = TrialValue(expr, variable, c - w);
        const std::optional<ComplexValue> there = TrialValue(expr, variable, c + w);
        if (at && there && (at->re != there->re || at->im != there->im)) {
            const double jump = JumpBetween(expr, variable, c - w, c + w);
            pieces.emplace_back(jump, jump + w / 8);
            pieces.emplace_back(jump - w / 8, jump);
        }
    }
    return pieces;
}

// Each ball of the program resolved over a piece holds the calculator's value at points of the
// piece, near its ends too: a step resolved to an integer, a branch taken, is what the
// calculator gives there.
TEST_F(BallResolve, ResolvedBallsHoldTheCalculatorsValue) {
    std::mt19937 random(1131);
    std::uniform_real_distribution<double> parameter(-3, 3);
    std::uniform_real_distribution<double> share(0, 1);
    int64_t compared = 0;
    int64_t resolved = 0;
    for (const char* pattern : STEP_TEMPLATES) {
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
            MathObj expr = GetSubObj(obj.get(), 0);
            for (const auto& [lo, hi] : DrawnPieces(expr, variable, random)) {
                UnbindVar(variable);
                int64_t budget = 1'000;
                BallProgram r;
                ASSERT_TRUE(RunGuarded([&] { r = ResolveSteps(*program, lo, hi, budget); }));
                resolved += HasSteps(r) ? 0 : 1;
                std::vector<double> xs = {lo + (hi - lo) * 1e-9, hi - (hi - lo) * 1e-9};
                for (int32_t k = 0; k < 6; ++k) {
                    xs.push_back(lo + (hi - lo) * share(random));
                }
                for (const double x : xs) {
                    const std::optional<ComplexValue> calc = TrialValue(expr, variable, x);
                    UnbindVar(variable);
                    const std::optional<BallBox> box = BallAtPoint(r, x);
                    if (!calc || !std::isfinite(calc->re) || !std::isfinite(calc->im)) {
                        continue;
                    }
                    ASSERT_TRUE(box.has_value()) << "[" << lo << ", " << hi << "] x = " << x;
                    EXPECT_TRUE(HoldsValue(box->reLow, box->reHigh, calc->re) &&
                                HoldsValue(box->imLow, box->imHigh, calc->im))
                        << "[" << lo << ", " << hi << "] x = " << x << ": " << calc->re << " + i "
                        << calc->im << " outside " << box->reLow << " .. " << box->reHigh;
                    ++compared;
                }
            }
        }
    }
    // Most drawn pieces resolve whole: the comparisons are of resolved programs.
    EXPECT_GT(compared, 3'000);
    EXPECT_GT(resolved, 300);
}

// A proof of 0 over a drawn piece stands only where the calculator gives 0 at every point of
// it; integrands 0 on part of the range, or a hair from 0, are drawn too.
TEST_F(BallResolve, AProofOfZeroHoldsAtEveryPoint) {
    const char* const templates[] = {
        "abs(x)-x",           "abs(x-A)-(x-A)",       "max(x,A)-x",
        "min(x,A)-A",         "max(x^2-A,0)-(x^2-A)", "sin(x)-abs(sin(x))",
        "(abs(x)-x)*exp(x)",  "round(x)-floor(x)",    "ceiling(x)-floor(x)-1",
        "mod(x,A)-x",         "abs(x)-x+10^(-13)",    "abs((x-A)^(1/3))-(x-A)^(1/3)",
        "sin(x)-abs(sin(x))", "max(0,sin(x))-sin(x)", "max(0,sin(x-A))-sin(x-A)",
    };
    std::mt19937 random(1132);
    std::uniform_real_distribution<double> parameter(-3, 3);
    std::uniform_real_distribution<double> share(0, 1);
    int32_t proofs = 0;
    int32_t refused = 0;
    for (const char* pattern : templates) {
        for (int32_t draw = 0; draw < 6; ++draw) {
            const double a = std::round(parameter(random) * 1000) / 1000;
            const std::string text = "(" + test::WithParameters(pattern, a, a) + ")*d*x";
            SCOPED_TRACE(text);
            const test::ObjPtr obj = test::ReadOwned(text);
            MathObj variable = FindIntegrationVar(obj.get());
            const CalcSession session(obj.get(), true);
            const std::optional<BallProgram> program = CompileBallProgram(obj.get(), variable);
            ASSERT_TRUE(program.has_value());
            MathObj expr = GetSubObj(obj.get(), 0);
            for (const auto& [lo, hi] : DrawnPieces(expr, variable, random)) {
                UnbindVar(variable);
                int64_t budget = 20'000;
                bool zero = false;
                ASSERT_TRUE(RunGuarded([&] { zero = ResolvedToZero(*program, lo, hi, budget); }));
                (zero ? proofs : refused) += 1;
                if (!zero) {
                    continue;
                }
                for (int32_t k = 0; k < 16; ++k) {
                    const double x = lo + (hi - lo) * share(random);
                    const std::optional<ComplexValue> calc = TrialValue(expr, variable, x);
                    UnbindVar(variable);
                    ASSERT_TRUE(calc.has_value());
                    EXPECT_LE(std::hypot(calc->re, calc->im), 1e-15)
                        << "[" << lo << ", " << hi << "] x = " << x;
                }
            }
        }
    }
    EXPECT_GT(proofs, 100);
    EXPECT_GT(refused, 100);
}

} // namespace
} // namespace qv
