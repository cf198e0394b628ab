// Definite integrals whose integrand or limits hold a constant a: the answer holds for every
// value the knowledge admits for a. Where the integral diverges for some values it is
// a Conditional whose rows leave those values out (or the integral is left); no value of the
// name is decided from a single trial.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "inttable/int_table.h"
#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/integration.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

struct Case {
    const char* integral;
    const char* known; // a statement about a, or ""
    // The value at a, NAN where the integral diverges.
    std::function<double(double)> value;
    std::vector<double> at; // values of a where it diverges, beyond the common ones
};

class ParameterIntegrals : public test::IntegrationFixture {
protected:
    ParameterIntegrals() { BuildKnowledgeAndTable(); }

    static OwnedObj Simplified(std::string_view text) {
        const AutoSimplifyForced on;
        MathObj obj = test::ReadExpr(text);
        ForEachObj(obj, BindNumberOrName);
        return OwnedObj(SimplifyForCommand(obj));
    }

    void Check(const Case& c);

    OwnedObj a{test::ReadBound("a")};
};

constexpr double PI = std::numbers::pi;

double Diverges(bool diverges, double value) {
    return diverges ? NAN : value;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"Integral(1/(x+a)*d*x):(0):(1)",
         "",
         [](double y) { return Diverges(y >= -1 && y <= 0, std::log(std::fabs((1 + y) / y))); },
         {-0.5, -1}},
        {"Integral(1/(x-2*a)*d*x):(0):(1)",
         "",
         [](double y) {
             return Diverges(y >= 0 && y <= 0.5, std::log(std::fabs((1 - 2 * y) / (2 * y))));
         },
         {0.25, 0.5}},
        {"Integral(1/(x-a-1)*d*x):(0):(1)",
         "",
         [](double y) { return Diverges(y >= -1 && y <= 0, std::log(std::fabs(y / (y + 1)))); },
         {-0.5}},
        {"Integral(1/(a*x-1)*d*x):(0):(1)",
         "",
         [](double y) { return Diverges(y >= 1, std::log(std::fabs(y - 1)) / y); },
         {1, 2.5}},
        {"Integral(tan(a*x)*d*x):(0):(1)",
         "",
         [](double y) { return Diverges(std::fabs(y) >= PI / 2, -std::log(std::cos(y)) / y); },
         {2, -2}},
        {"Integral(1/(x^2+a)*d*x):(0):(1)",
         "",
         [](double y) {
             if (y > 0) {
                 return std::atan(1 / std::sqrt(y)) / std::sqrt(y);
             }
             const double c = std::sqrt(-y);
             return Diverges(y >= -1, std::log((c - 1) / (c + 1)) / (2 * c));
         },
         {-0.5, 0}},
        {"Integral(e^(-a*x)*d*x):(0):(\xB0)",
         "",
         [](double y) { return Diverges(y <= 0, 1 / y); },
         {-2, 0}},
        {"Integral(x*e^(-a*x)*d*x):(0):(\xB0)",
         "",
         [](double y) { return Diverges(y <= 0, 1 / (y * y)); },
         {-2}},
        {"Integral(x^a*d*x):(0):(1)",
         "",
         [](double y) { return Diverges(y <= -1, 1 / (y + 1)); },
         {-2, -1}},
        {"Integral(1/(x-a)*d*x):(0):(1)",
         "a<0",
         [](double y) { return std::log((1 - y) / -y); },
         {}},
        {"Integral(1/x*d*x):(1):(a)", "a>0", [](double y) { return std::log(y); }, {}},
        {"Integral(e^(-a*x)*d*x):(0):(\xB0)", "a>0", [](double y) { return 1 / y; }, {}},
    };
    return cases;
}

// Each integral is checked by value at a = +-0.3, +-1.7, -3 (those the knowledge admits) and
// where it diverges: a value it gives there must be the right one, and where it diverges it
// gives none (the integral is left, or no row of its Conditional holds).
void ParameterIntegrals::Check(const Case& c) {
    SCOPED_TRACE(std::string(c.integral) + " given " + c.known);
    if (*c.known != 0) {
        (void)AddStatement(c.known);
        RebuildKnowledge(root());
    }
    const OwnedObj result = Simplified(c.integral);
    const std::string written = test::WriteExpr(result.get());
    if (std::getenv("QV_PRINT_ANSWERS") != nullptr) {
        std::cout << "answer: " << c.integral << " " << c.known << "\t" << written << "\n";
    }
    EXPECT_EQ(written.find('?'), std::string::npos) << written;
    EXPECT_FALSE(test::HoldsIntegral(result.get())) << written;
    if (*c.known != 0) {
        EXPECT_EQ(written.find("Conditional"), std::string::npos) << written;
    }
    std::vector<double> ys{0.3, -0.3, 1.7, -1.7, -3};
    ys.insert(ys.end(), c.at.begin(), c.at.end());
    for (const double yv : ys) {
        const std::string_view known = c.known;
        if ((known == "a<0" && yv >= 0) || (known == "a>0" && yv <= 0)) {
            continue;
        }
        const double expected = c.value(yv);
        const std::optional<NumericScalar> got = test::ValueWith(result.get(), {{a.get(), yv}});
        const bool has = got && std::isfinite(got->re) && std::isfinite(got->im);
        if (std::isnan(expected)) {
            EXPECT_FALSE(has) << "a = " << yv << " diverges, but " << written << " gives "
                              << got->re;
            continue;
        }
        ASSERT_TRUE(has) << "a = " << yv << ": " << written;
        EXPECT_NEAR(got->re, expected, 1e-7 * std::max(1.0, std::fabs(expected)))
            << "a = " << yv << ": " << written;
        EXPECT_NEAR(got->im, 0, 1e-7) << "a = " << yv << ": " << written;
    }
}

TEST_F(ParameterIntegrals, AnswersHoldForEveryValueOfAnUnknownName) {
    for (const Case& c : Cases()) {
        if (*c.known == 0) {
            Check(c);
        }
    }
}

TEST_F(ParameterIntegrals, ANegativeNameIsAnswered) {
    Check(Cases()[Cases().size() - 3]);
}

// With a > 0 known, ln a as the upper limit, and e^(-a x) at infinity is 0: one value, no
// Conditional on what the knowledge decides.
TEST_F(ParameterIntegrals, APositiveNameIsAnsweredWithoutACondition) {
    for (size_t i = Cases().size() - 2; i < Cases().size(); ++i) {
        Check(Cases()[i]);
    }
}

// With a >= 0 known, a/(x^2+a^2) is 0 at a = 0, where its antiderivative arctan(x/a) has no
// value: at that trial the integrand's numeric integral may give none, which decides nothing.
// The answer keeps its condition a > 0 (or is right at a = 0 as well): it is right at every
// a > 0 and is either 0 or has no value at a = 0. The same from -3.
TEST_F(ParameterIntegrals, AnIntegrandThatVanishesAtTheBoundaryValueKeepsItsCondition) {
    (void)AddStatement("a>=0");
    RebuildKnowledge(root());
    const struct {
        const char* integral;
        std::function<double(double)> value; // at a > 0
    } cases[] = {
        {"Integral(a/(x^2+a^2)*d*x):(0):(\xB0)",
         [](double) {
             return PI / 2;
         }},
        {"Integral(a/(x^2+a^2)*d*x):(-\xB0):(\xB0)",
         [](double) {
             return PI;
         }},
        {"Integral(a/(x^2+a^2)*d*x):(-3):(\xB0)",
         [](double av) {
             return PI / 2 + std::atan(3 / av);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.integral);
        const OwnedObj result = Simplified(c.integral);
        const std::string written = test::WriteExpr(result.get());
        if (std::getenv("QV_PRINT_ANSWERS") != nullptr) {
            std::cout << "answer: " << c.integral << "\t" << written << "\n";
        }
        EXPECT_EQ(written.find('?'), std::string::npos) << written;
        ASSERT_FALSE(test::HoldsIntegral(result.get())) << written;
        const std::optional<NumericScalar> atZero = test::ValueWith(result.get(), {{a.get(), 0}});
        if (atZero && std::isfinite(atZero->re) && std::isfinite(atZero->im)) {
            EXPECT_EQ(atZero->re, 0) << written;
            EXPECT_EQ(atZero->im, 0) << written;
        }
        for (const double av : {1e-3, 0.3, 1.7, 40.0}) {
            const std::optional<NumericScalar> got = test::ValueWith(result.get(), {{a.get(), av}});
            ASSERT_TRUE(got) << "a = " << av << ": " << written;
            EXPECT_NEAR(got->re, c.value(av), 1e-9) << "a = " << av << ": " << written;
            EXPECT_NEAR(got->im, 0, 1e-9) << "a = " << av << ": " << written;
        }
    }
}

} // namespace
} // namespace qv
