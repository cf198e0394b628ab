// Rewrites that hold on part of the domain only, checked by value: an inverse function
// undoing its function, powers and roots of bases that may be negative, derivatives and
// antiderivatives beyond (-1, 1). The expression before and after the command are evaluated
// at seeded random real points, negative ones and ones beyond +-1 among them; wherever both
// have a value they must agree.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/types.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

constexpr uint32_t SEED = 56;
constexpr int32_t POINTS = 40;
constexpr double RELATIVE = 1e-9;
// Values this large are taken to be near a pole and the point is skipped.
constexpr double NEAR_POLE = 1e6;

using Value = std::complex<double>;

class BranchValues : public test::AlgebraFixture {
protected:
    BranchValues() {
        x.reset(test::ReadBound("x"));
        y.reset(test::ReadBound("y"));
    }

    // obj at x = u, y = v; null where it has no finite value.
    [[nodiscard]] std::optional<Value> At(MathObj obj, double u, double v) const {
        const std::optional<NumericScalar> s = test::ValueWith(obj, {{x.get(), u}, {y.get(), v}});
        if (!s || !std::isfinite(s->re) || !std::isfinite(s->im) ||
            std::hypot(s->re, s->im) > NEAR_POLE) {
            return std::nullopt;
        }
        return Value(s->re, s->im);
    }

    // Empty when before and after agree at every random point where both have a value (and
    // they do at some); else the first point where they differ.
    [[nodiscard]] std::string Disagreement(MathObj before, MathObj after) const {
        std::mt19937 rng(SEED);
        std::uniform_real_distribution<double> spread(-3.5, 3.5);
        int32_t compared = 0;
        for (int32_t i = 0; i < POINTS; ++i) {
            const double u = spread(rng);
            const double v = spread(rng);
            const std::optional<Value> b = At(before, u, v);
            const std::optional<Value> a = At(after, u, v);
            if (!b || !a) {
                continue;
            }
            ++compared;
            if (std::abs(*a - *b) > RELATIVE * std::max(1.0, std::abs(*b))) {
                return "at x = " + std::to_string(u) + ", y = " + std::to_string(v) + ": " +
                       std::to_string(b->real()) + "+" + std::to_string(b->imag()) + "i against " +
                       std::to_string(a->real()) + "+" + std::to_string(a->imag()) + "i for " +
                       test::WriteExpr(after);
            }
        }
        return compared > 0 ? "" : "no point to compare at: " + test::WriteExpr(after);
    }

    OwnedObj x;
    OwnedObj y;
};

std::string Simplified(MathObj obj) {
    const OwnedObj result(SimplifyRepeated(DupObj(obj)));
    return test::WriteExpr(result.get());
}

// Simplify keeps the value of each, and the expression where it cannot tell.
TEST_F(BranchValues, InverseFunctionsCancelOnlyWhereTheyUndoTheirFunction) {
    const char* const cases[] = {
        "arcsin(sin(x))",  "arccos(cos(x))",  "arctan(tan(2*x))", "arcsec(sec(x))",
        "arccsc(csc(x))",  "arccot(cot(x))",  "arcosh(cosh(x))",  "arsech(sech(x))",
        "arsinh(sinh(x))", "artanh(tanh(x))", "ln(exp(x))",       "sin(arcsin(x))",
        "cos(arccos(x))",  "tan(arctan(x))",  "exp(ln(x))",       "cosh(arcosh(x))",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const OwnedObj before(test::ReadBound(text));
        const OwnedObj after(SimplifyRepeated(DupObj(before.get())));
        EXPECT_EQ(Disagreement(before.get(), after.get()), "");
    }
    // A function of its inverse cancels everywhere; ln(exp x) for a real x.
    for (const char* text :
         {"sin(arcsin(x))", "exp(ln(x))", "cosh(arcosh(x))", "ln(exp(x))", "arsinh(sinh(x))"}) {
        const OwnedObj before(test::ReadBound(text));
        EXPECT_EQ(Simplified(before.get()), "x") << text;
    }
    const OwnedObj kept(test::ReadBound("arcsin(sin(x))"));
    EXPECT_EQ(Simplified(kept.get()), test::Normal("arcsin(sin(x))"));
}

// Bounds in force put x inside the principal range, and the inverse cancels again.
TEST_F(BranchValues, BoundsInForceLetTheInverseCancel) {
    (void)AddStatement("x>=0");
    (void)AddStatement("x<=1");
    RebuildKnowledge(root());
    for (const char* text : {"arcsin(sin(x))", "arccos(cos(x))", "arcosh(cosh(x))"}) {
        const OwnedObj before(test::ReadBound(text));
        EXPECT_EQ(Simplified(before.get()), "x") << text;
    }
    // 2 x reaches 2, beyond pi/2.
    const OwnedObj twice(test::ReadBound("arcsin(sin(2*x))"));
    EXPECT_EQ(Simplified(twice.get()), test::Normal("arcsin(sin(2*x))"));
}

// Even roots of powers and products of bases that may be negative.
TEST_F(BranchValues, RootsAndPowersKeepTheirValueForNegativeBases) {
    const char* const cases[] = {
        "sqrt(x*y)-sqrt(x)*sqrt(y)",
        "(x^4)^(1/4)",
        "(x^2)^(1/2)",
        "sqrt(x^2)",
        "sqrt(-x)",
        "sqrt(-x)*sqrt(x)",
        "sqrt(x^3)",
        "sqrt(x^3)*x",
        "sqrt(x^3)*sqrt(x^3)",
        "sqrt(x)*sqrt(x)",
        "(x^2)^(3/2)",
        "(x^3)^(1/3)",
        "(x^2)^(1/3)",
        "(x^(2/3))^(3/2)",
        "sqrt(x^2*y^2)",
        "sqrt(x)^(2/3)",
        "(-x)^(1/2)",
        "(-x)^(1/3)",
        "root(x^2):(4)",
        "root(x):(3)*root(y):(3)",
        "root(x):(4)*root(y):(4)",
        "(x+1)^(1/2)*(x-1)^(1/2)",
        "sqrt(x^4)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const OwnedObj before(test::ReadBound(text));
        const OwnedObj after(SimplifyRepeated(DupObj(before.get())));
        EXPECT_EQ(Disagreement(before.get(), after.get()), "");
    }
    const OwnedObj square(test::ReadBound("sqrt(x^2)"));
    EXPECT_EQ(Simplified(square.get()), test::Normal("abs(x)"));
    const OwnedObj fourth(test::ReadBound("(x^4)^(1/4)"));
    EXPECT_EQ(Simplified(fourth.get()), test::Normal("abs(x)"));
    const OwnedObj cube(test::ReadBound("(x^3)^(1/3)"));
    EXPECT_EQ(Simplified(cube.get()), "x");
}

// A variable known to be positive keeps the familiar results.
TEST_F(BranchValues, PositiveVariablesKeepTheFamiliarForms) {
    (void)AddStatement("x>0");
    (void)AddStatement("y>0");
    RebuildKnowledge(root());
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"sqrt(x^2)", "x"},       {"(x^4)^(1/4)", "x"},      {"sqrt(x)*sqrt(y)", "sqrt(x*y)"},
        {"sqrt(x^3)", "x^(3/2)"}, {"sqrt(-x)", "i*sqrt(x)"},
    };
    for (const auto& c : cases) {
        const OwnedObj before(test::ReadBound(c.before));
        EXPECT_EQ(Simplified(before.get()), test::Normal(c.after)) << c.before;
    }
}

// d/dx f agrees with the slope of f's values, inside (-1, 1) and beyond it: the derivative
// rules and the numeric values take the same branch.
TEST_F(BranchValues, DerivativesMatchTheSlopeOfTheValues) {
    const char* const functions[] = {
        "arcsin(x)", "arccos(x)",      "arcsec(x)", "arccsc(x)", "arctan(x)",   "arccot(x)",
        "arcosh(x)", "artanh(x)",      "arcoth(x)", "arsinh(x)", "sqrt(-x)",    "sqrt(x)",
        "ln(x)",     "arccos(cos(x))", "sqrt(x^2)", "arcsch(x)", "sqrt(1-x^2)",
    };
    std::mt19937 rng(SEED);
    std::uniform_real_distribution<double> spread(-3.5, 3.5);
    for (const char* text : functions) {
        SCOPED_TRACE(text);
        const OwnedObj f(test::ReadBound(text));
        const OwnedObj slope(DerivativeWrt(f.get(), x.get()));
        ASSERT_NE(slope, nullptr);
        int32_t compared = 0;
        for (int32_t i = 0; i < POINTS; ++i) {
            const double u = spread(rng);
            const double h = 1e-6;
            const std::optional<Value> up = At(f.get(), u + h, 0);
            const std::optional<Value> down = At(f.get(), u - h, 0);
            const std::optional<Value> d = At(slope.get(), u, 0);
            // Away from branch points: the two steps must see the same side.
            const std::optional<Value> farUp = At(f.get(), u + 8 * h, 0);
            const std::optional<Value> farDown = At(f.get(), u - 8 * h, 0);
            if (!up || !down || !d || !farUp || !farDown) {
                continue;
            }
            const Value difference = (*up - *down) / (2 * h);
            const Value wide = (*farUp - *farDown) / (16 * h);
            if (std::abs(difference - wide) > 1e-3 * std::max(1.0, std::abs(difference))) {
                continue;
            }
            ++compared;
            EXPECT_LT(std::abs(difference - *d), 1e-5 * std::max(1.0, std::abs(*d)))
                << "at x = " << u << ": slope " << difference << ", derivative " << *d << " ("
                << test::WriteExpr(slope.get()) << ")";
        }
        EXPECT_GT(compared, 0);
    }
}

// J, Y, I, K, Ai, Bi have values for real arguments only: of a complex one the call stays.
TEST_F(BranchValues, BesselFunctionsOfComplexArgumentsStay) {
    for (const char* text : {"J(1+i)", "Y(2*i)", "Ai(i)"}) {
        const OwnedObj before(test::ReadBound(text));
        EXPECT_EQ(Simplified(before.get()), test::Normal(text)) << text;
    }
    const OwnedObj real(test::ReadBound("J(0)"));
    EXPECT_EQ(Simplified(real.get()), "1");
}

class BranchIntegrals : public BranchValues {};

// Each answer differentiates back to its integrand on both sides of the gap in its domain.
TEST_F(BranchIntegrals, AntiderivativesHoldOnTheWholeRealDomain) {
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    const AutoSimplifyForced on;
    const char* const integrands[] = {
        "arcsec(x)",         "arccsc(x)", "sqrt((x+1)/(2*x+3))", "sqrt((3*x+1)/(2*x+3))",
        "sqrt((x+1)/(x+3))", "sqrt(x^2)", "arccos(cos(x))",
    };
    for (const char* text : integrands) {
        SCOPED_TRACE(text);
        const OwnedObj integrand(test::ReadBound(text));
        const OwnedObj answer(
            SimplifyRepeated(test::ReadBound(std::string("Integral(") + text + "*d*x)")));
        if (test::HoldsIntegral(answer.get())) {
            continue;
        }
        int32_t compared = 0;
        for (const double at : {-3.4, -2.9, -2.27, -1.6, 1.3, 2.2, 3.1}) {
            const double h = 1e-6;
            const std::optional<Value> f = At(integrand.get(), at, 0);
            const std::optional<Value> up = At(answer.get(), at + h, 0);
            const std::optional<Value> down = At(answer.get(), at - h, 0);
            if (!f || f->imag() != 0 || !up || !down) {
                continue;
            }
            ++compared;
            const double slope = (up->real() - down->real()) / (2 * h);
            EXPECT_LT(std::abs(slope - f->real()), 1e-5 * std::max(1.0, std::abs(f->real())))
                << "at x = " << at << ": " << test::WriteExpr(answer.get());
        }
        EXPECT_GT(compared, 0) << test::WriteExpr(answer.get());
    }
}

} // namespace
} // namespace qv
