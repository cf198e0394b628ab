// Gamma and the factorial against references computed independently of the code under test:
// the shared table of reference values, and products of (k + 1/2) or k carried in extended
// precision, which are exact to about 1e-17 over the whole range.

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "numeric/calc_functions.h"
#include "numeric/calc_stack.h"
#include "support/test_paths.h"

namespace qv {
namespace {

constexpr double TOLERANCE = 1e-14;
constexpr long double SQRT_PI = 1.772453850905516027298167483341145L;

double RelativeError(double value, long double reference) {
    return static_cast<double>(std::fabs((value - reference) / reference));
}

TEST(Gamma, AgreesWithTheReferenceTable) {
    std::ifstream file(qv::test::SharedDataFolder() + "/function-values.tsv");
    ASSERT_TRUE(file.good());
    std::string line;
    int32_t checked = 0;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string function;
        double x = 0;
        double expected = 0;
        if (!(fields >> function >> x >> expected) || function != "gamma") {
            continue;
        }
        SCOPED_TRACE(line);
        EXPECT_LT(RelativeError(Gamma(x), expected), TOLERANCE);
        const ComplexValue z = ComplexGamma({x, 0});
        EXPECT_LT(RelativeError(z.re, expected), TOLERANCE);
        EXPECT_EQ(z.im, 0);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

// Gamma(n + 1/2) = sqrt(pi) (1/2)(3/2)...(n - 1/2), and downwards Gamma(x) = Gamma(x + 1) / x,
// at every half-integer whose Gamma is a normal double: -170.5 .. 170.5.
TEST(Gamma, IsAccurateAtEveryHalfInteger) {
    long double up = SQRT_PI;
    long double down = SQRT_PI;
    for (int32_t n = 0; n <= 170; ++n) {
        const double above = n + 0.5;
        const double below = -n - 0.5;
        down /= below;
        SCOPED_TRACE(n);
        EXPECT_LT(RelativeError(Gamma(above), up), TOLERANCE) << above;
        EXPECT_LT(RelativeError(Gamma(below), down), TOLERANCE) << below;
        EXPECT_LT(RelativeError(ComplexGamma({above, 0}).re, up), TOLERANCE) << above;
        EXPECT_LT(RelativeError(ComplexGamma({below, 0}).re, down), TOLERANCE) << below;
        up *= above;
    }
}

// Gamma(n) = (n - 1)! for n = 1 .. 171, and n! through the integer path.
TEST(Gamma, IsAccurateAtEveryIntegerAndSoIsTheFactorial) {
    ResetCalcStack();
    long double factorial = 1;
    for (int32_t n = 1; n <= 171; ++n) {
        SCOPED_TRACE(n);
        EXPECT_LT(RelativeError(Gamma(n), factorial), TOLERANCE);
        EXPECT_LT(RelativeError(ComplexGamma({static_cast<double>(n), 0}).re, factorial),
                  TOLERANCE);
        PushInt(n - 1);
        IntFactorialTop();
        EXPECT_LT(RelativeError(PopReal(), factorial), TOLERANCE);
        factorial *= n;
    }
    PushInt(171);
    IntFactorialTop();
    EXPECT_EQ(PopReal(), INFINITY);
    ResetCalcStack();
}

TEST(Gamma, HasInfinitePolesWithTheSignOfTheFactorial) {
    // Gamma(x) = (x - 1)!: an odd negative integer factorial is +infinity, an even one -infinity.
    EXPECT_EQ(Gamma(0), INFINITY);
    EXPECT_EQ(Gamma(-1), -INFINITY);
    EXPECT_EQ(Gamma(-4), INFINITY);
    EXPECT_EQ(ComplexGamma({-1, 0}).re, -INFINITY);
    EXPECT_EQ(Gamma(171.7), INFINITY);
    EXPECT_TRUE(std::isnan(Gamma(NAN)));
    EXPECT_TRUE(std::isnan(ComplexGamma({NAN, 1}).re));
}

// Off the axis: the recurrence and the reflection formula at seeded random points whose parts
// are exact in binary (so z + 1 and 1 - z are exact too), |Gamma(1/2 + iy)|^2 = pi / cosh(pi y),
// and Gamma(i).
TEST(Gamma, ComplexValuesKeepTheirIdentities) {
    std::mt19937 random(28);
    std::uniform_int_distribution<int32_t> re(-100 * 64, 100 * 64);
    std::uniform_int_distribution<int32_t> im(-30 * 64, 30 * 64);
    for (int32_t i = 0; i < 300; ++i) {
        const double x = re(random) / 64.0;
        const double y = im(random) / 64.0;
        SCOPED_TRACE(std::to_string(x) + " + " + std::to_string(y) + "i");
        const std::complex<double> z(x, y);
        const ComplexValue g = ComplexGamma({x, y});
        const ComplexValue next = ComplexGamma({x + 1, y});
        const std::complex<double> gz(g.re, g.im);
        const std::complex<double> g1(next.re, next.im);
        if (std::abs(gz) < DBL_MIN * 1e3 || !std::isfinite(std::abs(g1)) || y == 0) {
            continue;
        }
        EXPECT_LT(std::abs(g1 / (z * gz) - 1.0), 4 * TOLERANCE);
        const ComplexValue mirror = ComplexGamma({1 - x, -y});
        const std::complex<double> gm(mirror.re, mirror.im);
        if (std::abs(y) < 20 && std::isfinite(std::abs(gm)) && std::abs(gm) > DBL_MIN * 1e3) {
            const std::complex<long double> wz(x, y);
            const std::complex<long double> sine = std::sin(std::numbers::pi_v<long double> * wz);
            const std::complex<double> expected(std::numbers::pi_v<long double> / sine);
            EXPECT_LT(std::abs(gz * gm / expected - 1.0), 4 * TOLERANCE);
        }
    }
    for (const double y : {-25.0, -3.3, 0.1, 1.0, 7.75, 30.0}) {
        const ComplexValue g = ComplexGamma({0.5, y});
        const long double expected =
            std::numbers::pi_v<long double> / std::cosh(std::numbers::pi_v<long double> * y);
        EXPECT_LT(RelativeError(g.re * g.re + g.im * g.im, expected), 2 * TOLERANCE) << y;
    }
    const ComplexValue gi = ComplexGamma({0, 1});
    EXPECT_NEAR(gi.re, -0.15494982830181069, 1e-16);
    EXPECT_NEAR(gi.im, -0.49801566811835604, 1e-16);
    // Far from the real axis left of 1/2 the value is far below the smallest double.
    const ComplexValue far = ComplexGamma({-3.5, 2000});
    EXPECT_EQ(far.re, 0);
    EXPECT_EQ(far.im, 0);
}

} // namespace
} // namespace qv
