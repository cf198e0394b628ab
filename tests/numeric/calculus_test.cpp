#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numeric_values.h"
#include "math/store.h"
#include "numeric/ball_integral.h"
#include "numeric/bessel.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "numeric/calc_stack.h"
#include "numeric/non_finite.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/test_paths.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;

constexpr double PI = std::numbers::pi;

// Scalars x, y and t, and every built-in symbol under its default name.
class Calculus : public test::SymbolsFixture {
protected:
    Calculus() {
        for (const char* name : {"x", "y", "t"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("f", CLASS_FUNCTION, root());
        RebuildKnowledge(root());
    }

    // The real value of text, NaN for a complex or undefined one; throws QvError.
    static double Value(std::string_view text) {
        const ObjPtr obj = ReadOwned(text);
        return CalcReal(obj.get());
    }
    // The error code text raises, or 0.
    static int32_t ErrorOf(std::string_view text) {
        try {
            (void)Value(text);
        } catch (const QvError& e) {
            ResetCalcStack();
            return e.code;
        }
        return 0;
    }
};

void ExpectRelative(double actual, double expected, double tolerance) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "expected " << expected;
}

// --- Bessel and Airy functions ------------------------------------------------------------

// The 50-digit reference values, for the functions the table holds.
TEST(BesselAiry, AgreeWithTheReferenceTable) {
    std::ifstream file(qv::test::SharedDataFolder() + "/function-values.tsv");
    ASSERT_TRUE(file.good());
    std::string line;
    std::getline(file, line);
    int32_t checked = 0;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name;
        double x = 0;
        double expected = 0;
        fields >> name >> x >> expected;
        double actual = 0;
        double tolerance = 0;
        if (name == "J0" || name == "J1") {
            actual = BesselJ(name == "J1" ? 1 : 0, x);
            tolerance = 1e-8;
        } else if (name == "Y0") {
            actual = BesselY(0, x);
            tolerance = 1e-8;
        } else if (name == "I0") {
            actual = BesselI(0, x);
            tolerance = 2e-7 * std::fabs(expected);
        } else if (name == "K0") {
            actual = BesselK(0, x);
            tolerance = 2e-7 * std::fabs(expected);
        } else if (name == "Ai" || name == "Bi") {
            actual = name == "Ai" ? AiryAi(x) : AiryBi(x);
            tolerance = (x == 0 ? 1e-15 : 1e-13) * std::fabs(expected);
        } else {
            continue;
        }
        EXPECT_NEAR(actual, expected, tolerance) << name << "(" << x << ")";
        ++checked;
    }
    EXPECT_EQ(checked, 19);
}

struct OrderCase {
    double order = 0;
    double x = 0;
};

// Orders 0, 1 and 2.5 against the standard library; -1.5 against the closed forms of
// half-integer orders, which the library refuses.
TEST(BesselAiry, OrdersAgreeWithIndependentValues) {
    for (const double x : {0.3, 1.7, 4.2, 11.0}) {
        SCOPED_TRACE(x);
        for (const double nu : {0.0, 1.0, 2.5}) {
            ExpectRelative(BesselJ(nu, x), std::cyl_bessel_j(nu, x), 1e-12);
            ExpectRelative(BesselY(nu, x), std::cyl_neumann(nu, x), 1e-12);
            ExpectRelative(BesselI(nu, x), std::cyl_bessel_i(nu, x), 1e-12);
            ExpectRelative(BesselK(nu, x), std::cyl_bessel_k(nu, x), 1e-12);
        }
        const double s = std::sqrt(2 / (PI * x));
        const double j32 = s * (std::sin(x) / x - std::cos(x));
        EXPECT_NEAR(BesselJ(-1.5, x), s * (-std::cos(x) / x - std::sin(x)), 1e-12);
        EXPECT_NEAR(BesselY(-1.5, x), -j32, 1e-12);
        ExpectRelative(BesselI(-1.5, x), s * (std::sinh(x) - std::cosh(x) / x), 1e-12);
        ExpectRelative(BesselK(-1.5, x), std::sqrt(PI / (2 * x)) * std::exp(-x) * (1 + 1 / x),
                       1e-12);
    }
}

// Airy functions through the standard library's Bessel functions of order 1/3, with
// zeta = (2/3)|x|^(3/2); negative orders through I(-v) = I(v) + (2/pi) sin(v pi) K(v).
TEST(BesselAiry, AiryAgreesWithBesselFormsOfOrderOneThird) {
    constexpr double THIRD = 1.0 / 3;
    const double sqrt3 = std::sqrt(3.0);
    for (const double x : {0.3, 1.7, 4.2, 7.5}) {
        SCOPED_TRACE(x);
        const double zeta = 2.0 / 3 * std::pow(x, 1.5);
        const double k = std::cyl_bessel_k(THIRD, zeta);
        const double i = std::cyl_bessel_i(THIRD, zeta);
        ExpectRelative(AiryAi(x), std::sqrt(x / 3) * k / PI, 1e-12);
        ExpectRelative(AiryBi(x), std::sqrt(x / 3) * (2 * i + sqrt3 / PI * k), 1e-12);
    }
    for (const double t : {0.5, 1.6, 2.9, 6.3}) {
        SCOPED_TRACE(-t);
        const double zeta = 2.0 / 3 * std::pow(t, 1.5);
        const double j = std::cyl_bessel_j(THIRD, zeta);
        const double y = std::cyl_neumann(THIRD, zeta);
        const double ai = std::sqrt(t) / 2 * (j - y / sqrt3);
        const double bi = -std::sqrt(t) / 2 * (j / sqrt3 + y);
        EXPECT_NEAR(AiryAi(-t), ai, 1e-12 * std::max(1.0, std::fabs(ai)));
        EXPECT_NEAR(AiryBi(-t), bi, 1e-12 * std::max(1.0, std::fabs(bi)));
    }
}

TEST(BesselAiry, PublishedValuesAndEdges) {
    EXPECT_NEAR(BesselJ(2, 1), 0.11490348493190048, 1e-8);
    EXPECT_NEAR(BesselJ(2, 10), 0.25463031368512062, 1e-8);
    ExpectRelative(BesselJ(5, 1), 2.4975773021123443e-4, 1e-9);
    EXPECT_NEAR(BesselY(3, 2), -1.1277837768404278, 1e-8);
    ExpectRelative(BesselI(3, 2), 0.21273995923985266, 2e-7);
    ExpectRelative(BesselK(3, 2), 0.64738539094863415, 2e-7);
    ExpectRelative(BesselJ(0.5, PI / 2), 2 / PI, 1e-9);
    ExpectRelative(BesselJ(1.0 / 3, 2.5), 0.19832093341860812, 1e-9);
    ExpectRelative(BesselY(2.5, 3), -0.3690407300737979, 1e-9);
    ExpectRelative(BesselI(0.7, 1.2), 0.94390600059186012, 1e-9);
    ExpectRelative(BesselK(1.3, 0.5), 2.4102268763311264, 1e-9);
    ExpectRelative(BesselJ(-0.5, 1), 0.43109886801837608, 1e-9);
    ExpectRelative(AiryAi(-2), 0.22740742820168558, 1e-8);
    ExpectRelative(AiryBi(-2), -0.41230258795639849, 1e-8);
    ExpectRelative(AiryAi(5), 1.0834442813607442e-4, 1e-8);
    EXPECT_NEAR(BesselJ(0, 2.404825557695773), 0, 1e-8);
    EXPECT_EQ(BesselJ(0, 0), 1);
    EXPECT_EQ(BesselJ(2, 0), 0);
    EXPECT_EQ(BesselJ(-1, 1.3), -BesselJ(1, 1.3));
    EXPECT_EQ(BesselJ(1, -1.3), -BesselJ(1, 1.3));
    EXPECT_EQ(BesselY(-3, 1.3), -BesselY(3, 1.3));
    EXPECT_EQ(BesselI(-2, 1.3), BesselI(2, 1.3));
    EXPECT_EQ(BesselK(-2, 1.3), BesselK(2, 1.3));
    EXPECT_EQ(BesselY(0, 0), -INF);
    EXPECT_TRUE(std::isnan(BesselY(0, -1)));
    EXPECT_EQ(BesselK(0, 0), INF);
    // Fractional orders at 0.
    EXPECT_EQ(BesselJ(2.5, 0), 0);
    EXPECT_EQ(BesselY(2.5, 0), -INF);
    EXPECT_TRUE(std::isnan(BesselJ(-2.5, 0)));
}

TEST_F(Calculus, BesselFunctionsAreAppliedWithTheirOrder) {
    EXPECT_NEAR(Value("J_2(1.5)"), std::cyl_bessel_j(2.0, 1.5), 1e-14);
    EXPECT_NEAR(Value("K(1)"), 0.42102443824070834, 1e-14);
    EXPECT_NEAR(Value("Ai(1)"), 0.13529241631288142, 1e-14);
    EXPECT_TRUE(std::isnan(Value("J_2(1+i)")));
}

// --- Numeric integration ------------------------------------------------------------------

struct IntegralCase {
    const char* text = "";
    double expected = 0;
    double tolerance = 0; // relative
};

TEST_F(Calculus, IntegralsAgreeWithTheirValues) {
    const IntegralCase cases[] = {
        {"Integral(x*d*x):(0):(1)", 0.5, 0},
        {"Integral(x*d*x):(1):(0)", -0.5, 0},
        {"Integral(sin(x)*d*x):(0):(\xB9)", 2, 1e-8},
        {"Integral(x^(-2)*d*x):(1):(\xB0)", 1, 1e-8},
        {"Integral(exp(-x)*d*x):(0):(\xB0)", 1, 1e-8},
        {"Integral(1/(1+x^2)*d*x):(-\xB0):(\xB0)", PI, 1e-8},
        {"Integral(exp(-x^2)*d*x):(-\xB0):(\xB0)", std::sqrt(PI), 1e-8},
        {"Integral(x^(-1/2)*d*x):(0):(1)", 2, 1e-7},
        {"Integral(ln(x)*d*x):(0):(1)", -1, 1e-7},
        // Zero at all of the first nine points: exactly 0 at once.
        {"Integral((x^3-0.6*x)*d*x):(-1):(1)", 0, 0},
        // Zero at the first three points: the scale comes from the first refinement.
        {"Integral((x-0.1127016653792583)*(x-1/2)*(x-0.8872983346207417)*exp(x)*d*x):(0):(1)",
         9.9508970389e-5, 1e-5},
    };
    for (const IntegralCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(Value(c.text), c.expected, c.tolerance * std::fabs(c.expected));
    }
}

// Each count pins the work: the ball evaluations of a certified integral (x, the odd cubic,
// sin), all its integrand evaluations, and where a singular end leaves the integral to the methods
// over samples (ln x, x^-1/2) the panels' and the independent check's together (tanh-sinh as the
// second rule, asked before the panels).
TEST_F(Calculus, IntegrationCountsItsWork) {
    const struct {
        const char* text;
        double value;
        int64_t evaluations;
        int64_t balls;
    } cases[] = {
        {"Integral(x*d*x):(0):(1)", 0.5, 10, 10},
        // 0: the integral of |f| too, whose corners at the zeros the rules close in on.
        {"Integral((x^3-0.6*x)*d*x):(-1):(1)", 0, 3973, 3973},
        {"Integral(sin(x)*d*x):(0):(\xB9)", 2, 21, 21},
        {"Integral(ln(x)*d*x):(0):(1)", -1, 1023, 0},
        {"Integral(x^(-1/2)*d*x):(0):(1)", 2, 1910, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        _ballEvaluations = 0;
        EXPECT_NEAR(Value(c.text), c.value, 1e-7 * std::fabs(c.value));
        EXPECT_EQ(_integrandEvaluations, c.evaluations);
        EXPECT_EQ(_ballEvaluations, c.balls);
    }
    _integrandEvaluations = 0;
    (void)Value("Integral(exp(-x^2)*d*x):(-\xB0):(\xB0)");
    EXPECT_LE(_integrandEvaluations, 7803);
}

// An integrand whose size at the first points says nothing of its integral (e^-x is below
// 1e-49 at the three Gauss points of [0, 1000]; 100 e^(-100 x) lives near 0 of [0, 3]) is
// integrated to the tolerance of its own integral, and soon: the panels where it is large
// are refined first, the rest are left coarse.
TEST_F(Calculus, IntegrationFollowsTheIntegrandWhereItIsLarge) {
    const struct {
        const char* text;
        double value;
        int64_t most; // evaluations
    } cases[] = {
        {"Integral(exp(-x)*d*x):(0):(1000)", 1, 5000},
        {"Integral(100*exp(-100*x)*d*x):(0):(\xB0)", 1, 5000},
        {"Integral(sech(x)*d*x):(-\xB0):(\xB0)", PI, 5000},
        {"Integral(1/(10+cos(x))*d*x):(0):(20*\xB9)", 20 * PI / std::sqrt(99.0), 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        EXPECT_NEAR(Value(c.text), c.value, 1e-7 * c.value);
        EXPECT_LE(_integrandEvaluations, c.most);
    }
}

// An oscillating integrand whose tail decays (cos(2x)/(1 + x^2), mapped by t = 1/x, is
// cos(2/t)/(1 + t^2) near t = 0, which no panel resolves) settles where what the panels miss
// is too small to matter, within a bounded number of evaluations; an integral with no value
// (a pole inside or at an end, a tail that grows) is undefined, never a number or infinity,
// and is found so soon.
TEST_F(Calculus, IntegralsSettleOrHaveNoValue) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* text;
        double value;     // NaN: no value
        double tolerance; // relative
        int64_t most;     // evaluations
    } cases[] = {
        {"Integral(cos(2*x)/(1+x^2)*d*x):(-\xB0):(\xB0)", PI / std::exp(2.0), 1e-5, 500'000},
        {"Integral(cos(3*x)/(1+x^2)*d*x):(0):(\xB0)", PI / 2 / std::exp(3.0), 1e-5, 500'000},
        {"Integral(cos(x)/(4+x^2)*d*x):(-\xB0):(\xB0)", PI / 2 / std::exp(2.0), 1e-5, 500'000},
        // Integrable, though a point of the panels may land on the singular point.
        {"Integral(abs(x-3/10)^(-1/2)*d*x):(-1):(1)", 2 * (std::sqrt(1.3) + std::sqrt(0.7)), 1e-7,
         10'000},
        {"Integral(1/(x-1/2)*d*x):(0):(1)", none, 0, 10'000},
        {"Integral(1/(1-x)*d*x):(0):(1)", none, 0, 10'000},
        {"Integral(1/(x-1)^2*d*x):(1):(3)", none, 0, 10'000},
        {"Integral(exp(x)/(x-1)^3*d*x):(-1):(2)", none, 0, 10'000},
        {"Integral(tan(x)*d*x):(0):(2)", none, 0, 10'000},
        {"Integral(exp(x)*d*x):(0):(\xB0)", none, 0, 10'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const double got = Value(c.text);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_NEAR(got, c.value, c.tolerance * c.value);
        }
        EXPECT_LE(_integrandEvaluations, c.most);
    }
}

// The integral of x^n e^(zx) over [a, b], from its antiderivative
// e^(zx) sum_j (-1)^j n!/(n-j)! x^(n-j) / z^(j+1), in extended precision.
using WideComplex = std::complex<long double>;
WideComplex PowerTimesExp(int32_t n, WideComplex z, long double a, long double b) {
    const auto antiderivative = [&](long double x) {
        WideComplex sum = 0;
        long double falling = 1; // n! / (n - j)!
        WideComplex zPower = z;  // z^(j + 1)
        for (int32_t j = 0; j <= n; ++j) {
            const long double sign = j % 2 == 0 ? 1 : -1;
            sum += sign * falling * std::pow(x, static_cast<long double>(n - j)) / zPower;
            falling *= static_cast<long double>(n - j);
            zPower *= z;
        }
        return std::exp(z * x) * sum;
    };
    return antiderivative(b) - antiderivative(a);
}

// x^n e^(rate x) cos(kx) (or sin(kx)) over [a, b].
double PowerExpTrig(int32_t n, long double rate, bool cosine, long double k, long double a,
                    long double b) {
    const WideComplex up = PowerTimesExp(n, {rate, k}, a, b);
    const WideComplex down = PowerTimesExp(n, {rate, -k}, a, b);
    const WideComplex sum = cosine ? (up + down) / 2.0L : (up - down) / WideComplex(0, 2);
    return static_cast<double>(sum.real());
}

// Every decimal Calculate gives is right to 1e-5 of the value, or it gives none: integrands
// that oscillate thousands of times over their range, whose panels each within the tolerance
// of the integral's size add up to far more than a value that cancels, and oscillating tails
// whose value is far below their size. Each value is the closed form, worked out here. The
// budget is a caller's smaller one, as the definite integrals' check sets it: a budget only
// turns a value into none, and the integrals that cannot settle are given up sooner.
TEST_F(Calculus, AnIntegralHasAValueOnlyWhereItsErrorAllowsIt) {
    const ScopedValue<int64_t> budget(_integrandEvaluationBudget, 300'000);
    const double none = std::numeric_limits<double>::quiet_NaN();
    const long double pi = std::numbers::pi_v<long double>;
    const struct {
        const char* text;
        double value;
        bool given; // the value must come, not only no wrong one
    } cases[] = {
        {"Integral(cos(2*x)/(1+x^2)*d*x):(-\xB0):(\xB0)", PI / std::exp(2.0), true},
        {"Integral(x*sin(50*x)*d*x):(0):(\xB9)", -PI / 50, true},
        {"Integral(exp(-x)*cos(10*x)*d*x):(0):(\xB0)", 1.0 / 101, true},
        {"Integral(cos(46351*x)*d*x):(0):(1)", std::sin(46351.0) / 46351, false},
        {"Integral(x*cos(30011*x)*d*x):(0):(1)", PowerExpTrig(1, 0, true, 30011, 0, 1), false},
        {"Integral(2^x*cos(10007*x)*d*x):(0):(\xB9)",
         PowerExpTrig(0, std::log(2.0L), true, 10007, 0, pi), false},
        {"Integral(cos(46351*x)*x^2*d*x):(0):(1)", PowerExpTrig(2, 0, true, 46351, 0, 1), false},
        {"Integral(sin(65537*x)*cosh(x)*d*x):(0):(1)",
         (PowerExpTrig(0, 1, false, 65537, 0, 1) + PowerExpTrig(0, -1, false, 65537, 0, 1)) / 2,
         false},
        {"Integral(exp(x)*cos(40009*x)*d*x):(0):(1)", PowerExpTrig(0, 1, true, 40009, 0, 1), false},
        {"Integral(x^3*sin(46351*x)*d*x):(0):(1)", PowerExpTrig(3, 0, false, 46351, 0, 1), false},
        {"Integral(x^2*sin(100*x)*d*x):(0):(2)", PowerExpTrig(2, 0, false, 100, 0, 2), false},
        {"Integral(cosh(x)*cos(3*x)*d*x):(-1):(2)",
         (PowerExpTrig(0, 1, true, 3, -1, 2) + PowerExpTrig(0, -1, true, 3, -1, 2)) / 2, true},
        {"Integral(cos(10*x)/(x^2+4)*d*x):(0):(\xB0)", PI / 4 / std::exp(20.0), false},
        {"Integral(cos(8*x)/(x^2+9)*d*x):(-\xB0):(\xB0)", PI / 3 / std::exp(24.0), false},
        {"Integral(cos(5*x)/(x^2+9)*d*x):(-\xB0):(\xB0)", PI / 3 / std::exp(15.0), false},
        {"Integral(cos(5*x)*exp(-x^2/9)*d*x):(-\xB0):(\xB0)",
         3 * std::sqrt(PI) * std::exp(-225.0 / 4), false},
        {"Integral(cos(3*x)/(1+x^2)*d*x):(0):(\xB0)", PI / 2 / std::exp(3.0), true},
        {"Integral(cos(x)/(4+x^2)*d*x):(-\xB0):(\xB0)", PI / 2 / std::exp(2.0), true},
        {"Integral(cos(2*x)*exp(-x^2)*d*x):(-\xB0):(\xB0)", std::sqrt(PI) / std::exp(1.0), true},
        {"Integral(x*exp(-x)*sin(3*x)*d*x):(0):(\xB0)", 6.0 / 100, true},
        {"Integral(exp(-x)*sin(1000*x)*d*x):(0):(\xB0)", 1000 / 1'000'001.0, false},
        {"Integral(cos(20*x)/(x^2+1)^2*d*x):(-\xB0):(\xB0)", PI * 21 / 2 / std::exp(20.0), false},
        {"Integral(x*sin(5*x)/(x^2+1)*d*x):(0):(\xB0)", PI / 2 / std::exp(5.0), false},
        {"Integral(1/(x-1/2)*d*x):(0):(1)", none, false},
        {"Integral(cos(3*x)*d*x):(0):(\xB0)", none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double got = Value(c.text);
        if (std::isnan(got)) {
            EXPECT_FALSE(c.given) << "no value";
        } else if (got == 0) {
            // 0 stands for a value lost in the rounding of the integral of |f| (at least 0.1
            // for each of these): cos(5x) e^(-x^2/9) over the line is 2e-24.
            EXPECT_LE(std::fabs(c.value), 1e-13);
        } else {
            EXPECT_NEAR(got, c.value, 1e-5 * std::fabs(c.value));
        }
    }
}

// Integrands that oscillate tens of thousands of times over their range and whose value is
// not lost in their size have it within the evaluation budget: once the panels follow the
// oscillation, each panel's two rules differ by their leading error terms, and the value
// extrapolated from both errs by far less than the difference. Each value is the closed
// form, worked out here.
TEST_F(Calculus, AFastOscillatingIntegralThatCancelsLessThanItsSizeHasItsValue) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"Integral(x^3*2^x*sin(46351*x)*d*x):(0):(1)",
         PowerExpTrig(3, std::log(2.0L), false, 46351, 0, 1)},
        {"Integral(sinh(x)*sin(40009*x)*d*x):(0):(1)",
         (PowerExpTrig(0, 1, false, 40009, 0, 1) - PowerExpTrig(0, -1, false, 40009, 0, 1)) / 2},
        {"Integral(x^3*sinh(x)*cos(30011*x)*d*x):(0):(2)",
         (PowerExpTrig(3, 1, true, 30011, 0, 2) - PowerExpTrig(3, -1, true, 30011, 0, 2)) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        EXPECT_NEAR(Value(c.text), c.value, 1e-5 * std::fabs(c.value));
        EXPECT_LE(_integrandEvaluations, MAX_INTEGRAND_EVALUATIONS);
    }
}

// An oscillating integrand with a singular point: the panels beside it follow the oscillation
// and differ far less than their parent, yet their rules' errors come from the singular
// point's nearness, not from the oscillation, and a value extrapolated there would be wrong
// in the fourth digit. The references are 30-digit integrals computed apart.
TEST_F(Calculus, AnOscillatingIntegralBesideASingularPointKeepsItsDigits) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"Integral(cos(x)*abs(x-3/10)^(-1/2)*d*x):(-1):(1)", 3.50725467651142148380192000012},
        {"Integral(cos(50*x)*abs(x-3/10)^(-1/2)*d*x):(-1):(1)", -0.280630666467993293804692970301},
        {"Integral(cos(20*x)*abs(x-1/3)^(1/3)*d*x):(0):(1)", 0.0268107044751976712300797714785},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(Value(c.text), c.value, 1e-5 * std::fabs(c.value));
    }
}

// An integrand that never settles ends with no value, and soon: the panels stop at their
// first budget, the library's rules do not agree, and no more is spent on it.
TEST_F(Calculus, IntegrationStopsAtItsBudget) {
    _integrandEvaluations = 0;
    EXPECT_TRUE(std::isnan(Value("Integral(random(0,1)*d*x):(0):(1)")));
    EXPECT_LE(_integrandEvaluations, 300'000);
    EXPECT_GT(_integrandEvaluations, 150'000);
}

// An evaluation that fails part way leaves nothing on the stack: a caller that catches the
// error and goes on (a graph sampling point by point) ends its own evaluation balanced.
TEST_F(Calculus, AFailedEvaluationLeavesTheStackAsItWas) {
    const ObjPtr point = ReadOwned("(1,f(2),3)");
    BeginCalc(true);
    EXPECT_THROW((void)CalcVector2(point.get()), QvError);
    EXPECT_TRUE(CalcStackEmpty());
    EndCalc();
}

TEST_F(Calculus, IntegralEdges) {
    EXPECT_EQ(Value("Integral(x*d*x):(\xB0):(\xB0)"), 0);
    EXPECT_TRUE(std::isnan(Value("Integral(1/x*d*x):(-1):(1)")));
    EXPECT_EQ(ErrorOf("Integral(x*d*x)"), TooAbstractError);
    EXPECT_EQ(ErrorOf("Integral(x):(0):(1)"), NoDifferentialError);
}

// --- Limits -------------------------------------------------------------------------------

TEST_F(Calculus, Limits) {
    EXPECT_EQ(Value("Limit(x):(0):(sin(x)/x)"), 1);
    EXPECT_EQ(Value("Limit(x):(\xB0):(1/x)"), 0);
    EXPECT_EQ(Value("Limit(x):(\xB0):(x)"), INF);
    EXPECT_EQ(Value("Limit(x):(0):(1/x^2)"), INF);
    EXPECT_TRUE(std::isnan(Value("Limit(x):(0):(1/x)")));
    EXPECT_EQ(Value("LimitP(x):(0):(1/x)"), INF);
    // A target written as a real number is not approached; the same as a fraction is.
    EXPECT_TRUE(std::isnan(Value("Limit(x):(0.5):(x)")));
    EXPECT_EQ(Value("Limit(x):(1/2):(2*x)"), 1);
    EXPECT_EQ(Value("Limit(x):(0):(x+1E-14)"), 0);
}

// --- Derivatives and differentials --------------------------------------------------------

TEST_F(Calculus, DerivativeOperatorGivesTheCentralDifference) {
    // h = 0.0001 without bounds: (f(2 + h/2) - f(2 - h/2)) / h = 12 + h^2/4.
    EXPECT_NEAR(Value("EvaluateAt(DOverDx(x)*x^3):(x=2)"), 12 + 0.25e-8, 1e-9);
    // The operator's variable must be a variable.
    EXPECT_EQ(ErrorOf("DOverDx(2)*x"), BadPartialDerivError);
}

TEST_F(Calculus, DifferentialFromBounds) {
    AddWorking("x>0");
    AddWorking("x<10");
    RebuildKnowledge(root());
    // h = (10 - 0) / 10000 = 0.001: the difference quotient of x^3 at 1 is 3 + h^2/4.
    EXPECT_NEAR(Value("EvaluateAt(DOverDx(x)*x^3):(x=1)"), 3 + 0.25e-6, 1e-10);
    // Outside a derivative or an integral, d x has no value without a statement.
    EXPECT_EQ(ErrorOf("3*d*x"), VarUndefinedError);
}

TEST_F(Calculus, DifferentialStatementGivesTheValue) {
    AddWorking("d*x=1/2");
    RebuildKnowledge(root());
    EXPECT_EQ(Value("3*d*x"), 1.5);
}

TEST_F(Calculus, NewtonsMethodFindsARoot) {
    EXPECT_NEAR(Value("SolveNewton(x^2-2,1,6)"), 1.4142135623730951, 1e-12);
    EXPECT_NEAR(Value("SolveNewton(cos(t)-t,1,8)"), 0.7390851332151607, 1e-12);
    EXPECT_EQ(ErrorOf("SolveNewton(2,1,3)"), CantEvalFunctionError);
    // Called inside a larger expression, whose entries on the stack must stay.
    EXPECT_NEAR(Value("1+2*SolveNewton(x^2-2,1,6)"), 1 + 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(Value("SolveNewton(abs(x-3)-1,5,8)"), 4, 1e-12);
}

// The unknown's own definition in force must not stand in for it: the iteration runs on its
// trial values, and the definition keeps its value afterwards.
TEST_F(Calculus, NewtonsMethodIgnoresADefinitionOfItsUnknown) {
    AddWorking("x=2");
    AddWorking("y=3");
    RebuildKnowledge(root());
    const double root3 = std::cbrt(3.0);
    struct Case {
        const char* text;
        double root;
    };
    const Case cases[] = {
        {"SolveNewton(x^3-2,1,20)", std::cbrt(2.0)},
        // Another name's definition is still used.
        {"SolveNewton(x^3-y,1,20)", root3},
        {"SolveNewton(x^3-y,y,20)", root3},
        // The first variable is the unknown; x, after it, stands for its value.
        {"SolveNewton(t^2-x,1,20)", std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Value(c.text), c.root, 1e-12) << c.text;
    }
    EXPECT_EQ(Value("x"), 2);
    EXPECT_NEAR(Value("x+SolveNewton(x^3-2,1,20)"), 2 + std::cbrt(2.0), 1e-12);
}

// --- User functions -------------------------------------------------------------------------

TEST_F(Calculus, UserFunctionsApplyTheirBody) {
    AddWorking("f(?a)=?a^2+1");
    RebuildKnowledge(root());
    EXPECT_EQ(Value("f(3)"), 10);
    EXPECT_EQ(Value("f(f(1))+f(0)"), 6);
}

// A definition may name its parameters with any pattern letter; each argument goes to the
// parameter in its place, whatever its letter.
TEST_F(Calculus, UserFunctionParametersMayBeAnyLetter) {
    DeclareVar("g", CLASS_FUNCTION, root());
    DeclareVar("k", CLASS_FUNCTION, root());
    AddWorking("x=2");
    AddWorking("g(?x)=?x+sin(?x)");
    AddWorking("k(?z,?b)=?z-2*?b");
    AddWorking("y=g(x)");
    RebuildKnowledge(root());
    EXPECT_NEAR(Value("y"), 2 + std::sin(2.0), 1e-12);
    EXPECT_EQ(Value("k(5,1)"), 3);
    EXPECT_EQ(Value("k(1,5)"), -9);
}

TEST_F(Calculus, UserFunctionsCheckTheirArguments) {
    DeclareVar("g", CLASS_FUNCTION, root());
    DeclareVar("h", CLASS_FUNCTION, root());
    AddWorking("g(?a,?b)=?a-?b");
    AddWorking("h(?a)=h(?a)");
    RebuildKnowledge(root());
    EXPECT_EQ(Value("g(5,3)"), 2);
    EXPECT_EQ(ErrorOf("g(1,2,3)"), WrongNoArgsError);
    EXPECT_EQ(ErrorOf("g(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)"), TooManyArgsError);
    EXPECT_EQ(ErrorOf("h(1)"), RecursiveDefineError);
    EXPECT_EQ(ErrorOf("f(1)"), CantEvalFunctionError);
}

} // namespace
} // namespace qv
