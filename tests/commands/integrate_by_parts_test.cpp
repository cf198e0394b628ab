// Integration by parts and by substitution as commands on a selection, and the replays of
// their steps.

#include "commands/integrate_by_parts.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "commands/integrate_by_subst.h"
#include "inttable/int_table.h"
#include "math/algebra_fixture.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/match.h"
#include "math/numeric_values.h"
#include "math/simplify.h"
#include "math/symbols.h"

namespace qv {
namespace {

class IntegralCommands : public test::ManipFixture {
public:
    ~IntegralCommands() override {
        ClearMatchBindings();
        FreeIntTable();
        ResetIntegrationState();
        _autoReSimplify = false;
        _arbitraryConstants = false;
    }
    IntegralCommands(const IntegralCommands&) = delete;
    IntegralCommands& operator=(const IntegralCommands&) = delete;
    IntegralCommands(IntegralCommands&&) = delete;
    IntegralCommands& operator=(IntegralCommands&&) = delete;

protected:
    IntegralCommands() {
        ResetIntegrationState();
        _arbitraryConstants = false;
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        for (const char* name : {"x", "y", "t"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("a", CLASS_CONSTANT, root());
        RebuildKnowledge(root());
    }

    // The object at `path` below the row's expression.
    static MathObj At(MathObj row, std::initializer_list<int32_t> path) {
        MathObj obj = StatementExpr(row);
        for (const int32_t i : path) {
            obj = GetSubObj(obj, i);
        }
        return obj;
    }
    // Runs the command on the object at `path`; answers the error code, 0 without one.
    static int32_t Run(void (*command)(), MathObj row, std::initializer_list<int32_t> path) {
        SelectOnly(At(row, path));
        try {
            command();
        } catch (const QvError& e) {
            return e.code;
        }
        return 0;
    }
};

// The right side of a row, simplified as the Simplify command does with re-simplification on.
std::string SolvedRight(MathObj row) {
    const AutoSimplifyForced on;
    MathObj right = SimplifyForCommand(DupObj(GetSubObj(StatementExpr(row), 1)));
    std::string text = test::WriteExpr(right);
    DisposeObj(right);
    return text;
}

TEST_F(IntegralCommands, ByPartsOnASelectedFactor) {
    MathObj y = AddStatement("y=Integral(x*e^x*d*x)");
    ASSERT_EQ(Run(IntByPartsCommand, y, {1, 0, 0}), 0);
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    // u v - Integral(v d u) with u = x and v = Integral(e^x d x).
    EXPECT_EQ(Text(c), "y=x*(Integral(e^x*d*x))-(Integral((Integral(e^x*d*x))*(d*x)))");
    EXPECT_EQ(Text(y), "y=Integral(x*e^x*d*x)");
    EXPECT_EQ(SolvedRight(c), "-e^x+e^x*x");
    // The result is selected.
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(StatementExpr(c), 1));
}

// With arbitrary constants and re-simplification on, as in a new notebook: v is solved once,
// without a constant, so that Simplify leaves a single constant.
TEST_F(IntegralCommands, ByPartsThenSimplifyWithArbitraryConstants) {
    struct Case {
        const char* statement;
        std::initializer_list<int32_t> path;
        const char* derived;
        const char* solved;
    };
    const Case cases[] = {
        {"y=Integral(x*e^x*d*x)", {1, 0, 0}, "y=x*e^x-(Integral(e^x*(d*x)))", "-e^x+e^x*x-c_100"},
        {"y=Integral(x*sin(x)*d*x)",
         {1, 0, 0},
         "y=x*(-cos(x))-(Integral((-cos(x))*(d*x)))",
         "-x*cos(x)+sin(x)+c_101"},
        {"y=Integral(x*e^x*d*x):(0):(1)",
         {1, 0, 0},
         "y=(EvaluateAt(x*e^x):(x=0):(x=1))-(Integral(e^x*(d*x)):(0):(1))",
         "1"},
        // v not solved by the rules: it stays an integral in both places.
        {"y=Integral(x*e^(x^2)*d*x)",
         {1, 0, 0},
         "y=x*(Integral(e^(x^2)*d*x))-(Integral((Integral(e^(x^2)*d*x))*(d*x)))",
         "x*(Integral(e^(x^2)*d*x))-(Integral((Integral(e^(x^2)*d*x))*d*x))"},
    };
    _arbitraryConstants = true;
    _autoReSimplify = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        MathObj row = AddStatement(c.statement);
        ASSERT_EQ(Run(IntByPartsCommand, row, c.path), 0);
        MathObj derived = GetSubObj(root(), IndexInParent(row) + 1);
        EXPECT_EQ(Text(derived), c.derived);
        EXPECT_EQ(SolvedRight(derived), c.solved);
    }
}

TEST_F(IntegralCommands, ByPartsThenSimplifySolvesEachShapeOfFactor) {
    struct Case {
        const char* statement;
        std::initializer_list<int32_t> path;
        const char* solved;
    };
    const Case cases[] = {
        {"y=Integral(x*sin(x)*d*x)", {1, 0, 0}, "-x*cos(x)+sin(x)"},
        // A factor under a negation, and the second factor of the product.
        {"y=Integral(-x*sin(x)*d*x)", {1, 0, 0, 0}, "x*cos(x)-sin(x)"},
        {"y=Integral(x^2*ln(x)*d*x)", {1, 0, 1}, "1/3*x^3*ln(x)-1/9*x^3"},
        // The whole integrand but d x: what is left to integrate is 1.
        {"y=Integral(ln(x)*d*x)", {1, 0, 0}, "x*ln(x)-x"},
    };
    _autoReSimplify = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        MathObj row = AddStatement(c.statement);
        ASSERT_EQ(Run(IntByPartsCommand, row, c.path), 0);
        EXPECT_EQ(SolvedRight(GetSubObj(root(), IndexInParent(row) + 1)), c.solved);
    }
}

TEST_F(IntegralCommands, ByPartsKeepsTheLimits) {
    MathObj y = AddStatement("y=Integral(x*e^x*d*x):(0):(1)");
    ASSERT_EQ(Run(IntByPartsCommand, y, {1, 0, 0}), 0);
    // The boundary term is evaluated between the limits; the integral keeps them.
    EXPECT_EQ(Text(Row(1)), "y=(EvaluateAt(x*(Integral(e^x*d*x))):(x=0):(x=1))-(Integral((Integral("
                            "e^x*d*x))*(d*x)):(0):(1))");
    EXPECT_EQ(SolvedRight(Row(1)), "1");
}

// The object below the row's expression written as `text`, or null.
MathObj FindWritten(MathObj row, const std::string& text) {
    MathObj found = nullptr;
    ForEachObj(StatementExpr(row), [&](MathObj o) {
        if (found == nullptr && test::WriteExpr(o) == text) {
            found = o;
        }
    });
    return found;
}

// The bars by parts and by substitution make between the limits stand for the integral: where
// the antiderivative has a pole between them the result keeps the bar (or the integral) and
// says why; where it has no value at a limit its one-sided limit stands in. Convergent ones
// keep their values, checked at the number.
TEST_F(IntegralCommands, BarsBetweenLimitsAreTakenOnlyWhereTheAntiderivativeIsContinuous) {
    BuildIntTable();
    const struct {
        const char* statement;
        void (*command)();
        const char* selected;
        double value; // NAN: improper
    } cases[] = {
        // x times x^-3 over [-1, 1]: the boundary term -1/(2x) jumps at 0 (before: -1).
        {"y=Integral(x*x^(-3)*d*x):(-1):(1)", IntByPartsCommand, "x", NAN},
        // ln x over [0, 1]: x ln x at 0 is its limit 0 (before: a result holding ?).
        {"y=Integral(ln(x)*d*x):(0):(1)", IntByPartsCommand, "ln(x)", -1},
        {"y=Integral(x*e^x*d*x):(-1):(2)", IntByPartsCommand, "x", std::exp(2) + 2 / std::exp(1)},
        // ln(x^2 - 1) between 0 and 2 crosses its pole at 1 (before: ln 3 - pi i).
        {"y=Integral(2*x/(x^2-1)*d*x):(0):(2)", IntBySubstCommand, "x^2-1", NAN},
        {"y=Integral(2*x*e^(x^2)*d*x):(-1):(2)", IntBySubstCommand, "x^2",
         std::exp(4) - std::exp(1)},
        // 10 x^4 + ln|x^2 - 2| has a pole at sqrt 2 beside a steeper smooth part (before:
        // 160 + ln 2 - ln(-2)).
        {"y=Integral(2*x*(20*x^2+1/(x^2-2))*d*x):(0):(2)", IntBySubstCommand, "x^2", NAN},
        // The boundary term x (x^2/2 - ln|cos x|) has a pole at pi/2 (before: a number).
        {"y=Integral(x*(x+tan(x))*d*x):(0):(3)", IntByPartsCommand, "x", NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        MathObj row = AddStatement(c.statement);
        MathObj part = FindWritten(row, c.selected);
        ASSERT_NE(part, nullptr);
        SelectOnly(part);
        const size_t shown = alerts.entries().size();
        c.command();
        const std::string solved = SolvedRight(GetSubObj(root(), IndexInParent(row) + 1));
        EXPECT_EQ(solved.find('?'), std::string::npos) << solved;
        if (std::isnan(c.value)) {
            EXPECT_TRUE(solved.find("EvaluateAt") != std::string::npos ||
                        solved.find("Integral") != std::string::npos)
                << solved;
            ASSERT_GT(alerts.entries().size(), shown) << solved;
            EXPECT_EQ(alerts.entries().back().text, test::CodeText(ImproperIntegralError));
            continue;
        }
        const OwnedObj value(test::ReadBound(solved));
        const std::optional<NumericScalar> got = TryNumericScalar(value.get());
        ASSERT_TRUE(got.has_value()) << solved;
        EXPECT_NEAR(got->re, c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << solved;
        EXPECT_EQ(alerts.entries().size(), shown) << solved;
    }
}

TEST_F(IntegralCommands, ByPartsOnTwoSelectedFactors) {
    MathObj y = AddStatement("y=Integral(x*a*e^x*d*x)");
    SelectOnly(At(y, {1, 0, 0}));
    SelectObj(At(y, {1, 0, 1}), SEL_WHOLE);
    IntByPartsCommand();
    // u is the product of both, the later selected first.
    EXPECT_EQ(Text(Row(1)), "y=(a*x)*(Integral(e^x*d*x))-(Integral((Integral(e^x*d*x))*(a*d*x)))");
}

struct RefusedCase {
    const char* name = "";
    const char* statement = "";
    std::initializer_list<int32_t> path;
    int32_t error = 0;
};

TEST_F(IntegralCommands, ByPartsRefusesWhatIsNoFactorOfOneIntegrand) {
    const RefusedCase cases[] = {
        {"TermOfASum", "y=Integral((x+e^x)*d*x)", {1, 0, 0, 0}, IntByPartsSelError},
        {"InsideAFunction", "y=Integral(cos(x*t)*d*x)", {1, 0, 0, 1, 0}, IntByPartsSelError},
        {"DenominatorDoesNotMultiplyBack",
         "y=Integral(x/e^x*d*x)",
         {1, 0, 0, 1},
         IntByPartsSelError},
        {"ALimit", "y=Integral(x*e^x*d*x):(0):(t)", {1, 2}, IntByPartsSelError},
        {"OutsideEveryIntegral", "y=x+Integral(x*d*x)", {1, 0}, BadIntByParts2Error},
        {"OneLimitOnly", "y=Integral(x*e^x*d*x):(t)", {1, 0, 0}, BadIntByParts2Error},
        {"NoVariable", "y=Integral(x*e^x)", {1, 0, 0}, BadIntByParts2Error},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj row = AddStatement(c.statement);
        const std::string text = Text(row);
        const int32_t before = RowCount();
        EXPECT_EQ(Run(IntByPartsCommand, row, c.path), c.error);
        EXPECT_EQ(RowCount(), before);
        EXPECT_EQ(Text(row), text);
    }
}

TEST_F(IntegralCommands, ByPartsRefusesEntriesThatRepeatOrNest) {
    MathObj y = AddStatement("y=Integral(x*a*e^x*d*x)");
    MathObj product = At(y, {1, 0});
    const std::pair<MathObj, MathObj> overlaps[] = {
        {GetSubObj(product, 0), GetSubObj(product, 0)},
        {product, GetSubObj(product, 2)},
    };
    for (const auto& [first, second] : overlaps) {
        SelList entries{};
        entries[0].set(first, SEL_WHOLE);
        entries[1].set(second, SEL_WHOLE);
        try {
            (void)IntByParts(entries.data());
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, IntByPartsSelError);
        }
        EXPECT_EQ(Text(y), "y=Integral(x*a*e^x*d*x)");
    }
}

TEST_F(IntegralCommands, ByPartsWithTheOptionKeyChangesTheStatementItself) {
    MathObj y = AddStatement("y=Integral(x*e^x*d*x)");
    _optionKeyDown = 1;
    const int32_t error = Run(IntByPartsCommand, y, {1, 0, 0});
    _optionKeyDown = 0;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(y), "y=x*(Integral(e^x*d*x))-(Integral((Integral(e^x*d*x))*(d*x)))");
}

TEST_F(IntegralCommands, ByPartsRefusesSelectionsInTwoIntegrals) {
    MathObj y = AddStatement("y=Integral(x*d*x)+Integral(t*x*d*x)");
    SelectOnly(At(y, {1, 0, 0, 0}));
    SelectObj(At(y, {1, 1, 0, 0}), SEL_WHOLE);
    try {
        IntByPartsCommand();
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadIntByParts2Error);
    }
    EXPECT_EQ(RowCount(), 1);
}

TEST_F(IntegralCommands, ByPartsFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=Integral(x*e^x*d*x)");
    ASSERT_EQ(Run(IntByPartsCommand, y, {1, 0, 0}), 0);
    MathObj c = Row(1);
    Edit(y, "y=Integral(x*cos(x)*d*x)");
    EXPECT_GE(IdleUntilQuiet(), 1);
    // The same command on the edited source makes the same conclusion.
    MathObj fresh = AddStatement("y=Integral(x*cos(x)*d*x)");
    ASSERT_EQ(Run(IntByPartsCommand, fresh, {1, 0, 0}), 0);
    EXPECT_EQ(StatementFields(c).error, 0);
    EXPECT_EQ(Text(c), Text(Row(3)));
    EXPECT_EQ(Text(c), "y=x*(Integral(cos(x)*d*x))-(Integral((Integral(cos(x)*d*x))*(d*x)))");
}

TEST_F(IntegralCommands, SubstitutesANameForTheSelection) {
    _autoReSimplify = false;
    MathObj y = AddStatement("y=Integral(2*x*cos(x^2)*d*x)");
    ASSERT_EQ(Run(IntBySubstCommand, y, {1, 0, 2, 1}), 0);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "y=EvaluateAt(Integral(cos(u)*d*u)):(u=x^2)");
    EXPECT_EQ(SolvedRight(Row(1)), "sin(x^2)");
    // u is a variable of the notebook from now on.
    EXPECT_NE(FindDecl(root(), "u"), nullptr);
}

TEST_F(IntegralCommands, SubstitutionIsSolvedWithReSimplificationOn) {
    _autoReSimplify = true;
    MathObj y = AddStatement("y=Integral(2*x*cos(x^2)*d*x)");
    ASSERT_EQ(Run(IntBySubstCommand, y, {1, 0, 2, 1}), 0);
    EXPECT_EQ(Text(Row(1)), "y=sin(x^2)");
}

TEST_F(IntegralCommands, SubstitutionSolvesEachShapeWithReSimplificationOn) {
    struct Case {
        const char* statement;
        std::initializer_list<int32_t> path;
        const char* result;
    };
    const Case cases[] = {
        {"y=Integral(cos(3*x)*d*x)", {1, 0, 0, 1}, "y=1/3*sin(3*x)"},
        {"y=Integral(x*e^(x^2)*d*x)", {1, 0, 1, 1}, "y=1/2*e^(x^2)"},
        {"y=Integral(sin(x)*cos(x)*d*x)", {1, 0, 0}, "y=1/2*(sin(x))^2"},
        // The denominator, whose slope is the numerator.
        {"y=Integral((2*x+1)/(x^2+x)*d*x)", {1, 0, 0, 1}, "y=ln(x^2+x)"},
    };
    _autoReSimplify = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        MathObj row = AddStatement(c.statement);
        ASSERT_EQ(Run(IntBySubstCommand, row, c.path), 0);
        EXPECT_EQ(Text(GetSubObj(root(), IndexInParent(row) + 1)), c.result);
    }
}

TEST_F(IntegralCommands, SubstitutionTakesTheNextNameWhenUOccurs) {
    _autoReSimplify = false;
    MathObj y = AddStatement("y=Integral(2*x*cos(x^2)*u*d*x)");
    ASSERT_EQ(Run(IntBySubstCommand, y, {1, 0, 2, 1}), 0);
    EXPECT_EQ(Text(Row(1)), "y=EvaluateAt(Integral(u*cos(v)*d*v)):(v=x^2)");
}

TEST_F(IntegralCommands, SubstitutionOfADefiniteIntegral) {
    _autoReSimplify = false;
    MathObj y = AddStatement("y=Integral(2*x*cos(x^2)*d*x):(0):(t)");
    ASSERT_EQ(Run(IntBySubstCommand, y, {1, 0, 2, 1}), 0);
    // Evaluated at u = x^2, then between the limits in x.
    EXPECT_EQ(Text(Row(1)), "y=EvaluateAt(EvaluateAt(Integral(cos(u)*d*u)):(u=x^2)):(x=0):(x=t)");
    EXPECT_EQ(SolvedRight(Row(1)), "sin(t^2)");
}

TEST_F(IntegralCommands, SubstitutionRefusals) {
    const RefusedCase cases[] = {
        {"OutsideEveryIntegral", "y=x^2+Integral(x*d*x)", {1, 0}, IntByUSubSelError},
        {"VariableRemains", "y=Integral(x*cos(x^2)*x*d*x)", {1, 0, 1, 1}, IntByUSubSelError},
        {"ConstantSelected", "y=Integral(2*x*cos(x^2)*d*x)", {1, 0, 0}, IntByUSubSelError},
        {"NoVariable", "y=Integral(2*x*cos(x^2))", {1, 0, 2, 1}, IntByUSubSelError},
        {"OneLimitOnly", "y=Integral(2*x*cos(x^2)*d*x):(t)", {1, 0, 2, 1}, BadIntByParts2Error},
        {"EveryNameTaken",
         "y=Integral(2*x*cos(x^2)*u*v*w*r*s*U*V*W*R*S*d*x)",
         {1, 0, 2, 1},
         IntByUSubSelError},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj row = AddStatement(c.statement);
        const std::string text = Text(row);
        const int32_t before = RowCount();
        EXPECT_EQ(Run(IntBySubstCommand, row, c.path), c.error);
        EXPECT_EQ(RowCount(), before);
        EXPECT_EQ(Text(row), text);
    }
}

TEST_F(IntegralCommands, SubstitutionFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=Integral(2*x*cos(x^2)*d*x)");
    ASSERT_EQ(Run(IntBySubstCommand, y, {1, 0, 2, 1}), 0);
    MathObj c = Row(1);
    Edit(y, "y=Integral(6*x*sin(x^2)*d*x)");
    EXPECT_GE(IdleUntilQuiet(), 1);
    MathObj fresh = AddStatement("y=Integral(6*x*sin(x^2)*d*x)");
    ASSERT_EQ(Run(IntBySubstCommand, fresh, {1, 0, 2, 1}), 0);
    EXPECT_EQ(StatementFields(c).error, 0);
    EXPECT_EQ(Text(c), Text(Row(3)));
    EXPECT_EQ(Text(c), "y=-3*cos(x^2)");
}

} // namespace
} // namespace qv
