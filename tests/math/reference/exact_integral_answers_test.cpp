// Integrals asked without a decimal number whose exact answers have coefficients over large
// denominators: sums of such fractions may not fit 32 bits even in lowest terms. Each is
// answered exactly, judged by its value against an outside adaptive quadrature (GSL), or
// left; never answered with a decimal. By Simplify and by Expand, indefinite and definite.
// An integral asked with a decimal is answered as before, decimals and all.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/expand.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "support/expr_text.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// GSL's adaptive quadrature of g over [l, r], summed over `chunks` equal parts of it (an
// integrand of thousands of periods is taken a period or less at a time).
std::optional<double> Quadrature(const std::function<double(double)>& g, double l, double r,
                                 size_t chunks) {
    gsl_function f;
    f.function = [](double t, void* p) {
        return (*static_cast<std::function<double(double)>*>(p))(t);
    };
    f.params = const_cast<std::function<double(double)>*>(&g);
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
    double total = 0;
    int status = GSL_SUCCESS;
    const double width = (r - l) / static_cast<double>(chunks);
    // A part's integral may come near 0: parts are settled to a share of the total's error.
    const double absolute = chunks > 1 ? 1e-13 * std::fabs(width) : 0;
    for (size_t k = 0; k < chunks && status == GSL_SUCCESS; ++k) {
        double value = 0;
        double error = 0;
        const double from = l + static_cast<double>(k) * width;
        const double to = k + 1 == chunks ? r : from + width;
        status = gsl_integration_qags(&f, from, to, absolute, 1e-12, 1000, w, &value, &error);
        total += value;
    }
    gsl_integration_workspace_free(w);
    if (status != GSL_SUCCESS) {
        return std::nullopt;
    }
    return total;
}

// Builds the integral table and takes long expansions, as a user who says yes does.
class ExpansionAnswers final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view /*runner*/, void* /*record*/, RealRunner /*real*/) override {
        return 1;
    }

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

enum class Outcome : uint8_t {
    EXACT_OR_LEFT, // answered exactly and right, or left
    EXACT,         // answered exactly and right (by Expand, when indefinite)
    ANSWERED,      // asked with a decimal: answered, and right
};

// An integrand, the same as a function of its own, and the pieces [l, r] free of its poles
// an indefinite answer is judged on; a definite integral is asked over the first, with the
// limits as written in `limits`.
struct ExactCase {
    const char* integrand;
    std::function<double(double)> g;
    std::vector<std::pair<double, double>> pieces;
    Outcome outcome = Outcome::EXACT_OR_LEFT;
    const char* limits = nullptr;
    size_t chunks = 1; // parts the reference quadrature sums
};

constexpr double P = 46349; // 46349 46351 and 46337 are primes; 46349 * 46351 > 2^31
constexpr double Q = 46351;
// More parts than the integrands below have periods between 0 and 1.
constexpr size_t OSCILLATING_CHUNKS = 16'384;

const std::vector<ExactCase>& Cases() {
    static const std::vector<ExactCase> cases{
        // 1/46349 + 1/46351 = 92700/(46349 46351): a coefficient that does not fit.
        {"x/46349+x/46351", [](double x) { return x / P + x / Q; }, {{0, 1}, {-2, 3}}},
        {"x/46349+x/46351", [](double x) { return x / P + x / Q; }, {{0, 1}}, {}, ":(0):(1)"},
        {"1/(46349*(x+1))+1/(46351*(x+1))",
         [](double x) { return 1 / (P * (x + 1)) + 1 / (Q * (x + 1)); },
         {{0, 1}, {-3, -2}}},
        {"x^2/46337+x^2/46349-x^2/46351",
         [](double x) { return x * x / 46337 + x * x / P - x * x / Q; },
         {{-1, 2}},
         {},
         ":(-1):(2)"},
        // Partial fractions whose coefficients are 1/(46349 46351) and the like.
        {"1/(x*(x-46349)*(x+46351))",
         [](double x) { return 1 / (x * (x - P) * (x + Q)); },
         {{1, 2}, {-3, -1}}},
        {"1/((x-1/46349)*(x-1/46351))",
         [](double x) { return 1 / ((x - 1 / P) * (x - 1 / Q)); },
         {{1, 2}, {-2, -1}}},
        {"1/((x-1/46349)*(x-1/46351))",
         [](double x) { return 1 / ((x - 1 / P) * (x - 1 / Q)); },
         {{1, 2}},
         {},
         ":(1):(2)"},
        {"1/((x-1)*(x-2)*(x-3)*(x-5)*(x-7)*(x-11)*(x-13)*(x-17)*(x-19)*(x-23))",
         [](double x) {
             double d = 1;
             for (const double r : {1, 2, 3, 5, 7, 11, 13, 17, 19, 23}) {
                 d *= x - r;
             }
             return 1 / d;
         },
         {{-2, 0}, {3.5, 4.5}}},
        // Large denominators that still fit: answered, and exactly.
        {"1/((x^2+46349)*(x^2+46351))",
         [](double x) { return 1 / ((x * x + P) * (x * x + Q)); },
         {{0, 1}, {-300, 500}},
         Outcome::EXACT},
        {"(-2*x^3+x^2-1)/((x^3+2)*(x^2+x+5)*(x^2-2))",
         [](double x) {
             return (-2 * x * x * x + x * x - 1) /
                    ((x * x * x + 2) * (x * x + x + 5) * (x * x - 2));
         },
         {{0, 1}, {2, 3}, {-1, 0}},
         Outcome::EXACT},
        {"x^2/46349", [](double x) { return x * x / P; }, {{-1, 2}}, Outcome::EXACT, ":(-1):(2)"},
        // Thousands of periods between the limits: too many for the numeric check of the
        // answer to settle, yet the answer is exact and right.
        {"cos(46351*x)",
         [](double x) { return std::cos(Q * x); },
         {{0, 1}},
         Outcome::EXACT,
         ":(0):(1)",
         OSCILLATING_CHUNKS},
        {"x*cos(46351*x)",
         [](double x) { return x * std::cos(Q * x); },
         {{0, 1}},
         Outcome::EXACT,
         ":(0):(1)",
         OSCILLATING_CHUNKS},
        {"x*cos(30011*x)",
         [](double x) { return x * std::cos(30011 * x); },
         {{0, 1}},
         Outcome::EXACT,
         ":(0):(1)",
         OSCILLATING_CHUNKS},
        {"x*cos(10007*x)",
         [](double x) { return x * std::cos(10007 * x); },
         {{0, 1}},
         Outcome::EXACT,
         ":(0):(1)",
         OSCILLATING_CHUNKS},
        // Asked with a decimal.
        {"0.5*x/46349+x/46351",
         [](double x) { return 0.5 * x / P + x / Q; },
         {{0, 1}},
         Outcome::ANSWERED},
        {"x/46349+x/46351",
         [](double x) { return x / P + x / Q; },
         {{0, 1.5}},
         Outcome::ANSWERED,
         ":(0):(1.5)"},
    };
    return cases;
}

// Whether a finite real or typed decimal stands in obj.
bool HoldsDecimalNumber(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || (ObjType(o) == OBJ_REAL && std::isfinite(RealObjValue(o))) ||
                (ObjType(o) == OBJ_NUM_TEXT && !IsIntegerNumText(ObjText(o)));
    });
    return found;
}

class ExactIntegralAnswers : public test::IntegrationFixture {
protected:
    ExactIntegralAnswers() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        RebuildKnowledge(root());
    }

    // The first failure of `answer` to be F with F(r) - F(l) the quadrature on every piece
    // (the value itself for a definite integral), or empty.
    std::string ValueFailure(const ExactCase& c, MathObj answer) const {
        for (const auto& [l, r] : c.pieces) {
            const std::optional<double> expected = Quadrature(c.g, l, r, c.chunks);
            if (!expected) {
                return "no reference on [" + std::to_string(l) + ", " + std::to_string(r) + "]";
            }
            std::optional<double> got;
            if (c.limits != nullptr) {
                const std::optional<NumericScalar> v = test::ValueWith(answer, {});
                got = v && std::fabs(v->im) <= 1e-9 * std::fabs(v->re) ? std::optional(v->re)
                                                                       : std::nullopt;
            } else {
                const std::optional<NumericScalar> fl = test::ValueWith(answer, {{x.get(), l}});
                const std::optional<NumericScalar> fr = test::ValueWith(answer, {{x.get(), r}});
                if (fl && fr && std::fabs(fr->im - fl->im) <= 1e-9 * std::fabs(*expected)) {
                    got = fr->re - fl->re;
                }
            }
            if (!got || std::fabs(*got - *expected) > 1e-7 * std::fabs(*expected)) {
                return "on [" + std::to_string(l) + ", " + std::to_string(r) + "] " +
                       (got ? std::to_string(*got) : std::string("no value")) + " against " +
                       std::to_string(*expected);
            }
        }
        return "";
    }

    OwnedObj x{test::ReadBound("x")};
};

TEST_F(ExactIntegralAnswers, AreExactAndRightOrLeftNeverDecimal) {
    ExpansionAnswers answers;
    const AutoSimplifyForced on;
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    for (const ExactCase& c : Cases()) {
        const std::string integral = std::string("Integral((") + c.integrand + ")*d*x)" +
                                     (c.limits != nullptr ? c.limits : "");
        for (const bool expand : {false, true}) {
            SCOPED_TRACE(integral + (expand ? " expanded" : " simplified"));
            OwnedObj answer(test::ReadBound(integral));
            answer.reset(expand ? ExpandOne(answer.release())
                                : SimplifyForCommand(answer.release()));
            if (expand && test::HoldsIntegral(answer.get())) {
                // The parts an expansion leaves are expanded in turn, as the user does.
                answer.reset(ExpandOne(answer.release()));
            }
            const std::string written = test::WriteExpr(answer.get());
            const bool left = test::HoldsIntegral(answer.get());
            if (c.outcome != Outcome::ANSWERED) {
                EXPECT_FALSE(HoldsDecimalNumber(answer.get())) << written;
            }
            // Simplify leaves an indefinite rational integral to Expand.
            const bool mustAnswer =
                c.outcome == Outcome::ANSWERED ||
                (c.outcome == Outcome::EXACT && (expand || c.limits != nullptr));
            if (mustAnswer) {
                EXPECT_FALSE(left) << written;
            }
            if (!left) {
                EXPECT_EQ(ValueFailure(c, answer.get()), "") << written;
            }
        }
    }
    gsl_set_error_handler(previous);
}

} // namespace
} // namespace qv
