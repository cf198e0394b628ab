// Rewrites that hold on part of the domain only, checked by value: an inverse function
// undoing its function, powers and roots of bases that may be negative, derivatives and
// antiderivatives beyond (-1, 1). The expression before and after the command are evaluated
// at seeded random real points, negative ones and ones beyond +-1 among them; wherever both
// have a value they must agree.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/declarations.h"
#include "math/expand.h"
#include "math/integration.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/types.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

constexpr uint32_t BRANCH_SEED = 56;
constexpr int32_t BRANCH_POINTS = 40;
constexpr double BRANCH_RELATIVE = 1e-9;
// Values this large are taken to be near a pole and the point is skipped.
constexpr double BRANCH_NEAR_POLE = 1e6;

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
            std::hypot(s->re, s->im) > BRANCH_NEAR_POLE) {
            return std::nullopt;
        }
        return Value(s->re, s->im);
    }

    // Empty when before and after agree at every random point where both have a value (and
    // they do at some); else the first point where they differ.
    [[nodiscard]] std::string Disagreement(MathObj before, MathObj after) const {
        std::mt19937 rng(BRANCH_SEED);
        std::uniform_real_distribution<double> spread(-3.5, 3.5);
        int32_t compared = 0;
        for (int32_t i = 0; i < BRANCH_POINTS; ++i) {
            const double u = spread(rng);
            const double v = spread(rng);
            const std::optional<Value> b = At(before, u, v);
            const std::optional<Value> a = At(after, u, v);
            if (!b || !a) {
                continue;
            }
            ++compared;
            if (std::abs(*a - *b) > BRANCH_RELATIVE * std::max(1.0, std::abs(*b))) {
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

std::string SimplifiedText(MathObj obj) {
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
        EXPECT_EQ(SimplifiedText(before.get()), "x") << text;
    }
    const OwnedObj kept(test::ReadBound("arcsin(sin(x))"));
    EXPECT_EQ(SimplifiedText(kept.get()), test::Normal("arcsin(sin(x))"));
}

// Bounds in force put x inside the principal range, and the inverse cancels again.
TEST_F(BranchValues, BoundsInForceLetTheInverseCancel) {
    (void)AddStatement("x>=0");
    (void)AddStatement("x<=1");
    RebuildKnowledge(root());
    for (const char* text : {"arcsin(sin(x))", "arccos(cos(x))", "arcosh(cosh(x))"}) {
        const OwnedObj before(test::ReadBound(text));
        EXPECT_EQ(SimplifiedText(before.get()), "x") << text;
    }
    // 2 x reaches 2, beyond pi/2.
    const OwnedObj twice(test::ReadBound("arcsin(sin(2*x))"));
    EXPECT_EQ(SimplifiedText(twice.get()), test::Normal("arcsin(sin(2*x))"));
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
    EXPECT_EQ(SimplifiedText(square.get()), test::Normal("abs(x)"));
    const OwnedObj fourth(test::ReadBound("(x^4)^(1/4)"));
    EXPECT_EQ(SimplifiedText(fourth.get()), test::Normal("abs(x)"));
    const OwnedObj cube(test::ReadBound("(x^3)^(1/3)"));
    EXPECT_EQ(SimplifiedText(cube.get()), "x");
}

// Expand splits a root of a product into roots of the factors: the value stays at every
// point, negative ones and those beyond 1 among them.
TEST_F(BranchValues, ExpandKeepsTheValueOfRootsOfProducts) {
    const char* const cases[] = {
        "sqrt(-x)",       "sqrt(-x*y)",     "sqrt(-4*x)",    "sqrt(4*x)",      "sqrt(x*y)",
        "sqrt(-x^2)",     "sqrt(-(x*y))",   "sqrt(-4*x*y)",  "sqrt(x^2*y)",    "sqrt(-x)*sqrt(-y)",
        "root(-x):(3)",   "root(-8*x):(3)", "root(x*y):(4)", "root(-x*y):(4)", "sqrt((-x)^3)",
        "sqrt(x^3*y)",    "sqrt(-4*x^2)",   "sqrt(9*x^2*y)", "(-x*y)^(1/2)",   "(-4*x)^(1/2)",
        "sqrt(-(x+1)*y)", "sqrt(-4*(x-1))", "(x*y)^(3/2)",   "(-x*y^2)^(1/2)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const OwnedObj before(test::ReadBound(text));
        const OwnedObj after(ExpandOne(DupObj(before.get())));
        EXPECT_EQ(Disagreement(before.get(), after.get()), "");
    }
    // A factor that cannot be negative still comes out; the rest stays under one root.
    const struct {
        const char* before;
        const char* after;
    } forms[] = {
        {"sqrt(-4*x)", "2*sqrt(-x)"},
        {"sqrt(9*x^2*y)", "3*abs(x)*sqrt(y)"},
        {"root(-8*x):(3)", "-2*root(x):(3)"},
    };
    for (const auto& c : forms) {
        const OwnedObj after(ExpandOne(test::ReadBound(c.before)));
        EXPECT_EQ(test::WriteExpr(after.get()), test::Normal(c.after)) << c.before;
    }
}

// Expand and Mini-expand split powers of quotients and logarithms of products only where
// the signs allow it: the value stays at every point, negative ones and those beyond 1 among
// them.
TEST_F(BranchValues, ExpandKeepsTheValueOfPowersOfQuotientsAndLogsOfProducts) {
    const char* const cases[] = {
        "(1/x)^(1/2)",       "(x/y)^(1/2)",   "(4/x)^(1/2)",   "(y/x)^(1/2)",    "(x/(y+1))^(1/2)",
        "(x/y)^(1/4)",       "(x/y)^(3/2)",   "(x/y)^y",       "(x/4)^(1/2)",    "(x/y)^(1/3)",
        "(x/y)^(-1/2)",      "(x/y)^3",       "(-x/y)^(1/2)",  "(2*x/y)^(1/2)",  "(x/y^2)^(1/2)",
        "ln(x*y)",           "ln(sqrt(x)*y)", "ln(x*sqrt(y))", "ln(2*x)",        "ln(2*x*y)",
        "ln(-2*x)",          "ln(x^2*y)",     "log(x*y)",      "ln(x*y*abs(x))", "ln(-x*y)",
        "ln((x+1)*(y-1)*3)",
    };
    const struct {
        const char* name;
        MathObj (*command)(MathObj);
    } commands[] = {{"Expand", ExpandOne}, {"Mini-expand", MiniExpandOne}};
    for (const auto& command : commands) {
        for (const char* text : cases) {
            SCOPED_TRACE(std::string(command.name) + " " + text);
            const OwnedObj before(test::ReadBound(text));
            const OwnedObj after(command.command(DupObj(before.get())));
            EXPECT_EQ(Disagreement(before.get(), after.get()), "");
        }
    }
    // A factor known positive still comes out; the power of a quotient over a positive
    // divisor still splits.
    const struct {
        const char* before;
        const char* after;
    } forms[] = {
        {"ln(2*x)", "ln(x)+ln(2)"}, {"ln(2*x*y)", "ln(x*y)+ln(2)"}, {"ln(x^2*y)", "ln(x^2)+ln(y)"},
        {"ln(x*y)", "ln(x*y)"},     {"(x/4)^(1/2)", "1/2*sqrt(x)"}, {"(1/x)^(1/2)", "(1/x)^(1/2)"},
    };
    for (const auto& c : forms) {
        const OwnedObj after(ExpandOne(test::ReadBound(c.before)));
        EXPECT_EQ(test::WriteExpr(after.get()), test::Normal(c.after)) << c.before;
    }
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
        EXPECT_EQ(SimplifiedText(before.get()), test::Normal(c.after)) << c.before;
    }
    const struct {
        const char* before;
        const char* after;
    } expanded[] = {
        {"ln(x*y)", "ln(x)+ln(y)"},
        {"(x/y)^(1/2)", "sqrt(x)/sqrt(y)"},
        {"(1/y)^(1/2)", "1/sqrt(y)"},
    };
    for (const auto& c : expanded) {
        const OwnedObj after(ExpandOne(test::ReadBound(c.before)));
        EXPECT_EQ(test::WriteExpr(after.get()), test::Normal(c.after)) << c.before;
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
    std::mt19937 rng(BRANCH_SEED);
    std::uniform_real_distribution<double> spread(-3.5, 3.5);
    for (const char* text : functions) {
        SCOPED_TRACE(text);
        const OwnedObj f(test::ReadBound(text));
        const OwnedObj slope(DerivativeWrt(f.get(), x.get()));
        ASSERT_NE(slope, nullptr);
        int32_t compared = 0;
        for (int32_t i = 0; i < BRANCH_POINTS; ++i) {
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
        EXPECT_EQ(SimplifiedText(before.get()), test::Normal(text)) << text;
    }
    const OwnedObj real(test::ReadBound("J(0)"));
    EXPECT_EQ(SimplifiedText(real.get()), "1");
}

// Integrals with the table loaded (and freed again afterwards, so the next test that needs
// it is asked as a fresh session would be).
class BranchIntegrals : public test::IntegrationFixture {
protected:
    struct Slopes {
        int32_t compared = 0;
        std::string failure; // empty when every compared slope was right
    };

    // The slope of answer against integrand at each point where both have a real value.
    Slopes CompareSlopes(MathObj integrand, MathObj answer,
                         std::initializer_list<double> points) const {
        MathObj x = variable_.get();
        const auto at = [&](MathObj obj, double u) -> std::optional<double> {
            const std::optional<NumericScalar> v = test::ValueWith(obj, {{x, u}});
            if (!v || v->im != 0 || !std::isfinite(v->re) || std::abs(v->re) > BRANCH_NEAR_POLE) {
                return std::nullopt;
            }
            return v->re;
        };
        Slopes slopes;
        for (const double u : points) {
            const double h = 1e-6;
            const std::optional<double> f = at(integrand, u);
            const std::optional<double> up = at(answer, u + h);
            const std::optional<double> down = at(answer, u - h);
            if (!f || !up || !down) {
                continue;
            }
            ++slopes.compared;
            const double slope = (*up - *down) / (2 * h);
            if (std::abs(slope - *f) > 1e-5 * std::max(1.0, std::abs(*f)) &&
                slopes.failure.empty()) {
                slopes.failure = "at x = " + std::to_string(u) + ": slope " +
                                 std::to_string(slope) + ", integrand " + std::to_string(*f);
            }
        }
        return slopes;
    }

    static OwnedObj Integrated(const char* text) {
        return OwnedObj(
            SimplifyRepeated(test::ReadBound(std::string("Integral(") + text + "*d*x)")));
    }

private:
    OwnedObj variable_{test::ReadBound("x")};
};

// Each answer differentiates back to its integrand on both sides of the gap in its domain;
// the root of x^2 and arccos(cos x) are right or stay unsolved.
TEST_F(BranchIntegrals, AntiderivativesHoldOnTheWholeRealDomain) {
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    const AutoSimplifyForced on;
    const struct {
        const char* integrand;
        bool solved;
    } cases[] = {
        {"arcsec(x)", true},           {"arccsc(x)", true},
        {"sqrt((x+1)/(2*x+3))", true}, {"sqrt((3*x+1)/(2*x+3))", true},
        {"sqrt((x+1)/(x+3))", true},   {"sqrt(x^2)", false},
        {"arccos(cos(x))", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.integrand);
        const OwnedObj integrand(test::ReadBound(c.integrand));
        const OwnedObj answer(Integrated(c.integrand));
        if (test::HoldsIntegral(answer.get())) {
            EXPECT_FALSE(c.solved) << test::WriteExpr(answer.get());
            continue;
        }
        const Slopes slopes =
            CompareSlopes(integrand.get(), answer.get(), {-3.4, -2.9, -2.27, -1.6, 1.3, 2.2, 3.1});
        EXPECT_EQ(slopes.failure, "") << test::WriteExpr(answer.get());
        EXPECT_GT(slopes.compared, 1) << test::WriteExpr(answer.get());
    }
}

// A coefficient letter stands for any number: an integrand whose coefficient is negative
// (a negated term) finds the row its positive form finds, and the answer differentiates back
// to the integrand at points of both signs.
TEST_F(BranchIntegrals, NegativeCoefficientsFindTheirRows) {
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    const AutoSimplifyForced on;
    const char* const integrands[] = {
        "1/(5+4*cos(x))", "1/(5-4*cos(x))", "1/(5+4*sin(x))", "1/(5-4*sin(x))",
        "1/(5-sin(x))",   "x/sqrt(3*x+2)",  "x/sqrt(2-3*x)",  "x*sin(2*x)",
        "x*sin(-2*x)",    "1/(5-cos(x))",   "1/(3-2*cos(x))",
    };
    for (const char* text : integrands) {
        SCOPED_TRACE(text);
        const OwnedObj integrand(test::ReadBound(text));
        const OwnedObj answer(Integrated(text));
        ASSERT_FALSE(test::HoldsIntegral(answer.get())) << test::WriteExpr(answer.get());
        const Slopes slopes = CompareSlopes(integrand.get(), answer.get(),
                                            {-2.3, -1.4, -0.61, -0.2, 0.37, 0.52, 1.7, 2.9});
        EXPECT_EQ(slopes.failure, "") << test::WriteExpr(answer.get());
        EXPECT_GT(slopes.compared, 3) << test::WriteExpr(answer.get());
    }
}

} // namespace
} // namespace qv
