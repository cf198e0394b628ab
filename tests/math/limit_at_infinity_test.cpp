// The limit of an antiderivative at an infinite end taken on the whole of it: drawn sums of
// logarithms of complex and real linear factors (their coefficients adding up to 0), of
// quadratics, arctangents of linear functions and rational terms, each limit compared with the
// sum evaluated far out towards that end in complex long double (the principal logarithm of
// the C++ library), an independent way to the same number. Sums whose logarithms do not cancel
// have no limit.

#include "math/limit_at_infinity.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/integration_fixture.h"
#include "math/numeric_values.h"
#include "math/simplify.h"
#include "math/store.h"
#include "support/expr_text.h"

namespace qv {
namespace {

using Complex = std::complex<long double>;

constexpr uint32_t LIMIT_SEED = 11402;
constexpr int32_t LIMIT_DRAWS = 120;
// How far out the sum is evaluated: its terms beyond the limit shrink like 1/x there.
constexpr long double FAR = 1e9L;

// A drawn sum: its text and its value as a function of x.
struct DrawnSum {
    std::string text;
    std::function<Complex(long double)> f;
    bool cancels = true;
};

std::string Num(int32_t n) {
    return n < 0 ? "(" + std::to_string(n) + ")" : std::to_string(n);
}

DrawnSum Draw(std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> small(-3, 3);
    std::uniform_int_distribution<int32_t> count(2, 4);
    DrawnSum d;
    std::vector<std::function<Complex(long double)>> parts;
    const int32_t n = count(rng);
    Complex total(0, 0);
    std::string total_text;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t p = small(rng);
        const int32_t q = small(rng); // 0 for a real root
        int32_t cr = small(rng);
        const int32_t ci = small(rng);
        const bool last = k + 1 == n;
        std::string coefficient;
        Complex c;
        if (last) {
            // The last coefficient makes the sum of all of them 0 (or, now and then, not).
            d.cancels = rng() % 8 != 0;
            c = -total + (d.cancels ? Complex(0, 0) : Complex(1, 0));
            coefficient = "(-(" + (total_text.empty() ? "0" : total_text) + ")" +
                          (d.cancels ? "" : "+1") + ")";
        } else {
            if (cr == 0 && ci == 0) {
                cr = 1;
            }
            c = Complex(cr, ci);
            coefficient = "(" + Num(cr) + "+" + Num(ci) + "*i)";
            total += c;
            total_text += (total_text.empty() ? "" : "+") + coefficient;
        }
        const Complex a(p, q);
        d.text +=
            (d.text.empty() ? "" : "+") + coefficient + "*ln(x-(" + Num(p) + "+" + Num(q) + "*i))";
        parts.emplace_back([c, a](long double x) { return c * std::log(Complex(x, 0.0L) - a); });
    }
    // ln of a quadratic with no real root counted twice: its own cancelling pair.
    const int32_t s = 1 + static_cast<int32_t>(rng() % 3);
    const int32_t m = small(rng);
    d.text += "+" + Num(m) + "*ln(x^2+" + std::to_string(s) + ")-" + Num(2 * m) + "*ln(x+" +
              std::to_string(s) + ")";
    parts.emplace_back([m, s](long double x) {
        return static_cast<long double>(m) * std::log(Complex(x * x + s, 0.0L)) -
               static_cast<long double>(2 * m) * std::log(Complex(x + s, 0.0L));
    });
    // An arctangent of a linear function and a rational term.
    const int32_t r = small(rng);
    const int32_t w = small(rng) == 0 ? 2 : small(rng) + 4; // never 0
    d.text += "+arctan((x-" + Num(r) + ")/" + Num(w) + ")+" + Num(m) + "/(x-" + Num(r) + ")^2";
    parts.emplace_back([r, w, m](long double x) {
        return Complex(std::atan((x - r) / w) + m / ((x - r) * (x - r)), 0.0L);
    });
    d.f = [parts](long double x) {
        Complex sum(0, 0);
        for (const auto& part : parts) {
            sum += part(x);
        }
        return sum;
    };
    return d;
}

class LimitAtInfinityTest : public test::IntegrationFixture {};

TEST_F(LimitAtInfinityTest, DrawnSumsTendToTheirValueFarOutOrHaveNone) {
    const AutoSimplifyForced on;
    std::mt19937 rng(LIMIT_SEED);
    const OwnedObj x(test::ReadBound("x"));
    int32_t taken = 0;
    for (int32_t k = 0; k < LIMIT_DRAWS; ++k) {
        const DrawnSum d = Draw(rng);
        const OwnedObj f(test::ReadBound(d.text));
        for (const int direction : {1, -1}) {
            SCOPED_TRACE(d.text + (direction > 0 ? " at +inf" : " at -inf"));
            bool exactly = false;
            OwnedObj limit(LimitAtInfinity(f.get(), x.get(), direction, exactly));
            if (!d.cancels) {
                EXPECT_EQ(limit, nullptr) << test::WriteExpr(limit.get());
                continue;
            }
            ASSERT_NE(limit, nullptr);
            EXPECT_TRUE(exactly);
            limit.reset(Simplify(limit.release()));
            const std::optional<NumericScalar> got = TryNumericScalar(limit.get());
            ASSERT_TRUE(got) << test::WriteExpr(limit.get());
            const Complex far = d.f(direction * FAR);
            EXPECT_NEAR(got->re, static_cast<double>(far.real()), 1e-6)
                << test::WriteExpr(limit.get());
            EXPECT_NEAR(got->im, static_cast<double>(far.imag()), 1e-6)
                << test::WriteExpr(limit.get());
            ++taken;
        }
    }
    EXPECT_GT(taken, LIMIT_DRAWS);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A bar typed by the user with an infinite limit: put in as it stands where that has a value,
// its limits taken on the whole expression where its terms' infinities cancel, else left.
TEST_F(LimitAtInfinityTest, UserBarsAtInfinityAreTheirWholeLimitsOrStay) {
    const AutoSimplifyForced on;
    struct BarCase {
        const char* bar;
        const char* expected; // the real part, or "" for the bar left
        double imaginary = 0;
    };
    const BarCase cases[] = {
        {"EvaluateAt(1/x):(x=1):(x=\xB0)", "-1"},
        // On the principal branch the bar of ln(x - a) over the whole line is i pi sign(Im a).
        {"EvaluateAt(ln(x-i)-ln(x+i)):(x=-\xB0):(x=\xB0)", "0", 6.283185307179586},
        {"EvaluateAt(i*ln(x-2*i)-i*ln(x+2*i)+arctan(x)):(x=0):(x=\xB0)", "-1.570796326794897"},
        // ln x alone has no limit: the bar stays.
        {"EvaluateAt(ln(x-i)):(x=0):(x=\xB0)", ""},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.bar);
        const OwnedObj answer(SimplifyForCommand(test::ReadBound(c.bar)));
        const std::string written = test::WriteExpr(answer.get());
        EXPECT_EQ(written.find('?'), std::string::npos) << written;
        if (*c.expected == 0) {
            EXPECT_NE(written.find("EvaluateAt"), std::string::npos) << written;
            continue;
        }
        const std::optional<NumericScalar> got = TryNumericScalar(answer.get());
        ASSERT_TRUE(got) << written;
        EXPECT_NEAR(got->re, std::strtod(c.expected, nullptr), 1e-12) << written;
        EXPECT_NEAR(got->im, c.imaginary, 1e-12) << written;
    }
}

} // namespace
} // namespace qv
