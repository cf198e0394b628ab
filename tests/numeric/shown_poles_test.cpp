#include "numeric/shown_poles.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/trial_binding.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

class ShownPoles : public test::SymbolsFixture {
protected:
    ShownPoles() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }
};

struct Expected {
    double x;
    ShownKind kind;
};

struct PoleCase {
    const char* integrand;
    double lo;
    double hi;
    std::vector<Expected> points;
    bool diverges;
};

const char* KindName(ShownKind kind) {
    switch (kind) {
    case ShownKind::NON_INTEGRABLE:
        return "non-integrable";
    case ShownKind::SINGULAR:
        return "singular";
    case ShownKind::REMOVABLE:
        return "removable";
    default:
        return "other";
    }
}

// Each point where what the integrand divides by (or takes the logarithm or a negative power
// of) vanishes, inside the range or at a finite end, with what the integrand does there: a
// pole of order 1 or more makes the integral diverge; a slower growth is singular but
// integrable; a bounded integrand is removable there. Points outside the range, and ranges
// without any, give nothing.
TEST_F(ShownPoles, EachPointOfTheRangeWithItsKind) {
    const double pi = std::numbers::pi;
    const PoleCase cases[] = {
        // Odd integrands with poles inside symmetric ranges and over the line.
        {"x/((x^2-1)*(x^2+1))*d*x",
         -INF,
         INF,
         {{-1, ShownKind::NON_INTEGRABLE}, {1, ShownKind::NON_INTEGRABLE}},
         true},
        {"x/(x^2-1)*d*x",
         -3,
         3,
         {{-1, ShownKind::NON_INTEGRABLE}, {1, ShownKind::NON_INTEGRABLE}},
         true},
        {"x*exp(-x^2)/(x^2-1)*d*x",
         -INF,
         INF,
         {{-1, ShownKind::NON_INTEGRABLE}, {1, ShownKind::NON_INTEGRABLE}},
         true},
        // Poles of higher order, a double zero of the denominator, tan.
        {"1/(x-1)^2*d*x", 0, 3, {{1, ShownKind::NON_INTEGRABLE}}, true},
        {"exp(x)/(x-1)^3*d*x", -1, 2, {{1, ShownKind::NON_INTEGRABLE}}, true},
        {"tan(x)*d*x", 0, 2, {{pi / 2, ShownKind::NON_INTEGRABLE}}, true},
        // A pole at a finite end, from inside the range only.
        {"1/x*d*x", 0, 1, {{0, ShownKind::NON_INTEGRABLE}}, true},
        {"1/(1-x)*d*x", 0, 1, {{1, ShownKind::NON_INTEGRABLE}}, true},
        {"exp(1/x)*d*x", 0, 1, {{0, ShownKind::NON_INTEGRABLE}}, true},
        {"exp(1/x)*d*x", -1, 0, {{0, ShownKind::REMOVABLE}}, false},
        // Integrable singular points, inside and at the ends.
        {"x^(-1/2)*d*x", 0, 1, {{0, ShownKind::SINGULAR}}, false},
        {"1/sqrt(1-x^2)*d*x", -1, 1, {{-1, ShownKind::SINGULAR}, {1, ShownKind::SINGULAR}}, false},
        {"abs(x+0.604)^(-1/2)*d*x", -1.67, 1.54, {{-0.604, ShownKind::SINGULAR}}, false},
        {"ln(abs(x-0.3))*d*x", -1, 1, {{0.3, ShownKind::SINGULAR}}, false},
        {"x^(-0.9)*d*x", 0, 1, {{0, ShownKind::SINGULAR}}, false},
        // Removable points: no value at the point, a finite limit.
        {"x/x*d*x", -1, 1, {{0, ShownKind::REMOVABLE}}, false},
        {"(x-1)/(x-1)*d*x", 0, 2, {{1, ShownKind::REMOVABLE}}, false},
        {"sin(x)/x*d*x", -2, 3, {{0, ShownKind::REMOVABLE}}, false},
        {"(1-cos(x))/x^2*d*x", -1, 1, {{0, ShownKind::REMOVABLE}}, false},
        {"(x^2-1)/(x-1)*d*x", 0, 1, {{1, ShownKind::REMOVABLE}}, false},
        // Nothing in the range: a pole beyond it, a denominator with no real zero.
        {"1/(x-5)*d*x", 0, 1, {}, false},
        {"1/(1+x^2)*d*x", -INF, INF, {}, false},
        {"exp(-x^2)*d*x", -INF, INF, {}, false},
    };
    for (const PoleCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.integrand << " over [" << c.lo << ", " << c.hi << "]");
        const test::ObjPtr integrand = test::ReadOwned(c.integrand);
        MathObj variable = FindIntegrationVar(integrand.get());
        ASSERT_NE(variable, nullptr);
        ShownPoints shown;
        {
            const UnbindAfterTrial unbind(variable);
            ReadPoles(integrand.get(), variable, c.lo, c.hi, shown);
        }
        EXPECT_EQ(shown.diverges, c.diverges);
        ASSERT_EQ(shown.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(shown.points[i].x, c.points[i].x,
                        1e-9 * std::max(1.0, std::fabs(c.points[i].x)));
            EXPECT_EQ(KindName(shown.points[i].kind), std::string_view(KindName(c.points[i].kind)))
                << "at " << c.points[i].x;
        }
    }
}

} // namespace
} // namespace qv
