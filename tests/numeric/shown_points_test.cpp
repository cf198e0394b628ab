#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/shown_kinks.h"
#include "numeric/shown_peaks.h"
#include "numeric/shown_steps.h"
#include "numeric/trial_binding.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {
namespace shown_readers {

constexpr double INF = std::numeric_limits<double>::infinity();
// Where the factor of a peak falls to 1e-17 of its top: e^(-t^2) at t = sqrt(17 ln 10).
const double GAUSS_REACH = std::sqrt(17 * std::log(10.0));

enum class Reader { STEPS, KINKS, PEAKS };

struct Expected {
    double x;
    double width; // peaks only
};

struct Case {
    Reader reader;
    const char* integrand;
    double lo;
    double hi;
    // The points strictly inside the range, the first `listed` of them given; `count` in all
    // (-1: not checked).
    std::vector<Expected> points;
    int count;
    bool unbounded;
    bool zeroByStep;
};

class ShownPointReaders : public test::SymbolsFixture {
protected:
    ShownPointReaders() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }
};

ShownPoints Read(const Case& c) {
    const std::string text = std::string("Integral(") + c.integrand + "*d*x):(0):(1)";
    const test::ObjPtr integral = test::ReadOwned(text);
    MathObj integrand = GetSubObj(integral.get(), 0);
    MathObj variable = FindIntegrationVar(integrand);
    ShownPoints shown;
    const UnbindAfterTrial unbind(variable);
    switch (c.reader) {
    case Reader::STEPS:
        ReadSteps(integrand, variable, c.lo, c.hi, shown);
        break;
    case Reader::KINKS:
        ReadKinks(integrand, variable, c.lo, c.hi, shown);
        break;
    case Reader::PEAKS:
        ReadPeaks(integrand, variable, c.lo, c.hi, shown);
        break;
    }
    return shown;
}

// Each reader finds, to full precision, the points its kind of function shows in the
// expression, and says where it cannot count them.
TEST_F(ShownPointReaders, EachReaderFindsThePointsItsFunctionsShow) {
    const double pi = std::acos(-1.0);
    const Case cases[] = {
        {Reader::STEPS,
         "floor(x)",
         0,
         10.5,
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}},
         10,
         false,
         false},
        {Reader::STEPS, "round(x)", 0, 3.2, {{0.5, 0}, {1.5, 0}, {2.5, 0}}, 3, false, false},
        {Reader::STEPS,
         "floor(x^2)",
         0,
         2.3,
         {{1, 0}, {std::sqrt(2.0), 0}, {std::sqrt(3.0), 0}, {2, 0}, {std::sqrt(5.0), 0}},
         5,
         false,
         false},
        {Reader::STEPS,
         "floor(1/x)",
         0.13,
         1,
         {{1.0 / 7, 0}, {1.0 / 6, 0}, {0.2, 0}, {0.25, 0}, {1.0 / 3, 0}, {0.5, 0}},
         6,
         false,
         false},
        {Reader::STEPS, "ceiling(x)", -1.5, 1.5, {{-1, 0}, {0, 0}, {1, 0}}, 3, false, false},
        {Reader::STEPS, "(x-floor(x))^2", -2.3, 0.5, {{-2, 0}, {-1, 0}, {0, 0}}, 3, false, false},
        {Reader::STEPS, "mod(x,0.75)", 0, 2, {{0.75, 0}, {1.5, 0}}, 2, false, false},
        {Reader::STEPS,
         "floor(3*x)*exp(-x)",
         0,
         INF,
         {{1.0 / 3, 0}, {2.0 / 3, 0}, {1, 0}},
         -1,
         false,
         false},
        {Reader::STEPS, "floor(x/10)", 0, 5, {}, 0, false, true},
        {Reader::STEPS, "floor(x/10)*x", 0, 15, {{10, 0}}, 1, false, false},
        // More jumps than a range may be split at, and a tail that never falls.
        {Reader::STEPS, "floor(10000*x)", 0, 2, {}, 0, true, false},
        {Reader::STEPS, "floor(x)/x^2", 1, INF, {}, 0, true, false},
        {Reader::KINKS, "abs(x+0.604)", -1.67, 1.54, {{-0.604, 0}}, 1, false, false},
        {Reader::KINKS,
         "abs(sin(50*x))",
         0,
         5.5,
         {{pi / 50, 0}, {2 * pi / 50, 0}},
         87,
         false,
         false},
        {Reader::KINKS, "min(x,1-x)", 0, 1, {{0.5, 0}}, 1, false, false},
        {Reader::KINKS,
         "max(0,1-abs(x-1000))",
         0,
         INF,
         {{999, 0}, {1000, 0}, {1001, 0}},
         3,
         false,
         false},
        {Reader::KINKS, "max(0,1-(x-1000)^2)", 0, INF, {{999, 0}, {1001, 0}}, 2, false, false},
        // A ramp whose chosen argument is 0 all through the range: 0 though no sample says so.
        {Reader::KINKS, "max(0,x-10)*exp(x)", 0, 5, {}, 0, false, true},
        {Reader::KINKS, "x^2+1", -3, 3, {}, 0, false, false},
        {Reader::PEAKS, "exp(-(x-200)^2)", 0, INF, {{200, GAUSS_REACH}}, 1, false, false},
        {Reader::PEAKS,
         "1+exp(-(x-5.5)^2/0.01)",
         0,
         10,
         {{5.5, 0.1 * GAUSS_REACH}},
         1,
         false,
         false},
        {Reader::PEAKS,
         "exp(-(x-4.0798)^2/(2.8*10^(-6)))",
         -5,
         5,
         {{4.0798, std::sqrt(2.8e-6) * GAUSS_REACH}},
         1,
         false,
         false},
        {Reader::PEAKS,
         "exp(-(x-200)^2/2)/sqrt(2*\xB9)",
         -INF,
         INF,
         {{200, std::sqrt(2.0) * GAUSS_REACH}},
         1,
         false,
         false},
        {Reader::PEAKS,
         "1/((x-3)^2+10^(-6))",
         0,
         10,
         {{3, 1e-3 * std::sqrt(1e17 - 1)}},
         1,
         false,
         false},
        // Wide peaks stay with the rules; a falling exponential peaks at its finite end.
        {Reader::PEAKS, "1/(1+x^2)", -INF, INF, {}, 0, false, false},
        {Reader::PEAKS, "exp(x^2)", -1, 1, {}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.integrand);
        const ShownPoints shown = Read(c);
        std::vector<ShownPoint> inside;
        for (const ShownPoint& p : shown.points) {
            if (p.x > c.lo && p.x < c.hi) {
                inside.push_back(p);
            }
        }
        EXPECT_EQ(shown.unbounded, c.unbounded);
        EXPECT_EQ(shown.zeroByStep, c.zeroByStep);
        if (c.unbounded) {
            continue;
        }
        if (c.count >= 0) {
            EXPECT_EQ(static_cast<int>(inside.size()), c.count);
        }
        for (size_t i = 0; i < c.points.size() && i < inside.size(); ++i) {
            const Expected& e = c.points[i];
            EXPECT_NEAR(inside[i].x, e.x, 4e-16 * std::max(1.0, std::fabs(e.x))) << i;
            EXPECT_NEAR(inside[i].width, e.width, 1e-9 * e.width) << i;
        }
        EXPECT_LE(c.points.size(), inside.size());
    }
}

// A falling exponential's peak is at its finite end, as wide as the fall takes.
TEST_F(ShownPointReaders, AFallingExponentialPeaksAtItsFiniteEnd) {
    const Case c{Reader::PEAKS, "exp(-x)", 0, 1e280, {}, 0, false, false};
    const ShownPoints shown = Read(c);
    ASSERT_EQ(shown.points.size(), 1U);
    EXPECT_EQ(shown.points[0].x, 0);
    EXPECT_NEAR(shown.points[0].width, 17 * std::log(10.0), 1e-12);
}

} // namespace shown_readers
} // namespace
} // namespace qv
