#include "numeric/ball_cut_out.h"

#include <numbers>
#include <optional>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/ball_program.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class BallCutOut : public test::SymbolsFixture {
protected:
    BallCutOut() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    static std::optional<double> Bound(const char* integrand, double c, double a, double b) {
        const test::ObjPtr obj = test::ReadOwned(integrand);
        MathObj variable = FindIntegrationVar(obj.get());
        EXPECT_NE(variable, nullptr);
        const CalcSession session(obj.get(), true);
        const std::optional<BallProgram> program = CompileBallProgram(obj.get(), variable);
        EXPECT_TRUE(program.has_value());
        return program ? CutOutAbsBound(*program, c, a, b) : std::nullopt;
    }
};

struct CutCase {
    const char* integrand;
    double c;
    double a;
    double b;
    double absIntegral; // of |f| over [a, b]: mpmath at 30 digits, or a closed form
};

// Around removable and integrable singular points the bound holds the integral of |f| over the
// interval, and is near enough to it (within 10 times) to let an interval hold a thousandth of a
// tolerance: quotients whose ball as written has no bound, roots and logarithms of a vanishing
// argument, at the point inside the interval or at its end.
TEST_F(BallCutOut, TheBoundHoldsTheIntegralOfTheModulus) {
    const CutCase cases[] = {
        {"sin(x)/x*d*x", 0, -1e-3, 1e-3, 0.00199999988888889226385552201743},
        {"x/sin(x)*d*x", 0, -1e-3, 1e-3, 0.00200000011111111893052284504115},
        {"(1-cos(x))/x^2*d*x", 0, -1e-3, 2e-3, 0.00149999987500000896596415092785},
        {"(x^2-1)/(x-1)*d*x", 1, 1 - 1e-3, 1 + 1e-3, 4e-3},
        // 2 sqrt(1e-6) + 2 sqrt(4e-6)
        {"1/sqrt(abs(x))*d*x", 0, -1e-6, 4e-6, 6e-3},
        // 2 r (1 - ln r)
        {"ln(abs(x))*d*x", 0, -1e-3, 1e-3, 0.0158155105579642743917010346982},
        {"cos(300*x)*ln(abs(x+0.22))*d*x", -0.22, -0.22 - 1e-6, -0.22 + 1e-6,
         2.96205744519074957469107612223e-5},
        {"sqrt(x)/sin(x)*d*x", 0, 0, 1e-4, 0.0200000000066666671241735061308},
        // pi/2 - arcsin(1 - 1e-6)
        {"1/sqrt(1-x^2)*d*x", 1, 1 - 1e-6, 1, 0.00141421368022425173107387078363},
        // A zero that is no double: proven inside by the signs at the ends and the slope.
        {"ln(abs(sin(5*x)))*d*x", 0.6283185307179586, 0.6283185307179586 - 1e-6,
         0.6283185307179586 + 1e-6, 2.64121452910631252367915586876e-5},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.integrand);
        const std::optional<double> bound = Bound(c.integrand, c.c, c.a, c.b);
        ASSERT_TRUE(bound.has_value());
        EXPECT_GE(*bound, c.absIntegral);
        EXPECT_LE(*bound, 10 * c.absIntegral);
    }
}

// Where no bound is proven there is none: poles (1/x, the order-1 pole of sin(x)/x^2, one
// inside tan, |x|^-1), and a removable point read off the exact zero, where Taylor's
// coefficients do not vanish exactly.
TEST_F(BallCutOut, NoBoundWhereNoneIsProven) {
    const double halfPi = std::numbers::pi / 2;
    const CutCase cases[] = {
        {"1/x*d*x", 0, -1e-3, 1e-3, 0},
        {"sin(x)/x^2*d*x", 0, -1e-3, 1e-3, 0},
        {"1/abs(x)*d*x", 0, 0, 1e-3, 0},
        {"ln(abs(x))/x*d*x", 0, 0, 1e-3, 0},
        {"tan(x)*d*x", halfPi, halfPi - 1e-6, halfPi + 1e-6, 0},
        {"sin(x)/x*d*x", 1e-20, -1e-3, 1e-3, 0},
        // A double pole at a zero that is no double.
        {"1/(sin(5*x)*sin(5*x))*d*x", 0.6283185307179586, 0.6283185307179586 - 1e-6,
         0.6283185307179586 + 1e-6, 0},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.integrand);
        EXPECT_FALSE(Bound(c.integrand, c.c, c.a, c.b).has_value());
    }
}

} // namespace
} // namespace qv
