#include <cmath>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "numeric/ball_integral.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// What an integral may take before it must give up with "?".
constexpr int64_t MOST_EVALUATIONS = 300'000;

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
        // 0 + 1 + ... + 9999.
        {"Integral(floor(x)*d*x):(0):(10000)", 49995000},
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
        EXPECT_LE(_integrandEvaluations, MOST_EVALUATIONS);
        EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
    }
}

// Integrands 0 but not as written: once each abs, min, max and step is resolved on its pieces, the
// expression cancels exactly, and the integral is 0 although the integral of |f| is 0 too. A
// constant beside such a 0 is no 0.
TEST_F(BallResolve, IntegrandsZeroButNotAsWrittenGiveZero) {
    const StepCase cases[] = {
        {"Integral((abs(x)-x)*d*x):(0):(1)", 0},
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
        EXPECT_LE(_integrandEvaluations, MOST_EVALUATIONS);
        if (c.value == 0) {
            EXPECT_EQ(got, 0);
        } else {
            EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
        }
    }
}

} // namespace
} // namespace qv
