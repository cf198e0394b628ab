// Rational integrals drawn at random (seeded), expanded as the Expand command does: with
// numeric coefficients over denominators built from real linear and irreducible quadratic
// factors, and with the constants a and b in numerator and denominator, once with nothing
// known of a and once with a > 0. Every answer must differentiate back to its integrand on
// every side of every pole (the constants given values), hold no imaginary unit when the
// denominator factors over the reals, and stay small; every drawn integral of the kinds the
// rational rule covers must be answered.
//
// With QV_RATIONAL_SURVEY set in the environment, more integrals are drawn and one line per
// integral is printed (the integrand, whether it was answered, the answer and its size), so
// that two builds can be compared.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/declarations.h"
#include "math/expand.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "support/expr_text.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

constexpr uint32_t SURVEY_SEED = 7621;
// Drawn in a test run; a comparison of two builds draws the larger counts.
constexpr int32_t SURVEY_NUMERIC_COUNT = 50;
constexpr int32_t SURVEY_SYMBOLIC_COUNT = 20;
constexpr int32_t SURVEY_FULL_NUMERIC_COUNT = 200;
constexpr int32_t SURVEY_FULL_SYMBOLIC_COUNT = 80;
constexpr double SURVEY_A = 1.7;
constexpr double SURVEY_B = 0.6;
// An answer longer than this many characters per character of its integrand has grown out of
// proportion (complex constants left unmultiplied reached 50).
constexpr size_t SURVEY_SIZE_RATIO = 25;

// Answers the questions of a long expansion: the integral table is built, partial fractions
// of four or more factors and the root formulas are taken. Any other dialog is recorded.
class SurveyAnswers final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        if (runner == "RunLoadIntTablesDialog" || runner == "RunBigExpandDialog") {
            return 1;
        }
        others.emplace_back(runner);
        return 0;
    }
    std::vector<std::string> others;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// A drawn integrand, its real poles at a = SURVEY_A, b = SURVEY_B, and whether the rational
// rule covers it (its denominator's factors found, its discriminants' signs known).
struct DrawnIntegrand {
    std::string text;
    std::vector<double> poles;
    bool covered = true;
    bool realFactors = true; // the denominator factors over the reals into known factors
};

using IntPoly = std::vector<int32_t>; // coefficients, lowest power first

IntPoly SurveyTimes(const IntPoly& p, const IntPoly& q) {
    IntPoly r(p.size() + q.size() - 1, 0);
    for (size_t i = 0; i < p.size(); ++i) {
        for (size_t j = 0; j < q.size(); ++j) {
            r[i + j] += p[i] * q[j];
        }
    }
    return r;
}

std::string SurveyPolyText(const IntPoly& p) {
    std::string text;
    for (size_t k = p.size(); k-- > 0;) {
        const int32_t c = p[k];
        if (c == 0) {
            continue;
        }
        const int32_t size = std::abs(c);
        text += c < 0 ? "-" : (text.empty() ? "" : "+");
        if (k == 0 || size != 1) {
            text += std::to_string(size);
            if (k > 0) {
                text += "*";
            }
        }
        if (k > 0) {
            text += k == 1 ? "x" : "x^" + std::to_string(k);
        }
    }
    return text.empty() ? "0" : text;
}

// A numeric integrand: one to three factors, each x - r or an irreducible x^2 + p x + s,
// written multiplied out or as a product; a numerator of degree up to one above the
// denominator's.
DrawnIntegrand DrawNumeric(std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> root(-3, 3);
    std::uniform_int_distribution<int32_t> slope(-2, 2);
    std::uniform_int_distribution<int32_t> coefficient(-3, 3);
    std::uniform_int_distribution<int32_t> count(1, 3);
    DrawnIntegrand drawn;
    IntPoly denominator{1};
    std::vector<std::string> factors;
    std::vector<IntPoly> quadratics;
    const int32_t n = count(rng);
    for (int32_t f = 0; f < n; ++f) {
        IntPoly factor;
        if (rng() % 2 == 0) {
            const int32_t r = root(rng);
            factor = {-r, 1};
            drawn.poles.push_back(r);
        } else {
            const int32_t p = slope(rng);
            const int32_t s = p * p / 4 + 1 + static_cast<int32_t>(rng() % 3);
            factor = {s, p, 1};
            if (std::find(quadratics.begin(), quadratics.end(), factor) != quadratics.end()) {
                // A power of a quadratic has no rule in general: it is integrated over its
                // complex linear factors, when at all.
                drawn.covered = false;
                drawn.realFactors = false;
            }
            quadratics.push_back(factor);
        }
        denominator = SurveyTimes(denominator, factor);
        factors.push_back("(" + SurveyPolyText(factor) + ")");
    }
    IntPoly numerator;
    const size_t degree = rng() % denominator.size();
    for (size_t k = 0; k <= degree; ++k) {
        numerator.push_back(coefficient(rng));
    }
    if (numerator.back() == 0) {
        numerator.back() = 1;
    }
    std::string below = SurveyPolyText(denominator);
    if (n > 1 && rng() % 3 == 0) {
        // Written as a product, the quotient is split over its factors when expanded, and
        // the parts over a quadratic factor are left to the integral table.
        drawn.covered = false;
        below.clear();
        for (const std::string& f : factors) {
            below += (below.empty() ? "" : "*") + f;
        }
    }
    drawn.text = "(" + SurveyPolyText(numerator) + ")/(" + below + ")";
    std::sort(drawn.poles.begin(), drawn.poles.end());
    drawn.poles.erase(std::unique(drawn.poles.begin(), drawn.poles.end()), drawn.poles.end());
    return drawn;
}

struct SymbolicDenominator {
    const char* text;
    std::vector<double> poles;   // at a = SURVEY_A, b = SURVEY_B
    bool coveredUnknown = true;  // answered with nothing known of a
    bool coveredPositive = true; // answered with a > 0
};

const SymbolicDenominator SURVEY_DENOMINATORS[] = {
    {"x^2+a^2", {}},
    {"a^2+x^2", {}},
    {"x^2+a", {}, false, true},
    {"x^2+4*a^2", {}},
    {"x^2+b^2", {}},
    {"x^2-a^2", {-SURVEY_A, SURVEY_A}},
    {"x^2+2*a*x+a^2", {-SURVEY_A}},
    {"x^2+a*x+a^2", {}},
    {"x^2-a*x-b*x+a*b", {SURVEY_B, SURVEY_A}, false, false},
    {"a*x^2+1", {}, false, true},
    {"x^2+x+a", {}, false, false},
    {"x^2+1", {}},
    {"x^2-2", {-std::sqrt(2.0), std::sqrt(2.0)}},
    // Answered by the table's rows for one sign of a: a Conditional on the sign, or left.
    {"x^2-a", {-std::sqrt(SURVEY_A), std::sqrt(SURVEY_A)}, false, true},
    {"a-x^2", {-std::sqrt(SURVEY_A), std::sqrt(SURVEY_A)}, false, true},
    {"x^2-4*a", {-2 * std::sqrt(SURVEY_A), 2 * std::sqrt(SURVEY_A)}, false, true},
};

constexpr const char* SURVEY_NUMERATORS[] = {"1",     "x",     "x+1",   "a+x", "x-a",
                                             "b+x",   "2*x+b", "x+3",   "x^2", "a*x+b",
                                             "a*b*x", "x^3",   "1-a*x", "b"};

DrawnIntegrand DrawSymbolic(std::mt19937& rng, bool positive) {
    const SymbolicDenominator& d = SURVEY_DENOMINATORS[rng() % std::size(SURVEY_DENOMINATORS)];
    const char* top = SURVEY_NUMERATORS[rng() % std::size(SURVEY_NUMERATORS)];
    DrawnIntegrand drawn;
    drawn.text = std::string("(") + top + ")/(" + d.text + ")";
    drawn.poles = d.poles;
    drawn.covered = positive ? d.coveredPositive : d.coveredUnknown;
    drawn.realFactors = false;
    return drawn;
}

bool SurveyHoldsImaginary(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || (ObjType(o) == OBJ_VAR && SymbolCodeOf(o) == IMAGINARY_UNIT_CODE);
    });
    return found;
}

bool SurveyHoldsFloat(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) { found = found || ObjType(o) == OBJ_REAL; });
    return found;
}

// obj with a and b replaced by their values.
MathObj SurveyAtConstants(MathObj obj, double a) {
    const OwnedObj aName(test::ReadBound("a"));
    const OwnedObj bName(test::ReadBound("b"));
    const OwnedObj aValue(NewRealObj(a));
    const OwnedObj bValue(NewRealObj(SURVEY_B));
    MathObj at = ReplaceAllObj(DupObj(obj), aName.get(), aValue.get());
    OwnedObj owned(at);
    return ReplaceAllObj(owned.release(), bName.get(), bValue.get());
}

class RationalSurvey : public test::IntegrationFixture {
public:
    ~RationalSurvey() override {
        _autoReSimplify = false;
        ClearMainVar();
    }
    RationalSurvey(const RationalSurvey&) = delete;
    RationalSurvey& operator=(const RationalSurvey&) = delete;
    RationalSurvey(RationalSurvey&&) = delete;
    RationalSurvey& operator=(RationalSurvey&&) = delete;

protected:
    RationalSurvey() {
        _autoReSimplify = true;
        DeclareVar("b", CLASS_CONSTANT, root());
        RebuildKnowledge(root());
        print = std::getenv("QV_RATIONAL_SURVEY") != nullptr;
    }

    // Expands the integral of the drawn integrand and checks the answer; the line printed
    // for the comparison of two builds.
    // Each value of a in `as` is checked; the poles listed hold for the first.
    void Survey(const DrawnIntegrand& drawn, const char* family, const std::vector<double>& as) {
        SCOPED_TRACE(drawn.text);
        const OwnedObj x(test::ReadBound("x"));
        const OwnedObj f(test::ReadBound(drawn.text));
        OwnedObj answer;
        std::string error;
        try {
            const ErrorFrame frame;
            answer.reset(ExpandOne(test::ReadBound("Integral(" + drawn.text + "*d*x)")));
        } catch (const QvError& e) {
            error = "E" + std::to_string(e.code);
        }
        const bool answered = answer != nullptr && !test::HoldsIntegral(answer.get());
        const std::string written = answer != nullptr ? test::WriteExpr(answer.get()) : error;
        if (print) {
            std::printf("SURVEY\t%s\t%s\t%d\t%zu\t%s\n", family, drawn.text.c_str(),
                        answered ? 1 : 0, written.size(), written.c_str());
        }
        if (drawn.covered) {
            EXPECT_TRUE(answered) << written;
        }
        if (!answered) {
            return;
        }
        if (drawn.realFactors) {
            EXPECT_FALSE(SurveyHoldsImaginary(answer.get())) << written;
        }
        // Every drawn integrand is exact: so is its answer.
        EXPECT_FALSE(SurveyHoldsFloat(answer.get())) << written;
        EXPECT_LE(written.size(), SURVEY_SIZE_RATIO * drawn.text.size()) << written;
        for (size_t k = 0; k < as.size(); ++k) {
            const OwnedObj integrand(SurveyAtConstants(f.get(), as[k]));
            const OwnedObj value(SurveyAtConstants(answer.get(), as[k]));
            const test::SlopeCheck check = test::CheckSlopeOnRealLine(
                integrand.get(), value.get(), x.get(), ++seed, -6, 6, SURVEY_POINTS);
            EXPECT_EQ(check.failure, "") << "a = " << as[k];
            if (k == 0) {
                EXPECT_TRUE(test::CoversEverySide(check.points, drawn.poles))
                    << check.points.size();
            }
        }
    }

    static constexpr int32_t SURVEY_POINTS = 80;
    bool print = false;
    uint64_t seed = 0;
};

TEST_F(RationalSurvey, DrawnIntegralsAreAnsweredAndDifferentiateBack) {
    SurveyAnswers answers;
    std::mt19937 rng(SURVEY_SEED);
    const int32_t numeric = print ? SURVEY_FULL_NUMERIC_COUNT : SURVEY_NUMERIC_COUNT;
    const int32_t symbolic = print ? SURVEY_FULL_SYMBOLIC_COUNT : SURVEY_SYMBOLIC_COUNT;
    for (int32_t n = 0; n < numeric; ++n) {
        Survey(DrawNumeric(rng), "numeric", {SURVEY_A});
    }
    // Nothing known of a: answers must hold for a negative a too.
    for (int32_t n = 0; n < symbolic; ++n) {
        Survey(DrawSymbolic(rng, false), "unknown", {SURVEY_A, -SURVEY_A});
    }
    (void)AddStatement("a>0");
    RebuildKnowledge(root());
    for (int32_t n = 0; n < symbolic; ++n) {
        Survey(DrawSymbolic(rng, true), "positive", {SURVEY_A});
    }
    EXPECT_TRUE(answers.others.empty()) << answers.others.front();
}

} // namespace
} // namespace qv
