// Definite integrals whose singular points the knowledge keeps away: with a > 2, a < -1,
// 0 < a < 1 or b < 0 known, a denominator or a root's argument never vanishes over the
// interval, so the integral has one value for every value the knowledge admits. Each is
// answered, by Simplify or by Expand, and its answer judged at three admitted values against
// an outside adaptive quadrature (GSL), imaginary parts included where the integrand has no
// real value.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <iostream>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/expand.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "support/expr_text.h"

// A namespace of its own: the reference tests are compiled in one unit.
namespace qv::known_ranges {
namespace {

using Complex = std::complex<double>;

constexpr double PI = std::numbers::pi;

enum class Route : uint8_t { SIMPLIFY, EXPAND };

// One integral: its text, what is known (statements separated by ";", or "" for an integral
// without a name), the command that answers it, the integrand as a function of x, a and b,
// its limits at a and b, and the values (a, b) it is judged at, each admitted by the
// knowledge.
struct KnownCase {
    const char* integral;
    const char* known;
    Route route;
    std::function<Complex(double, double, double)> g;
    std::function<std::pair<double, double>(double, double)> limits;
    std::vector<std::pair<double, double>> at;
};

void PrintTo(const KnownCase& c, std::ostream* os) {
    *os << c.integral << " given " << c.known
        << (c.route == Route::EXPAND ? " by Expand" : " by Simplify");
}

// GSL's errors are read from its status, not raised, while a test runs.
class GslErrorsOff {
public:
    GslErrorsOff() = default;
    ~GslErrorsOff() { gsl_set_error_handler(previous); }
    GslErrorsOff(const GslErrorsOff&) = delete;
    GslErrorsOff& operator=(const GslErrorsOff&) = delete;
    GslErrorsOff(GslErrorsOff&&) = delete;
    GslErrorsOff& operator=(GslErrorsOff&&) = delete;

private:
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
};

// GSL's adaptive quadrature of one part of g over [l, r].
std::optional<double> Quadrature(const std::function<double(double)>& g, double l, double r) {
    gsl_function f;
    f.function = [](double t, void* p) {
        return (*static_cast<std::function<double(double)>*>(p))(t);
    };
    f.params = const_cast<std::function<double(double)>*>(&g);
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
    double value = 0;
    double error = 0;
    const int status = gsl_integration_qags(&f, l, r, 0, 1e-12, 1000, w, &value, &error);
    gsl_integration_workspace_free(w);
    if (status != GSL_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// The integral from l to r of g(x, a, b), real and imaginary parts apart.
std::optional<Complex> Reference(const KnownCase& c, double a, double b) {
    const auto [l, r] = c.limits(a, b);
    const std::function<double(double)> re = [&](double x) {
        return c.g(x, a, b).real();
    };
    const std::function<double(double)> im = [&](double x) {
        return c.g(x, a, b).imag();
    };
    const double lo = std::min(l, r);
    const double hi = std::max(l, r);
    const std::optional<double> p = Quadrature(re, lo, hi);
    const std::optional<double> q = Quadrature(im, lo, hi);
    if (!p || !q) {
        return std::nullopt;
    }
    return (l <= r ? 1.0 : -1.0) * Complex(*p, *q);
}

// The integrands and limits of the table, as functions of x, a and b.
Complex OverCosine(double x, double a, double /*b*/) {
    return Complex(std::sin(x) / (a + std::cos(x)));
}
Complex Cubic(double x, double a, double /*b*/) {
    return Complex(1 / (x * x * x + a));
}
Complex Shifted(double x, double a, double /*b*/) {
    return Complex(1 / (x + a));
}
Complex Pole(double x, double a, double /*b*/) {
    return Complex(1 / (x - a));
}
Complex Root(double x, double a, double /*b*/) {
    return 1.0 / std::sqrt(Complex(x - a));
}
std::pair<double, double> ZeroToOne(double /*a*/, double /*b*/) {
    return {0, 1};
}
std::pair<double, double> ToHalfPi(double /*a*/, double /*b*/) {
    return {0, PI / 2};
}
std::pair<double, double> ToA(double a, double /*b*/) {
    return {0, a};
}
std::pair<double, double> ToB(double /*a*/, double b) {
    return {0, b};
}
std::pair<double, double> OneToTwo(double /*a*/, double /*b*/) {
    return {1, 2};
}

const std::vector<KnownCase>& Cases() {
    const std::vector<std::pair<double, double>> above2{{2.5, 0}, {3.7, 0}, {9, 0}};
    const std::vector<std::pair<double, double>> belowMinus1{{-1.5, 0}, {-2.8, 0}, {-7, 0}};
    const std::vector<std::pair<double, double>> within01{{0.15, 0}, {0.5, 0}, {0.85, 0}};
    const char* cosine = "Integral(sin(x)/(a+cos(x))*d*x):(0):(\xB9/2)";
    const char* cubicText = "Integral(1/(x^3+a)*d*x):(0):(1)";
    const char* shiftedText = "Integral(1/(x+a)*d*x):(0):(a)";
    const char* poleText = "Integral(1/(x-a)*d*x):(0):(b)";
    const char* rootText = "Integral(1/sqrt(x-a)*d*x):(1):(2)";
    static const std::vector<KnownCase> cases{
        {cosine, "a>2", Route::SIMPLIFY, OverCosine, ToHalfPi, above2},
        {cosine, "a<-1", Route::SIMPLIFY, OverCosine, ToHalfPi, belowMinus1},
        {cosine, "a>0;a<1", Route::SIMPLIFY, OverCosine, ToHalfPi, within01},
        {cubicText, "a>2", Route::SIMPLIFY, Cubic, ZeroToOne, above2},
        {cubicText, "a>0;a<1", Route::SIMPLIFY, Cubic, ZeroToOne, within01},
        {cubicText, "a>2", Route::EXPAND, Cubic, ZeroToOne, above2},
        {cubicText, "a>0;a<1", Route::EXPAND, Cubic, ZeroToOne, within01},
        {shiftedText, "a>2", Route::SIMPLIFY, Shifted, ToA, above2},
        {shiftedText, "a>0;a<1", Route::SIMPLIFY, Shifted, ToA, within01},
        {shiftedText, "a>2", Route::EXPAND, Shifted, ToA, above2},
        {shiftedText, "a>0;a<1", Route::EXPAND, Shifted, ToA, within01},
        {poleText, "a>0;b<0", Route::SIMPLIFY, Pole, ToB, {{0.4, -0.7}, {2.5, -3}, {7, -0.2}}},
        {poleText, "a>0;b<0", Route::EXPAND, Pole, ToB, {{0.4, -0.7}, {2.5, -3}, {7, -0.2}}},
        {"Integral(1/(x-e^a)*d*x):(0):(1)", "a>2", Route::SIMPLIFY,
         [](double x, double a, double) { return Complex(1 / (x - std::exp(a))); }, ZeroToOne,
         above2},
        {"Integral(sec(a*x)*d*x):(0):(1)", "a>0;a<1", Route::SIMPLIFY,
         [](double x, double a, double) { return Complex(1 / std::cos(a * x)); }, ZeroToOne,
         within01},
        // With a > 2 the root has no real value on [1, 2]: the integral is imaginary.
        {rootText, "a>2", Route::SIMPLIFY, Root, OneToTwo, above2},
        {rootText, "a<-1", Route::SIMPLIFY, Root, OneToTwo, belowMinus1},
        {rootText, "a>0;a<1", Route::SIMPLIFY, Root, OneToTwo, within01},
    };
    return cases;
}

class KnownParameterIntegrals : public test::IntegrationFixture,
                                public ::testing::WithParamInterface<KnownCase> {
protected:
    KnownParameterIntegrals() {
        DeclareVar("b", CLASS_CONSTANT, root());
        std::stringstream known(GetParam().known);
        std::string statement;
        while (std::getline(known, statement, ';')) {
            (void)AddStatement(statement);
        }
        BuildKnowledgeAndTable();
    }

    OwnedObj a{test::ReadBound("a")};
    OwnedObj b{test::ReadBound("b")};
};

TEST_P(KnownParameterIntegrals, AreAnsweredRightAtEveryAdmittedValue) {
    const KnownCase& c = GetParam();
    const AutoSimplifyForced on;
    OwnedObj answer(test::ReadBound(c.integral));
    answer.reset(c.route == Route::EXPAND ? ExpandOne(answer.release())
                                          : SimplifyForCommand(answer.release()));
    const std::string written = test::WriteExpr(answer.get());
    if (std::getenv("QV_PRINT_ANSWERS") != nullptr) {
        std::cout << "answer: " << (std::string(c.integral) + " " + c.known) << "\t" << written
                  << "\n";
    }
    ASSERT_FALSE(test::HoldsIntegral(answer.get())) << written;
    EXPECT_EQ(written.find('?'), std::string::npos) << written;
    const GslErrorsOff quiet;
    for (const auto& [av, bv] : c.at) {
        const std::optional<Complex> expected = Reference(c, av, bv);
        ASSERT_TRUE(expected) << "no reference at a = " << av << ", b = " << bv;
        const std::optional<NumericScalar> got =
            test::ValueWith(answer.get(), {{a.get(), av}, {b.get(), bv}});
        ASSERT_TRUE(got) << written << " has no value at a = " << av << ", b = " << bv;
        const double allowed = 1e-7 * std::max(1.0, std::abs(*expected));
        EXPECT_NEAR(got->re, expected->real(), allowed)
            << written << " at a = " << av << ", b = " << bv;
        EXPECT_NEAR(got->im, expected->imag(), allowed)
            << written << " at a = " << av << ", b = " << bv;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KnownParameterIntegrals, ::testing::ValuesIn(Cases()));

} // namespace
} // namespace qv::known_ranges
