// Definite integrals with a name a whose integrand vanishes or changes its form at a value the
// knowledge admits (a/(x^2+a^2) is 0 at a = 0, 1/(x^2+a^2) is 1/x^2 there, a x^(a-1) is 0):
// an antiderivative written for the other values (arctan(x/a), x/sqrt(x^2+a^2)) has no value
// there, or a wrong one. Each drawn integral is answered as Simplify answers it, under a
// statement of what is known (or none), and its answer judged by a closed form at the boundary
// value itself and at drawn values of every sign the knowledge admits (negative ones and ones
// beyond 1 among them): a value it gives must be right, and where the integral diverges it gives
// none. A value withheld where the integral converges (a condition kept) is allowed.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/scoped_value.h"
#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "numeric/library_quadrature.h"
#include "support/expr_text.h"

// A namespace of its own: the reference tests are compiled in one unit.
namespace qv::boundary_values {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double INF = std::numeric_limits<double>::infinity();

// The integral of one form from l to h at the value b of the shifted name (a - s), or nothing
// where it diverges. Each is the closed form worked by hand, the boundary value apart.
using ClosedForm = std::function<std::optional<double>(double b, double l, double h)>;

struct Form {
    const char* text; // B stands for the shifted name
    std::vector<std::pair<double, double>> ranges;
    ClosedForm value;
};

double Sign(double b) {
    return b > 0 ? 1 : (b < 0 ? -1 : 0);
}

// arctan(h/b) - arctan(l/b), the limits possibly infinite, b not 0.
double ArctanSpan(double b, double l, double h) {
    const auto at = [b](double t) {
        return std::isinf(t) ? Sign(t) * Sign(b) * PI / 2 : std::atan(t / b);
    };
    return at(h) - at(l);
}

// Quotients whose denominator loses its constant term at b = 0.
std::vector<Form> Quotients() {
    return {
        {"B/(x^2+B^2)",
         {{0, INF}, {-INF, INF}, {-1, 1}, {0, 2.5}, {-3, 0.5}},
         [](double b, double l, double h) -> std::optional<double> {
             return b == 0 ? 0 : ArctanSpan(b, l, h);
         }},
        {"B/(x^2+3*B^2)",
         {{0, INF}, {-2, 1}},
         [](double b, double l, double h) -> std::optional<double> {
             const double r = std::sqrt(3.0);
             return b == 0 ? 0 : ArctanSpan(r * b, l, h) / r;
         }},
        {"B/(1+B^2*x^2)",
         {{0, INF}, {-1, 2}},
         [](double b, double l, double h) -> std::optional<double> {
             // arctan(b x) between the limits.
             const auto at = [b](double t) {
                 return std::isinf(t) ? Sign(t) * Sign(b) * PI / 2 : std::atan(b * t);
             };
             return at(h) - at(l);
         }},
        {"1/(x^2+B^2)",
         {{0, INF}, {1, 2}, {-2, -0.5}},
         [](double b, double l, double h) -> std::optional<double> {
             if (b == 0) {
                 // 1/x^2: finite only away from 0.
                 if (l <= 0 && h >= 0) {
                     return std::nullopt;
                 }
                 return 1 / l - 1 / h;
             }
             return ArctanSpan(b, l, h) / b;
         }},
        {"B^2/(x^2+B^2)^(3/2)",
         {{0, 1}, {0, INF}, {-1, 2}},
         [](double b, double l, double h) -> std::optional<double> {
             if (b == 0) {
                 return 0;
             }
             const auto at = [b](double t) {
                 return std::isinf(t) ? Sign(t) : t / std::sqrt(t * t + b * b);
             };
             return at(h) - at(l);
         }},
    };
}

// Exponentials whose rate is the name: at b = 0 the integrand is 0 or a polynomial.
std::vector<Form> Exponentials() {
    return {
        {"B*e^(-B*x)",
         {{0, INF}, {0, 2}},
         [](double b, double l, double h) -> std::optional<double> {
             if (std::isinf(h)) {
                 return b > 0 ? std::optional<double>(std::exp(-b * l))
                              : (b == 0 ? std::optional<double>(0) : std::nullopt);
             }
             return std::exp(-b * l) - std::exp(-b * h);
         }},
        {"B^2*x*e^(-B*x)",
         {{0, INF}, {0, 1}},
         [](double b, double l, double h) -> std::optional<double> {
             // -(b x + 1) e^(-b x) between the limits.
             const auto at = [b](double t) {
                 return std::isinf(t) ? 0.0 : -(b * t + 1) * std::exp(-b * t);
             };
             if (std::isinf(h) && b < 0) {
                 return std::nullopt;
             }
             return b == 0 ? 0 : at(h) - at(l);
         }},
        {"x*e^(-B*x^2)",
         {{0, INF}, {0, 1}},
         [](double b, double l, double h) -> std::optional<double> {
             if (std::isinf(h)) {
                 return b > 0 ? std::optional<double>(std::exp(-b * l * l) / (2 * b))
                              : std::nullopt;
             }
             if (b == 0) {
                 return (h * h - l * l) / 2;
             }
             return (std::exp(-b * l * l) - std::exp(-b * h * h)) / (2 * b);
         }},
    };
}

// Powers, sines, roots and logarithmic derivatives that vanish or change form at b = 0.
std::vector<Form> Others() {
    return {
        {"e^(B*x)",
         {{0, 1}, {-INF, 0}, {-1, 2}},
         [](double b, double l, double h) -> std::optional<double> {
             if (std::isinf(l)) {
                 return b > 0 ? std::optional<double>(std::exp(b * h) / b) : std::nullopt;
             }
             return b == 0 ? h - l : (std::exp(b * h) - std::exp(b * l)) / b;
         }},
        {"B*x^(B-1)",
         {{0, 1}, {0, 2}},
         [](double b, double l, double h) -> std::optional<double> {
             // x^b between the limits; at b = 0 the integrand is 0 for x > 0.
             if (b < 0) {
                 return std::nullopt;
             }
             return b == 0 ? 0 : std::pow(h, b) - std::pow(l, b);
         }},
        {"cos(B*x)",
         {{0, 1}, {-2, 3}},
         [](double b, double l, double h) -> std::optional<double> {
             return b == 0 ? h - l : (std::sin(b * h) - std::sin(b * l)) / b;
         }},
        {"B*sin(B*x)",
         {{0, PI}, {-1, 2}},
         [](double b, double l, double h) -> std::optional<double> {
             return std::cos(b * l) - std::cos(b * h);
         }},
        {"B/sqrt(x^2+B^2)",
         {{0, 1}, {-1, 2}},
         [](double b, double l, double h) -> std::optional<double> {
             return b == 0 ? 0 : b * (std::asinh(h / std::fabs(b)) - std::asinh(l / std::fabs(b)));
         }},
        {"x/(x^2+B^2)",
         {{0, 1}, {1, 3}},
         [](double b, double l, double h) -> std::optional<double> {
             if (b == 0 && l <= 0 && h >= 0) {
                 return std::nullopt;
             }
             return std::log((h * h + b * b) / (l * l + b * b)) / 2;
         }},
        {"1/(x+B)",
         {{1, 2}, {-1, 1}},
         [](double b, double l, double h) -> std::optional<double> {
             if (-b >= l && -b <= h) {
                 return std::nullopt;
             }
             return std::log(std::fabs((h + b) / (l + b)));
         }},
        {"sin(B*x)/x",
         {{0, INF}},
         [](double b, double /*l*/, double /*h*/) -> std::optional<double> {
             return Sign(b) * PI / 2;
         }},
    };
}

const std::vector<Form>& Forms() {
    static const std::vector<Form> forms = [] {
        std::vector<Form> all;
        for (std::vector<Form> (*part)() : {&Quotients, &Exponentials, &Others}) {
            for (Form& form : part()) {
                all.push_back(std::move(form));
            }
        }
        return all;
    }();
    return forms;
}

// What is known of a: a relation to the shift s, or nothing. The sign of b = a - s it admits:
// +1 (b >= 0), -1 (b <= 0) or 0 (any), and whether b = 0 itself is admitted.
struct Knowledge {
    const char* relation; // "", ">=", ">", "<=", "<"
    int side;
    bool boundary;
};

const Knowledge KNOWLEDGE[] = {
    {"", 0, true}, {">=", 1, true}, {">", 1, false}, {"<=", -1, true}, {"<", -1, false},
};

struct Drawn {
    std::string integral;
    std::string statement; // "" when nothing is known
    const Form* form = nullptr;
    double shift = 0;
    double l = 0;
    double h = 0;
    std::vector<double> at; // values of a judged
};

void PrintTo(const Drawn& d, std::ostream* os) {
    *os << d.integral << " given " << d.statement;
}

std::string Limit(double v) {
    if (std::isinf(v)) {
        return v > 0 ? "\xB0" : "(-\xB0)";
    }
    if (v == PI) {
        return "\xB9";
    }
    return "(" + std::to_string(std::lround(v * 10)) + "/10)";
}

std::string Shifted(int s) {
    return s == 0 ? "a"
                  : (s > 0 ? "(a-" + std::to_string(s) + ")" : "(a+" + std::to_string(-s) + ")");
}

// The drawn integrals, the same on every run.
std::vector<Drawn> Draw() {
    std::mt19937_64 random(4242);
    const auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    const auto uniform = [&random](double lo, double hi) {
        return std::round(std::uniform_real_distribution<double>(lo, hi)(random) * 1000) / 1000;
    };
    std::vector<Drawn> drawn;
    const std::vector<Form>& forms = Forms();
    constexpr int COUNT = 120;
    for (int k = 0; k < COUNT; ++k) {
        Drawn d;
        d.form = &forms[static_cast<size_t>(k) % forms.size()];
        const Knowledge& known = KNOWLEDGE[pick(0, 4)];
        const int s = pick(0, 3) == 0 ? pick(-1, 1) * 2 - (pick(0, 1)) : 0;
        d.shift = s;
        const auto& range =
            d.form
                ->ranges[static_cast<size_t>(pick(0, static_cast<int>(d.form->ranges.size()) - 1))];
        d.l = range.first;
        d.h = range.second;
        std::string text = d.form->text;
        for (size_t p = text.find('B'); p != std::string::npos; p = text.find('B')) {
            text.replace(p, 1, Shifted(s));
        }
        d.integral = "Integral((" + text + ")*d*x):(" + Limit(d.l) + "):(" + Limit(d.h) + ")";
        if (*known.relation != 0) {
            d.statement = std::string("a") + known.relation + std::to_string(s);
        }
        if (known.boundary) {
            d.at.push_back(s);
        }
        for (const int side : {1, -1}) {
            if (known.side == -side) {
                continue;
            }
            d.at.push_back(s + side * uniform(0.05, 1));
            d.at.push_back(s + side * uniform(1, 6));
        }
        drawn.push_back(std::move(d));
    }
    return drawn;
}

const std::vector<Drawn>& Drawns() {
    static const std::vector<Drawn> drawn = Draw();
    return drawn;
}

class BoundaryParameterIntegrals : public test::IntegrationFixture,
                                   public ::testing::WithParamInterface<Drawn> {
protected:
    BoundaryParameterIntegrals() {
        if (!GetParam().statement.empty()) {
            (void)AddStatement(GetParam().statement);
        }
        BuildKnowledgeAndTable();
    }

    void AnswerAndJudge(const char* how);

    OwnedObj a{test::ReadBound("a")};
};

// The drawn integral answered, and judged at the values of a drawn for it: a line gives the
// answer and what became of each value: = right, - rightly none (it diverges there), .
// withheld where it converges, X wrong.
void BoundaryParameterIntegrals::AnswerAndJudge(const char* how) {
    const Drawn& d = GetParam();
    OwnedObj answer;
    {
        const AutoSimplifyForced on;
        answer.reset(SimplifyForCommand(test::ReadBound(d.integral)));
    }
    const std::string written = test::WriteExpr(answer.get());
    if (std::getenv("QV_PRINT_ANSWERS") != nullptr) {
        std::cout << "answer: " << d.integral << "\t" << written << "\n";
    }
    EXPECT_EQ(written.find('?'), std::string::npos) << written;
    std::string marks;
    if (test::HoldsIntegral(answer.get())) {
        marks = "left";
    }
    for (const double av : marks.empty() ? d.at : std::vector<double>{}) {
        const std::optional<double> expected = d.form->value(av - d.shift, d.l, d.h);
        const std::optional<NumericScalar> got = test::ValueWith(answer.get(), {{a.get(), av}});
        const bool has = got && std::isfinite(got->re) && std::isfinite(got->im);
        if (!expected) {
            EXPECT_FALSE(has) << "it diverges at a = " << av << " but gave " << got->re << ": "
                              << written;
            marks += has ? 'X' : '-';
            continue;
        }
        if (!has) {
            marks += '.';
            continue;
        }
        const double allowed = 1e-7 * std::max(1.0, std::fabs(*expected));
        const bool right =
            std::fabs(got->re - *expected) <= allowed && std::fabs(got->im) <= allowed;
        EXPECT_TRUE(right) << written << " = " << got->re << " + " << got->im << " i at a = " << av
                           << ", expected " << *expected;
        marks += right ? '=' : 'X';
    }
    std::cout << how << ": " << d.integral << " given "
              << (d.statement.empty() ? "nothing" : d.statement) << "\t" << written << "\t" << marks
              << "\n";
}

TEST_P(BoundaryParameterIntegrals, AreRightAtTheBoundaryValueAndAtEveryAdmittedSign) {
    AnswerAndJudge("answer");
}

// The same where the numeric integration gives no value wherever no sample of the library's
// rules saw the integrand other than 0 (0/(x^2+0) over [0, inf) among them): the checks of
// the decision then have no value more often, and none of them may count as passed.
TEST_P(BoundaryParameterIntegrals, AreRightWhereAnIntegrandNoSampleSawHasNoNumericValue) {
    const ScopedValue<std::function<void(LibraryEstimate&)>> hook(_libraryEstimateHook,
                                                                  [](LibraryEstimate& estimate) {
                                                                      if (estimate.l1 == 0) {
                                                                          estimate.ok = false;
                                                                      }
                                                                  });
    AnswerAndJudge("unseen");
}

INSTANTIATE_TEST_SUITE_P(Drawn, BoundaryParameterIntegrals, ::testing::ValuesIn(Drawns()));

} // namespace
} // namespace qv::boundary_values
