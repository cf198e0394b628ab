// Integrals of rational functions through the expansion rule for integrals.

#include "math/integrate_rational.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "inttable/int_table.h"
#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/declarations.h"
#include "math/expand.h"
#include "math/integration.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "support/expr_text.h"
#include "support/scripted_answers.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

using test::AlgebraFunction;
using test::Applied;

// The differential d stays the built-in symbol here, unlike in the algebra fixture.
class RationalIntegrals : public test::IntegrationFixture {
public:
    ~RationalIntegrals() override {
        _autoReSimplify = false;
        ClearMainVar();
    }
    RationalIntegrals(const RationalIntegrals&) = delete;
    RationalIntegrals& operator=(const RationalIntegrals&) = delete;
    RationalIntegrals(RationalIntegrals&&) = delete;
    RationalIntegrals& operator=(RationalIntegrals&&) = delete;

protected:
    RationalIntegrals() {
        _autoReSimplify = true;
        ClearMainVar();
    }
};

MathObj RationalSimplified(MathObj obj) {
    return SimplifyRepeated(IntegrateRational(obj));
}

struct RationalCase {
    const char* name = "";
    const char* integral = "";
    const char* expected = "";
};

constexpr RationalCase RATIONAL_CASES[] = {
    {"DividesFirst", "Integral((x^3+1)/(x+1)*d*x)", "1/3*x^3-1/2*x^2+x"},
    {"SquarePlusOneIsArctan", "Integral(1/(x^2+1)*d*x)", "arctan(x)"},
    {"SquareMinusOneIsArctanh", "Integral(1/(x^2-1)*d*x)", "-artanh(x)"},
    {"SlopeOfDenominatorIsLogarithm", "Integral((2*x+2)/(x^2+2*x+5)*d*x)", "ln(x^2+2*x+5)"},
    {"PerfectSquareIsReciprocal", "Integral(1/(x^2+2*x+1)*d*x)", "-1/(x+1)"},
    {"LinearDenominator", "Integral(1/(2*x+1)*d*x)", "1/2*ln(2*x+1)"},
    {"CubicDenominatorSplits", "Integral(1/(x^3-x)*d*x)", "-ln(x)+1/2*ln(x+1)+1/2*ln(x-1)"},
    {"ConstantVariableRefused", "Integral(1/(x^2+1)*d*a)", "E66225"},
};

TEST_F(RationalIntegrals, IntegratesEachShapeOfDenominator) {
    for (const RationalCase& c : RATIONAL_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(RationalSimplified, c.integral), c.expected) << c.integral;
    }
}

// Integrals the rule does not take come back untouched, unsimplified.
constexpr RationalCase UNTOUCHED[] = {
    {"NotAPolynomialDenominator", "Integral(1/sin(x)*d*x)", "Integral(1/(sin(x))*d*x)"},
    {"NoQuotient", "Integral(x*y*d*x)", "Integral(x*y*d*x)"},
    {"Definite", "Integral(1/(x^2+1)*d*x):(0):(1)", "Integral(1/(x^2+1)*d*x):(0):(1)"},
    {"NoDifferential", "Integral(1/(x^2+1))", "Integral(1/(x^2+1))"},
};

TEST_F(RationalIntegrals, LeavesOtherIntegralsAlone) {
    for (const RationalCase& c : UNTOUCHED) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(IntegrateRational, c.integral), c.expected) << c.integral;
    }
}

TEST_F(RationalIntegrals, ExpandingAnIntegralDividesFirst) {
    for (const AlgebraFunction expand : {MiniExpandOne, ExpandOne}) {
        EXPECT_EQ(Applied(expand, "Integral((x^3+1)/(x+1)*d*x)"), "1/3*x^3-1/2*x^2+x");
    }
}

TEST_F(RationalIntegrals, OneArbitraryConstantForTheWhole) {
    _arbitraryConstants = true;
    const std::string value = Applied(IntegrateRational, "Integral((x^2+1)/(x^2-1)*d*x)");
    _arbitraryConstants = false;
    // x + the fraction's part + one generated constant, never one per part.
    EXPECT_EQ(std::count(value.begin(), value.end(), '_'), 1) << value;
}

// Integrands Expand once left half-done, the quotient split over its denominator before the
// rule saw it. Each answer's slope is the integrand on every side of every pole (listed).
struct PoleCase {
    const char* integrand = "";
    std::vector<double> poles;
};

const PoleCase WHOLE_QUOTIENTS[] = {
    {"(5*x+3)/(x^2+2*x-3)", {-3, 1}},        {"(2*x+5)/(x^2+2*x-3)", {-3, 1}},
    {"(x-3)/(x^3+3*x^2+2*x)", {-2, -1, 0}},  {"(x-1)/(x^2+2*x+2)", {}},
    {"(4*x^2+5*x+7)/(4*x^2+4*x+5)", {}},     {"(2*x+3)/(x^3+3*x)", {0}},
    {"(2*x+1)/(4*x^2+12*x-7)", {-3.5, 0.5}}, {"x^5/(x+3)^2", {-3}},
    {"(x+1)/(x^2-3*x+2)", {1, 2}},
};

TEST_F(RationalIntegrals, ExpandTakesTheQuotientWholeAndAnswersOnEverySideOfItsPoles) {
    const OwnedObj x(test::ReadBound("x"));
    uint64_t seed = 1;
    for (const PoleCase& c : WHOLE_QUOTIENTS) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj f(test::ReadBound(c.integrand));
        const OwnedObj answer(
            ExpandOne(test::ReadBound(std::string("Integral(") + c.integrand + "*d*x)")));
        if (test::HoldsIntegral(answer.get())) {
            ADD_FAILURE() << "unsolved: " << test::WriteExpr(answer.get());
            continue;
        }
        const test::SlopeCheck check =
            test::CheckSlopeOnRealLine(f.get(), answer.get(), x.get(), ++seed, -6, 6, 80);
        EXPECT_EQ(check.failure, "");
        EXPECT_TRUE(test::CoversEverySide(check.points, c.poles)) << check.points.size();
    }
}

struct SolvedCase {
    const char* integrand = "";
    bool solved = true; // false: stays unsolved
};

// Quadratic denominators with symbolic coefficients. A discriminant that simplifies to a
// number chooses the form (4 a^2 b^2 - (2 a b)^2 is 0: the square of b x + a); one whose sign
// stays unknown leaves the integral unsolved rather than divide by a root that may be 0.
constexpr SolvedCase SYMBOLIC[] = {
    {"1/(b^2*x^2+2*a*b*x+a^2)", true}, {"x/(b^2*x^2+2*a*b*x+a^2)", true}, {"1/(x^2+a)", false},
    {"(x+1)/(a*x^2+b)", false},        {"1/(x^2+2*x+5)", true},
};

TEST_F(RationalIntegrals, ASymbolicDiscriminantIsSimplifiedOrLeftUnsolved) {
    DeclareVar("b", CLASS_CONSTANT, root());
    RebuildKnowledge(root());
    const OwnedObj x(test::ReadBound("x"));
    const OwnedObj a(test::ReadBound("a"));
    const OwnedObj b(test::ReadBound("b"));
    for (const SolvedCase& c : SYMBOLIC) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj integrand(test::ReadBound(c.integrand));
        const OwnedObj answer(
            RationalSimplified(test::ReadBound(std::string("Integral(") + c.integrand + "*d*x)")));
        EXPECT_EQ(test::HoldsIntegral(answer.get()), !c.solved) << test::WriteExpr(answer.get());
        if (c.solved) {
            EXPECT_EQ(test::AntiderivativeFailure(integrand.get(), answer.get(), x.get(),
                                                  {{a.get(), 2}, {b.get(), 3}}),
                      "");
        }
    }
}

// Denominators of many repeated factors, expanded as the Expand command does and simplified
// (the table answering the quadratic parts): coefficient systems of 10, 6 and 12 unknowns,
// solved by elimination where inverting through cofactors took minutes. The cube of an
// irreducible quadratic other than x^2 + a has no rule in the table: its parts stay unsolved.
constexpr SolvedCase REPEATED[] = {
    {"x^3/(1+x)^10", true},
    {"(x+1)/(x^2+2*x+2)^3", false},
    {"x/((x+1)^6*(x^2+1)^3)", true},
};

TEST_F(RationalIntegrals, ManyRepeatedFactorsAreSplitQuickly) {
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    const OwnedObj x(test::ReadBound("x"));
    for (const SolvedCase& c : REPEATED) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj f(test::ReadBound(c.integrand));
        const OwnedObj answer(SimplifyRepeated(
            ExpandOne(test::ReadBound(std::string("Integral(") + c.integrand + "*d*x)"))));
        EXPECT_EQ(test::HoldsIntegral(answer.get()), !c.solved) << test::WriteExpr(answer.get());
        if (c.solved) {
            EXPECT_EQ(test::CheckSlopeOnRealLine(f.get(), answer.get(), x.get(), 7).failure, "");
        }
    }
}

// obj with the constants a and b given values.
MathObj WithConstants(MathObj obj, double a, double b) {
    const OwnedObj aName(test::ReadBound("a"));
    const OwnedObj bName(test::ReadBound("b"));
    const OwnedObj aValue(NewRealObj(a));
    const OwnedObj bValue(NewRealObj(b));
    OwnedObj at(ReplaceAllObj(DupObj(obj), aName.get(), aValue.get()));
    return ReplaceAllObj(at.release(), bName.get(), bValue.get());
}

// Whether obj is real at every point drawn from [-6, 6] where it has a value.
std::string NotRealAt(MathObj obj, MathObj x, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> draw(-6, 6);
    for (int32_t k = 0; k < 20; ++k) {
        const double t = draw(random);
        const std::optional<NumericScalar> v = test::ValueWith(obj, {{x, t}});
        if (v && std::fabs(v->im) > 1e-12 * (1 + std::fabs(v->re))) {
            return "imaginary part " + std::to_string(v->im) + " at x = " + std::to_string(t);
        }
    }
    return "";
}

struct KnownSignCase {
    const char* integrand = "";
    std::vector<double> values; // of a; b is 0.6
};

// Quadratic denominators in the constant a whose discriminant is not a number but whose sign
// the knowledge fixes: a square (4 a^2), or a > 0. Expand answers each in the form that is
// real for it, an arctangent over the root of the discriminant.
const KnownSignCase NOTHING_KNOWN_OF_A[] = {
    {"(a+x)/(a^2+x^2)", {1.7, -1.7}},
    {"(x+3)/(x^2+4*a^2)", {1.7, -1.7}},
};
const KnownSignCase POSITIVE_A[] = {
    {"(a+x)/(a^2+x^2)", {1.7}}, {"(1+x)/(a^2+x^2)", {1.7}},    {"(x-a)/(x^2+a^2)", {1.7}},
    {"(b+x)/(a^2+x^2)", {1.7}}, {"(x+1)/(x^2+a)", {1.7, 0.3}}, {"(x+3)/(x^2+4*a^2)", {1.7}},
};

TEST_F(RationalIntegrals, DiscriminantsOfKnownSignGiveTheRealForm) {
    test::ScriptedAnswers answers;
    DeclareVar("b", CLASS_CONSTANT, root());
    RebuildKnowledge(root());
    const OwnedObj x(test::ReadBound("x"));
    uint64_t seed = 76;
    const auto check = [&](const KnownSignCase& c) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj f(test::ReadBound(c.integrand));
        const OwnedObj answer(
            ExpandOne(test::ReadBound(std::string("Integral(") + c.integrand + "*d*x)")));
        ASSERT_FALSE(test::HoldsIntegral(answer.get())) << test::WriteExpr(answer.get());
        for (const double a : c.values) {
            SCOPED_TRACE("a = " + std::to_string(a));
            const OwnedObj integrand(WithConstants(f.get(), a, 0.6));
            const OwnedObj value(WithConstants(answer.get(), a, 0.6));
            const test::SlopeCheck slope =
                test::CheckSlopeOnRealLine(integrand.get(), value.get(), x.get(), ++seed);
            EXPECT_EQ(slope.failure, "");
            EXPECT_GT(slope.points.size(), 40U);
            EXPECT_EQ(NotRealAt(value.get(), x.get(), seed), "") << test::WriteExpr(answer.get());
        }
    };
    for (const KnownSignCase& c : NOTHING_KNOWN_OF_A) {
        check(c);
    }
    (void)AddStatement("a>0");
    RebuildKnowledge(root());
    for (const KnownSignCase& c : POSITIVE_A) {
        check(c);
    }
}

// Integrands over x^2 - a, answered by the table's rows that take sqrt(a). With nothing known
// of a the answer is left or holds for both signs (a Conditional on the sign); with a > 0 it
// is given and holds. Checked by value at a of both signs, beyond 1 and below it: a row for
// a > 0 taken at a < 0 is 0 there (abs(x - sqrt(a)) = abs(x + sqrt(a))), and misses.
constexpr const char* OVER_SQUARE_MINUS_A[] = {
    "1/(x^2-a)",     "4/(x^2-a)",     "1/(a-x^2)",         "x^2/(x^2-a)",
    "1/(x^2-a)^2",   "1/(x^2-4*a)",   "1/((x-1)*(x^2-a))", "(2*x+a)/(x^2-a)",
    "(x+1)/(x^2-a)", "(x+a)/(x^2-a)", "(x^3+1)/(x^2-a)",
};

// Builds the integral table, as often as asked, and declines the long expansions.
class TableAnswers final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        EXPECT_TRUE(runner == "RunLoadIntTablesDialog" || runner == "RunBigExpandDialog") << runner;
        return runner == "RunLoadIntTablesDialog" ? 1 : 0;
    }

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

TEST_F(RationalIntegrals, RowsForOneSignOfAHoldForTheSignTheyAreGivenFor) {
    TableAnswers answers;
    const OwnedObj x(test::ReadBound("x"));
    uint64_t seed = 84;
    // Whether the answer, by the integration rules and by the Expand command, was given; each
    // answer given is checked at every value of a in `as`.
    const auto check = [&](const char* integrand, const std::vector<double>& as) {
        SCOPED_TRACE(integrand);
        const OwnedObj f(test::ReadBound(integrand));
        const std::string integral = std::string("Integral(") + integrand + "*d*x)";
        std::vector<bool> answered;
        for (const bool expand : {false, true}) {
            SCOPED_TRACE(expand ? "expanded" : "integrated");
            OwnedObj answer(test::ReadBound(integral));
            answer.reset(SimplifyRepeated(expand ? ExpandOne(answer.release())
                                                 : EvaluateIntegral(answer.release())));
            answered.push_back(!test::HoldsIntegral(answer.get()));
            if (!answered.back()) {
                continue;
            }
            for (const double a : as) {
                SCOPED_TRACE("a = " + std::to_string(a));
                const OwnedObj atA(WithConstants(f.get(), a, 0.6));
                const OwnedObj value(WithConstants(answer.get(), a, 0.6));
                const test::SlopeCheck slope =
                    test::CheckSlopeOnRealLine(atA.get(), value.get(), x.get(), ++seed, -6, 6, 80);
                EXPECT_EQ(slope.failure, "");
                EXPECT_GT(slope.points.size(), 40U);
            }
        }
        return answered;
    };
    for (const char* integrand : OVER_SQUARE_MINUS_A) {
        (void)check(integrand, {1.7, 0.3, -1.7, -0.3, -3});
    }
    (void)AddStatement("a>0");
    RebuildKnowledge(root());
    for (const char* integrand : OVER_SQUARE_MINUS_A) {
        const std::vector<bool> answered = check(integrand, {1.7, 0.3, 3});
        EXPECT_TRUE(answered[0] || answered[1]) << integrand << " left with a > 0";
    }
}

bool HoldsFloat(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) { found = found || ObjType(o) == OBJ_REAL; });
    return found;
}

// Denominators whose factors over the reals are found only numerically (x^6 + 2 has none
// with rational coefficients): the answer, if any, is exact, with no floating-point
// coefficient and no rounding residue such as 7.9e-17 ln(...), and it differentiates back.
const PoleCase EXACT_INTEGRANDS[] = {
    {"1/(x^6+2)", {}},
    {"x/(x^6+2)", {}},
    {"1/((5*x-2)*(x^6+2))", {0.4}},
    {"1/(x^5-2)", {1.148698354997035}},
    {"(x+1)/(x^6+3)", {}},
    {"1/(x^4+2)", {}},
    {"1/((5*x-2)*(x^4+3))", {0.4}},
};

TEST_F(RationalIntegrals, ExactIntegrandsGetExactAnswersOrNone) {
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    const OwnedObj x(test::ReadBound("x"));
    uint64_t seed = 5;
    for (const PoleCase& c : EXACT_INTEGRANDS) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj f(test::ReadBound(c.integrand));
        const OwnedObj answer(SimplifyRepeated(
            ExpandOne(test::ReadBound(std::string("Integral(") + c.integrand + "*d*x)"))));
        const std::string written = test::WriteExpr(answer.get());
        EXPECT_FALSE(HoldsFloat(answer.get())) << written;
        if (test::HoldsIntegral(answer.get())) {
            continue;
        }
        const test::SlopeCheck check =
            test::CheckSlopeOnRealLine(f.get(), answer.get(), x.get(), ++seed, -6, 6, 80);
        EXPECT_EQ(check.failure, "");
    }
}

bool HoldsImaginaryUnit(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || (ObjType(o) == OBJ_VAR && SymbolCodeOf(o) == IMAGINARY_UNIT_CODE);
    });
    return found;
}

// Real integrands whose denominators have complex roots but factor over the reals into linear
// and quadratic factors: the answer holds no complex constant, stays short, and differentiates
// back on every side of every pole.
const PoleCase REAL_FACTORS[] = {
    {"(x+1)/(x^3-1)", {1}}, {"(x^2+1)/(x^3+1)", {-1}},    {"1/(x^3+8)", {-2}},
    {"x/(x^4+4)", {}},      {"(x^2-3)/(x^4-1)", {-1, 1}},
};
// Far above the real answers (at most about 90 characters); complex constants left
// unmultiplied ran past 800.
constexpr size_t REAL_ANSWER_LENGTH = 200;

TEST_F(RationalIntegrals, RealFactorsGiveRealAnswers) {
    const OwnedObj x(test::ReadBound("x"));
    uint64_t seed = 6;
    for (const PoleCase& c : REAL_FACTORS) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj f(test::ReadBound(c.integrand));
        const OwnedObj answer(
            ExpandOne(test::ReadBound(std::string("Integral(") + c.integrand + "*d*x)")));
        const std::string written = test::WriteExpr(answer.get());
        ASSERT_FALSE(test::HoldsIntegral(answer.get())) << written;
        EXPECT_FALSE(HoldsImaginaryUnit(answer.get())) << written;
        EXPECT_LE(written.size(), REAL_ANSWER_LENGTH) << written;
        const test::SlopeCheck check =
            test::CheckSlopeOnRealLine(f.get(), answer.get(), x.get(), ++seed, -6, 6, 80);
        EXPECT_EQ(check.failure, "");
        EXPECT_TRUE(test::CoversEverySide(check.points, c.poles)) << check.points.size();
    }
}

// Builds the integral table and takes every long expansion, as a user who says yes does.
class LongExpansionAnswers final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        EXPECT_TRUE(runner == "RunLoadIntTablesDialog" || runner == "RunBigExpandDialog") << runner;
        return 1;
    }

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// The values of a each answer is checked at: both signs, below 1 and beyond it.
const std::vector<double> EVERY_SIGN{0.3, -0.3, 1.7, -1.7, -3};

// Expand on the integral of `integrand`, again while an integral is left (as a user presses
// it once more on the part left), at most twice; then simplified.
MathObj ExpandedUntilAnswered(const std::string& integrand) {
    OwnedObj answer(ExpandOne(test::ReadBound("Integral(" + integrand + "*d*x)")));
    if (test::HoldsIntegral(answer.get())) {
        answer.reset(ExpandOne(answer.release()));
    }
    return SimplifyRepeated(answer.release());
}

// Whether the answer's slope is the integrand on the real line at every value of a in `as`;
// the first failure, or empty.
std::string SlopeFailureAt(MathObj integrand, MathObj answer, const std::vector<double>& as,
                           uint64_t& seed) {
    const OwnedObj x(test::ReadBound("x"));
    for (const double a : as) {
        const OwnedObj atA(WithConstants(integrand, a, 0.6));
        const OwnedObj value(WithConstants(answer, a, 0.6));
        const test::SlopeCheck slope =
            test::CheckSlopeOnRealLine(atA.get(), value.get(), x.get(), ++seed, -6, 6, 80);
        if (!slope.failure.empty() || slope.points.size() < 30) {
            return "a = " + std::to_string(a) + ": " + std::to_string(slope.points.size()) +
                   " points; " + slope.failure;
        }
    }
    return "";
}

// Denominators with a double root in a: the root formulas write it with sqrt((2 a)^2 -
// 4 a^2), 0 for every a, and the two equal roots, taken as distinct, were divided by their
// difference. The answer is now given, and right at every sign of a.
constexpr const char* DOUBLE_ROOTS[] = {
    "1/(x^2-a)^2", "1/(a-x^2)^2", "1/(a+x^2)^2", "x^2/(a-x^2)^2", "(x^3+1)/((x+a)^2*x)",
};

TEST_F(RationalIntegrals, EqualRootsInASymbolAreOneRepeatedFactor) {
    LongExpansionAnswers answers;
    uint64_t seed = 92;
    for (const char* integrand : DOUBLE_ROOTS) {
        SCOPED_TRACE(integrand);
        const OwnedObj f(test::ReadBound(integrand));
        const OwnedObj answer(ExpandedUntilAnswered(integrand));
        const std::string written = test::WriteExpr(answer.get());
        ASSERT_FALSE(test::HoldsIntegral(answer.get())) << written;
        EXPECT_EQ(SlopeFailureAt(f.get(), answer.get(), EVERY_SIGN, seed), "");
    }
}

// Partial fractions whose coefficients have denominators near 140201: their sums overflow
// 32 bits unless reduced first, and were given as rounded decimals.
TEST_F(RationalIntegrals, CoefficientsOverLargeDenominatorsStayExact) {
    LongExpansionAnswers answers;
    const char* integrand = "(-2*x^3+x^2-1)/((x^3+2)*(x^2+x+5)*(x^2-2))";
    const OwnedObj f(test::ReadBound(integrand));
    const OwnedObj answer(ExpandedUntilAnswered(integrand));
    const std::string written = test::WriteExpr(answer.get());
    ASSERT_FALSE(test::HoldsIntegral(answer.get())) << written;
    EXPECT_FALSE(HoldsFloat(answer.get())) << written;
    EXPECT_NE(written.find("4153/140201*sqrt(19)"), std::string::npos) << written;
    uint64_t seed = 140201;
    EXPECT_EQ(SlopeFailureAt(f.get(), answer.get(), {0}, seed), "");
}

// Cubic denominators x^3 + c, answered by the table's rows written with the real cube root
// of c, at every sign of c: real answers, and short (the rows' own form).
constexpr const char* CUBES[] = {
    "1/(x^3-2)", "x/(x^3-2)", "1/((x^3-2)*x^2)", "1/(x^3-1)^2", "x/(x^3-1)^2",
    "1/(x^3+a)", "x/(x^3+a)", "1/((x^3+a)*x^2)", "1/(x^3+a)^2", "x/(x^3+a)^2",
};
constexpr const char* CUBES_OF_POSITIVE_A[] = {"1/(x^3+a^3)", "1/(x^3-a^3)", "x/(x^3+a^3)"};
// The rows' answers run to about 170 characters; complex partial fractions ran past 220.
constexpr size_t CUBE_ANSWER_LENGTH = 200;

TEST_F(RationalIntegrals, CubicDenominatorsAreAnsweredAtEverySign) {
    TableAnswers answers;
    uint64_t seed = 1338;
    const auto check = [&](const char* integrand, const std::vector<double>& as) {
        SCOPED_TRACE(integrand);
        const OwnedObj f(test::ReadBound(integrand));
        const OwnedObj answer(SimplifyRepeated(
            EvaluateIntegral(test::ReadBound(std::string("Integral(") + integrand + "*d*x)"))));
        const std::string written = test::WriteExpr(answer.get());
        ASSERT_FALSE(test::HoldsIntegral(answer.get())) << written;
        EXPECT_FALSE(HoldsImaginaryUnit(answer.get())) << written;
        EXPECT_LE(written.size(), CUBE_ANSWER_LENGTH) << written;
        EXPECT_EQ(SlopeFailureAt(f.get(), answer.get(), as, seed), "");
    };
    for (const char* integrand : CUBES) {
        check(integrand, EVERY_SIGN);
    }
    (void)AddStatement("a>0");
    RebuildKnowledge(root());
    for (const char* integrand : CUBES_OF_POSITIVE_A) {
        check(integrand, {0.3, 1.7, 3});
    }
}

// Builds the integral table and counts the long-expansion questions, each declined.
class CountedDeclines final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        asked += runner == "RunBigExpandDialog" ? 1 : 0;
        return runner == "RunLoadIntTablesDialog" ? 1 : 0;
    }
    int32_t asked = 0;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// (x^4 + 2 x^2 + 2)^2 has four double complex roots, which the root formulas write over
// nested radicals, each twice in different forms. Partial fractions over them cannot be
// taken; Expand, and Expand again on the integrals it leaves, asks about them at most once.
TEST_F(RationalIntegrals, RepeatedComplexRootsWrittenApartAskAtMostOnce) {
    CountedDeclines answers;
    OwnedObj answer(ExpandOne(test::ReadBound("Integral(x*(x^2+1)^3/(x^4+2*x^2+2)^2*d*x)")));
    ASSERT_TRUE(test::HoldsIntegral(answer.get())) << test::WriteExpr(answer.get());
    answer.reset(ExpandOne(answer.release()));
    EXPECT_LE(answers.asked, 1) << test::WriteExpr(answer.get());
}

} // namespace
} // namespace qv
