// Definite integrals whose antiderivative has a pole, a jump or no value between or at the
// limits: a divergent one is left as it is with a message, a convergent one keeps its value,
// checked against a numeric quadrature of the integrand on each piece between the poles.

#include "math/improper_integral.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "inttable/int_table.h"
#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/integration.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "numeric/calc_integral.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class ImproperIntegrals : public test::IntegrationFixture {
protected:
    // The table of integrals answers what the per-type rules leave (arctan for 1/(1+x^2)).
    ImproperIntegrals() { BuildKnowledgeAndTable(); }

    [[nodiscard]] size_t AlertsOf(int32_t code) const {
        size_t count = 0;
        for (const test::AlertLog::Entry& entry : alerts.entries()) {
            count += entry.text == test::CodeText(code) ? 1 : 0;
        }
        return count;
    }
    // The text simplified as the Simplify command does, with re-simplification on.
    static OwnedObj Simplified(std::string_view text) {
        const AutoSimplifyForced on;
        MathObj obj = test::ReadExpr(text);
        ForEachObj(obj, BindNumberOrName);
        return OwnedObj(SimplifyForCommand(obj));
    }
    // The real value of an integrand at t, or nothing.
    std::optional<double> IntegrandAt(MathObj integrand, double t) {
        const std::optional<NumericScalar> v = test::ValueWith(integrand, {{x.get(), t}});
        if (!v || !std::isfinite(v->re) || std::fabs(v->im) > 1e-9 * (1 + std::fabs(v->re))) {
            return std::nullopt;
        }
        return v->re;
    }
    // Double-exponential quadrature over [l, r]: its points crowd towards the ends, so an
    // integrable singularity at an end (x^(-2/3) at 0, ln x at 0) costs no accuracy.
    double Quadrature(MathObj integrand, double l, double r) {
        const double half = (r - l) / 2;
        const double step = 1.0 / 64;
        double sum = 0;
        for (int k = -256; k <= 256; ++k) {
            const double t = k * step;
            const double u = std::numbers::pi / 2 * std::sinh(t);
            const double weight = std::numbers::pi / 2 * std::cosh(t) / std::pow(std::cosh(u), 2);
            // The distance from the nearer end, without the rounding of 1 - tanh(u).
            const double near = 2 * half / (1 + std::exp(2 * std::fabs(u)));
            const double point = t < 0 ? l + near : r - near;
            if (weight == 0 || point <= l || point >= r) {
                continue;
            }
            const std::optional<double> g = IntegrandAt(integrand, point);
            if (!g) {
                ADD_FAILURE() << "no value of the integrand at " << point;
                return NAN;
            }
            sum += weight * *g;
        }
        return half * step * sum;
    }

    OwnedObj x{test::ReadBound("x")};
};

struct Integrand {
    const char* text;
    std::vector<double> poles; // where it is singular
    bool integrable;           // whether those singularities have finite integrals
    double low, high;          // the limits are drawn from here
    std::vector<std::pair<const char*, const char*>> fixed; // limits always checked
};

std::string Limit(double v) {
    return "(" + std::to_string(static_cast<long>(std::lround(v * 100))) + "/100)";
}

// Each integrand over fixed limits and over limits drawn at random (negative ones and ones
// beyond 1 among them, in either order). Across a pole whose integral diverges the integral is
// left with the message; elsewhere its value is the quadrature's, summed over the pieces
// between the poles inside the limits.
TEST_F(ImproperIntegrals, DivergentOnesAreLeftAndConvergentOnesMatchAQuadrature) {
    const double halfPi = std::numbers::pi / 2;
    const Integrand cases[] = {
        {"x^(-2)", {0}, false, -4, 4, {{"-1", "1"}, {"0", "1"}}},
        {"(x-2)^(-2)", {2}, false, -1, 4, {{"0", "3"}}},
        {"1/x", {0}, false, -4, 4, {{"-1", "1"}}},
        {"1/(x-1)", {1}, false, -3, 4, {{"0", "3"}}},
        {"x^(-3)", {0}, false, -4, 4, {{"-1", "2"}}},
        {"tan(x)", {-halfPi, halfPi}, false, -4, 4, {{"0", "2"}}},
        {"1/(1+x^2)", {}, true, -4, 4, {{"-1", "1"}}},
        {"x^2", {}, true, -4, 4, {{"0", "1"}}},
        {"x*e^(-x^2)", {}, true, -4, 4, {{"-1", "1"}}},
        {"x^(-2/3)", {0}, true, -4, 4, {{"-1", "1"}}},
        {"x^(-1/2)", {0}, true, 0, 4, {{"0", "1"}}},
        {"ln(x)", {0}, true, 0, 4, {{"0", "1"}}},
    };
    std::mt19937_64 random(76);
    int32_t across = 0;
    int32_t between = 0;
    // With constants of integration, as in a new notebook, and without.
    for (const bool constants : {false, true})
        for (const Integrand& c : cases) {
            _arbitraryConstants = constants;
            std::uniform_real_distribution<double> draw(c.low, c.high);
            std::vector<std::pair<std::string, std::string>> limits;
            for (const auto& [a, b] : c.fixed) {
                limits.emplace_back(a, b);
            }
            for (int k = 0; k < 5; ++k) {
                limits.emplace_back(Limit(draw(random)), Limit(draw(random)));
            }
            const OwnedObj integrand(test::ReadBound(c.text));
            for (const auto& [a, b] : limits) {
                const std::string text =
                    "Integral(" + std::string(c.text) + "*d*x):(" + a + "):(" + b + ")";
                SCOPED_TRACE(text);
                const OwnedObj la(test::ReadBound(a));
                const OwnedObj lb(test::ReadBound(b));
                const double va = test::ValueWith(la.get(), {}).value().re;
                const double vb = test::ValueWith(lb.get(), {}).value().re;
                const double lo = std::min(va, vb);
                const double hi = std::max(va, vb);
                std::vector<double> cuts{lo};
                for (const double p : c.poles) {
                    if (p > lo && p < hi) {
                        cuts.push_back(p);
                    }
                }
                cuts.push_back(hi);
                const bool divergent =
                    !c.integrable && std::any_of(c.poles.begin(), c.poles.end(),
                                                 [&](double p) { return p >= lo && p <= hi; });
                const size_t shown = AlertsOf(ImproperIntegralError);
                const OwnedObj result = Simplified(text);
                const std::string written = test::WriteExpr(result.get());
                EXPECT_EQ(written.find('?'), std::string::npos) << written;
                if (divergent) {
                    ++across;
                    EXPECT_TRUE(test::HoldsIntegral(result.get())) << written;
                    EXPECT_EQ(AlertsOf(ImproperIntegralError), shown + 1) << written;
                    continue;
                }
                ++between;
                double expected = 0;
                for (size_t i = 0; i + 1 < cuts.size(); ++i) {
                    expected += Quadrature(integrand.get(), cuts[i], cuts[i + 1]);
                }
                expected = va <= vb ? expected : -expected;
                const std::optional<NumericScalar> got = test::ValueWith(result.get(), {});
                ASSERT_TRUE(got.has_value()) << written;
                EXPECT_NEAR(got->re, expected, 1e-6 * std::max(1.0, std::fabs(expected)))
                    << written;
                EXPECT_NEAR(got->im, 0, 1e-9) << written;
                EXPECT_EQ(AlertsOf(ImproperIntegralError), shown) << written;
            }
        }
    // The draws saw both outcomes.
    EXPECT_GT(across, 20);
    EXPECT_GT(between, 40);
}

// Integrals whose antiderivative misleads a check made of its samples: a pole beside a
// steeper smooth part, a logarithmic pole, F jumping where the integrand is continuous,
// infinite and symbolic limits, and powers whose singular end is integrable though F creeps
// up to its limit there. Divergent ones are left with the message; the others have their
// exact values (the jumps of (2/sqrt 3) arctan(tan(x/2)/sqrt 3) at the odd multiples of pi
// add 2 pi/sqrt 3 each).
TEST_F(ImproperIntegrals, SingularPointsAreFoundFromTheFormsAndJumpsAreSummed) {
    const double pi = std::numbers::pi;
    const double root3 = std::sqrt(3.0);
    const struct {
        const char* text;
        double value; // NAN: left
    } cases[] = {
        {"Integral(tan(x)*d*x):(0):(255/97)", NAN},
        {"Integral((x^2+tan(x))*d*x):(0):(3)", NAN},
        {"Integral((e^x+tan(x))*d*x):(0):(4)", NAN},
        {"Integral((x^2+1/(x-\xB9))*d*x):(0):(10)", NAN},
        {"Integral((100+1/(2+cos(x)))*d*x):(0):(2*\xB9)", 200 * pi + 2 * pi / root3},
        {"Integral((20+1/(2+sin(x)))*d*x):(0):(4*\xB9)", 80 * pi + 4 * pi / root3},
        {"Integral(1/(x^2-1)*d*x):(-2):(2)", NAN},
        {"Integral(x^(-2)*d*x):(-1):(\xB0)", NAN},
        {"Integral((x-1)^(-2)*d*x):(0):(\xB0)", NAN},
        {"Integral(x^(-3)*d*x):(-\xB0):(\xB0)", NAN},
        {"Integral(x^(-2)*d*x):(-1):(y)", NAN},
        {"Integral(sin(x)*d*x):(0):(\xB0)", NAN},
        {"Integral(x*e^(-x)*d*x):(0):(\xB0)", 1},
        {"Integral(1/(1+x^2)*d*x):(-\xB0):(\xB0)", pi},
        {"Integral(x^(-99/100)*d*x):(0):(1)", 100},
        {"Integral(x^(-1/2)*d*x):(0):(4)", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t shown = AlertsOf(ImproperIntegralError);
        const OwnedObj result = Simplified(c.text);
        const std::string written = test::WriteExpr(result.get());
        EXPECT_EQ(written.find('?'), std::string::npos) << written;
        if (std::isnan(c.value)) {
            EXPECT_TRUE(test::HoldsIntegral(result.get())) << written;
            EXPECT_EQ(AlertsOf(ImproperIntegralError), shown + 1) << written;
            continue;
        }
        const std::optional<NumericScalar> got = test::ValueWith(result.get(), {});
        ASSERT_TRUE(got.has_value()) << written;
        EXPECT_NEAR(got->re, c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << written;
        EXPECT_NEAR(got->im, 0, 1e-9) << written;
        EXPECT_EQ(AlertsOf(ImproperIntegralError), shown) << written;
    }
}

// Long and infinite ranges, tails that creep towards their limit, and an antiderivative that
// jumps at 318 points of [0, 1000] while the integrand has none: each answered with its value
// within a bounded number of integrand evaluations; tails that never settle are left.
TEST_F(ImproperIntegrals, LongAndSlowRangesAreAnsweredWithBoundedWork) {
    const double pi = std::numbers::pi;
    // 159 whole periods of 1/(10 + cos x), each 2 pi/sqrt 99, and what is left of [0, 1000].
    const double rest = 1000 - 318 * pi;
    const OwnedObj periodic(test::ReadBound("1/(10+cos(x))"));
    const double longPeriodic = 318 * pi / std::sqrt(99.0) + Quadrature(periodic.get(), 0, rest);
    const struct {
        const char* text;
        double value; // NAN: left
    } cases[] = {
        {"Integral(e^(-x)*d*x):(0):(1000)", 1 - std::exp(-1000.0)},
        {"Integral(100*e^(-100*x)*d*x):(0):(\xB0)", 1},
        {"Integral(sech(x)*d*x):(-\xB0):(\xB0)", pi},
        {"Integral(1/(x*ln(x)^2)*d*x):(e):(\xB0)", 1},
        {"Integral(x^(-11/10)*d*x):(1):(\xB0)", 10},
        {"Integral(1/(10+cos(x))*d*x):(0):(1000)", longPeriodic},
        {"Integral(1/(10+cos(x))*d*x):(1000):(0)", -longPeriodic},
        {"Integral(x^(-9/10)*d*x):(1):(\xB0)", NAN},
        {"Integral(1/(x*ln(x))*d*x):(e):(\xB0)", NAN},
        {"Integral(1/x*d*x):(1):(\xB0)", NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        _integrandEvaluations = 0;
        const OwnedObj result = Simplified(c.text);
        const std::string written = test::WriteExpr(result.get());
        EXPECT_LE(_integrandEvaluations, 60000) << written;
        if (std::isnan(c.value)) {
            EXPECT_TRUE(test::HoldsIntegral(result.get())) << written;
            continue;
        }
        const std::optional<NumericScalar> got = test::ValueWith(result.get(), {});
        ASSERT_TRUE(got.has_value()) << written;
        EXPECT_NEAR(got->re, c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << written;
    }
}

// The boundary term of integration by parts between the limits, x v with v = 100 x +
// (1/sqrt 3) arctan(sqrt 3 sin x / (2 cos x + 1)), whose arctan jumps at 2 pi/3 and 4 pi/3:
// the bar is the integral of (x v)' taken piece by piece, 400 pi^2 + 2 pi^2/sqrt 3 (the
// plain difference says 400 pi^2). A bar whose expression has a pole between its limits has
// no value.
TEST_F(ImproperIntegrals, ABarStandingForAnIntegralSumsTheJumpsOfItsExpression) {
    const double pi = std::numbers::pi;
    const OwnedObj f(
        test::ReadBound("x*(100*x+1/3*sqrt(3)*arctan((sqrt(3)*sin(x))/(2*cos(x)+1)))"));
    const OwnedObj zero(test::ReadBound("0"));
    const OwnedObj twoPi(test::ReadBound("2*\xB9"));
    const OwnedObj value(CheckedDifference(f.get(), x.get(), zero.get(), twoPi.get()));
    ASSERT_NE(value, nullptr);
    const OwnedObj simplified(Simplify(DupObj(value.get())));
    const std::optional<NumericScalar> got = test::ValueWith(simplified.get(), {});
    ASSERT_TRUE(got.has_value()) << test::WriteExpr(simplified.get());
    EXPECT_NEAR(got->re, 400 * pi * pi + 2 * pi * pi / std::sqrt(3.0), 1e-9 * 4000)
        << test::WriteExpr(simplified.get());

    const OwnedObj pole(test::ReadBound("x*(x^2/2-ln(abs(cos(x))))"));
    const OwnedObj three(test::ReadBound("3"));
    EXPECT_EQ(OwnedObj(CheckedDifference(pole.get(), x.get(), zero.get(), three.get())), nullptr);
}

// An integral left because it is improper is the integral itself, so that simplifying it
// again (as a notebook opened again does) leaves it again.
TEST_F(ImproperIntegrals, ALeftIntegralStaysLeftWhenSimplifiedAgain) {
    const OwnedObj once = Simplified("Integral(1/(x^2-1)*d*x):(-2):(2)");
    ASSERT_EQ(ObjType(once.get()), OBJ_INTEGRAL) << test::WriteExpr(once.get());
    const OwnedObj twice = Simplified(test::WriteExpr(once.get()));
    EXPECT_EQ(ObjType(twice.get()), OBJ_INTEGRAL) << test::WriteExpr(twice.get());
}

} // namespace
} // namespace qv
