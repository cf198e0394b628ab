// The limit macros: L'Hôpital's rule and limits by factoring, as operations and as commands
// that leave a chain of conclusions.

#include "commands/limit_macros.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/algebra_fixture.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/store.h"
#include "math/symbols.h"

namespace qv {
namespace {

class LimitMacros : public test::ManipFixture {
protected:
    LimitMacros() { Declare(); }

    void Declare() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        for (const char* name : {"x", "L"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        RebuildKnowledge(root());
    }

    // The conclusions that follow the row, as text.
    static std::string ChainAfter(MathObj row) {
        std::string text;
        MathObj theory = ParentOf(row);
        for (int32_t i = IndexInParent(row) + 1; i < SubObjCount(theory); ++i) {
            MathObj next = GetSubObj(theory, i);
            if (ObjType(next) != OBJ_CONCLUSION) {
                break;
            }
            text += (text.empty() ? "" : " | ") + Text(next);
        }
        return text;
    }
    // A statement L = limit with the limit selected and the command run on it.
    MathObj RunOnLimit(void (*command)(), const char* limit) {
        MathObj row = AddStatement(std::string("L=") + limit);
        SelectOnly(GetSubObj(StatementExpr(row), 1));
        command();
        return row;
    }
    // The text of op applied to the limit, with the names bound.
    std::string Applied(MathObj (*op)(MathObj), const char* limit) {
        MathObj row = AddStatement(limit);
        RebuildKnowledge(root());
        MathObj result = op(DetachSubObj(row, 0));
        std::string text = test::WriteExpr(result);
        DisposeObj(result);
        return text;
    }
    bool Determinate(const char* limit) {
        MathObj row = AddStatement(limit);
        RebuildKnowledge(root());
        return IsDeterminate(StatementExpr(row));
    }
};

TEST_F(LimitMacros, LHopitalResolvesSinXOverX) {
    MathObj row = RunOnLimit(LimitLHopitalCommand, "Limit(x):(0):(sin(x)/x)");
    // One step of the rule, then the point put in and simplified.
    EXPECT_EQ(ChainAfter(row), "L=Limit(x):(0):((cos(x))/1) | L=(cos(0))/1 | L=1");
    EXPECT_TRUE(alerts.entries().empty());
}

TEST_F(LimitMacros, LHopitalGivesUpAfterFiveSteps) {
    MathObj row = RunOnLimit(LimitLHopitalCommand, "Limit(x):(0):(x^6/(x^6+x^7))");
    // Still 0/0 after the fifth derivative: the last conclusion is a limit.
    EXPECT_EQ(
        ChainAfter(row),
        "L=Limit(x):(0):((6*x^5)/(7*x^6+6*x^5)) | L=Limit(x):(0):((30*x^4)/(42*x^5+30*x^4)) | "
        "L=Limit(x):(0):((120*x^3)/(210*x^4+120*x^3)) | "
        "L=Limit(x):(0):((360*x^2)/(840*x^3+360*x^2)) | "
        "L=Limit(x):(0):((720*x)/(2520*x^2+720*x))");
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(LimitIndeterminateError));
}

// A limit that does not exist or is not a number is said so, and no value is concluded.
TEST_F(LimitMacros, LHopitalConcludesNoValueWhereThereIsNone) {
    const struct {
        const char* limit;
        int32_t alert;
    } cases[] = {
        // The two sides give -1 and 1: the rule comes to 1/(x/|x|), which has no value at 0.
        {"Limit(x):(0):(x/abs(x))", LimitNoValueError},
        // 1 over 0: no form the rule applies to.
        {"Limit(x):(0):((x^2+1)/x)", LimitUnboundedError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const size_t shown = alerts.entries().size();
        MathObj row = RunOnLimit(LimitLHopitalCommand, c.limit);
        const std::string chain = ChainAfter(row);
        EXPECT_EQ(chain.find('?'), std::string::npos) << chain;
        EXPECT_EQ(chain.find("L=1"), std::string::npos) << chain;
        ASSERT_EQ(alerts.entries().size(), shown + 1);
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(c.alert));
    }
}

TEST_F(LimitMacros, LHopitalResolvesInfinityOverInfinity) {
    // \xB0 is the name of the built-in infinity.
    MathObj row = RunOnLimit(LimitLHopitalCommand, "Limit(x):(\xB0):((x^2+1)/(2*x^2))");
    EXPECT_EQ(ChainAfter(row), "L=Limit(x):(\xB0):((2*x)/(4*x)) | L=Limit(x):(\xB0):(2/4) | "
                               "L=2/4 | L=1/2");
    row = RunOnLimit(LimitLHopitalCommand, "Limit(x):(\xB0):(x/e^x)");
    EXPECT_EQ(ChainAfter(row), "L=Limit(x):(\xB0):(1/e^x) | L=1/e^\xB0 | L=0");
}

// A definition of the limit's variable in force elsewhere in the notebook does not make it a
// constant inside the limit: the rule still differentiates in it.
TEST_F(LimitMacros, LHopitalIgnoresADefinitionOfItsVariableInForce) {
    (void)AddWorking("x=2");
    RebuildKnowledge(root());
    MathObj row = RunOnLimit(LimitLHopitalCommand, "Limit(x):(1):((x^2-1)/(x-1))");
    EXPECT_EQ(ChainAfter(row), "L=Limit(x):(1):((2*x)/1) | L=(2*1)/1 | L=2");
}

TEST_F(LimitMacros, FactoringCancelsTheVanishingFactor) {
    MathObj row = RunOnLimit(LimitFactorCommand, "Limit(x):(1):((x^2-1)/(x-1))");
    EXPECT_EQ(ChainAfter(row), "L=Limit(x):(1):(((x+1)*(x-1))/(x-1)) | L=Limit(x):(1):(x+1) | "
                               "L=1+1 | L=2");
}

TEST_F(LimitMacros, FactoringStopsWhenTheDenominatorStillVanishes) {
    MathObj row = RunOnLimit(LimitFactorCommand, "Limit(x):(0):((x^2+x)/x^3)");
    // x^2 still vanishes at 0: the point is not put in, and the user is told why.
    EXPECT_EQ(ChainAfter(row), "L=Limit(x):(0):((x*(x+1))/x^3) | L=Limit(x):(0):((x+1)/x^2)");
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(LimitUnboundedError));
}

TEST_F(LimitMacros, CommandsRefuseWhatIsNoLimit) {
    struct Refusal {
        void (*command)();
        const char* text;
    };
    const Refusal refusals[] = {
        {LimitLHopitalCommand, "L=x^2"},
        {LimitFactorCommand, "L=x^2"},
        {LimitFactorCommand, "L=Limit(x):(0):(Conditional(x):(x>0))"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        const size_t shown = alerts.entries().size();
        MathObj row = AddStatement(r.text);
        SelectOnly(GetSubObj(StatementExpr(row), 1));
        const int32_t rows = RowCount();
        r.command();
        EXPECT_EQ(RowCount(), rows);
        ASSERT_EQ(alerts.entries().size(), shown + 1);
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(NotGoodLimitFormError));
    }
}

TEST_F(LimitMacros, DeterminateForms) {
    struct Case {
        const char* limit;
        bool determinate;
    };
    const Case cases[] = {
        {"Limit(x):(0):(sin(x)/x)", false},
        {"Limit(x):(0):(cos(x)/1)", true},
        {"Limit(x):(0):(1/x)", false},
        {"Limit(x):(0):(x/(x+1))", true},
        {"Limit(x):(0):(2/3)", true},
        {"Limit(x):(0):(x^2)", false},
        {"Limit(x):(2):((x^2-4)/(x-2))", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Determinate(c.limit), c.determinate) << c.limit;
    }
}

TEST_F(LimitMacros, OneStepOfTheRule) {
    struct Case {
        const char* limit;
        const char* expected;
    };
    const Case cases[] = {
        {"Limit(x):(0):(sin(x)/x)", "Limit(x):(0):((cos(x))/1)"},
        {"Limit(x):(1):((x^2-1)/(x-1))", "Limit(x):(1):((2*x)/1)"},
        // No 0/0 form: the limit stays.
        {"Limit(x):(1):((x+1)/x)", "Limit(x):(1):((x+1)/x)"},
        {"Limit(x):(0):(x^2)", "Limit(x):(0):(x^2)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Applied(LimitViaLHopital, c.limit), c.expected) << c.limit;
    }
}

TEST_F(LimitMacros, ThePointPutIn) {
    EXPECT_EQ(Applied(LimitViaFactor, "Limit(x):(3):(x^2+x)"), "3^2+3");
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(Applied(LimitViaFactor, "x^2+x"), "x^2+x");
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(NotGoodLimitFormError));
}

TEST_F(LimitMacros, LHopitalFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj row = RunOnLimit(LimitLHopitalCommand, "Limit(x):(0):(sin(x)/x)");
    Edit(row, "L=Limit(x):(0):((e^x-1)/x)");
    EXPECT_GE(IdleUntilQuiet(), 1);
    MathObj fresh = RunOnLimit(LimitLHopitalCommand, "Limit(x):(0):((e^x-1)/x)");
    EXPECT_EQ(ChainAfter(row), ChainAfter(fresh));
    EXPECT_EQ(ChainAfter(row), "L=Limit(x):(0):(e^x/1) | L=e^0/1 | L=1");
}

TEST_F(LimitMacros, FactoringFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj row = RunOnLimit(LimitFactorCommand, "Limit(x):(1):((x^2-1)/(x-1))");
    Edit(row, "L=Limit(x):(2):((x^2-4)/(x-2))");
    EXPECT_GE(IdleUntilQuiet(), 1);
    MathObj fresh = RunOnLimit(LimitFactorCommand, "Limit(x):(2):((x^2-4)/(x-2))");
    EXPECT_EQ(ChainAfter(row), ChainAfter(fresh));
    EXPECT_EQ(ChainAfter(row),
              "L=Limit(x):(2):(((x+2)*(x-2))/(x-2)) | L=Limit(x):(2):(x+2) | L=2+2 | L=4");
}

// What a run writes and says, in a notebook of its own: the conclusions after the limit and
// the alert shown, if any.
struct LimitRun {
    std::string chain;
    std::string alert;
    bool operator==(const LimitRun&) const = default;
};

class LimitRuns : public LimitMacros {
protected:
    // Two runs of the l'Hopital command (or another) on the limit, in a notebook that starts
    // empty, with or without a working statement x = 5 above it.
    std::pair<LimitRun, LimitRun> RunTwice(const char* limit, bool withValue,
                                           void (*command)() = LimitLHopitalCommand) {
        Clear();
        Declare();
        if (withValue) {
            (void)AddWorking("x=5");
            RebuildKnowledge(root());
        }
        std::pair<LimitRun, LimitRun> runs;
        for (LimitRun* run : {&runs.first, &runs.second}) {
            const size_t shown = alerts.entries().size();
            MathObj row = RunOnLimit(command, limit);
            run->chain = ChainAfter(row);
            run->alert = alerts.entries().size() > shown ? alerts.entries().back().text : "";
        }
        return runs;
    }

    // The expression's value at x = u, with x free of any value in the notebook.
    std::optional<double> ValueAt(const char* expression, double u) {
        const OwnedObj f(test::ReadBound(expression));
        const OwnedObj x(test::ReadBound("x"));
        const OwnedObj at(ReplaceAllObj(DupObj(f.get()), x.get(), OwnedObj(NewRealObj(u)).get()));
        const std::optional<NumericScalar> v = TryNumericScalar(at.get());
        if (!v || v->im != 0 || !std::isfinite(v->re)) {
            return std::nullopt;
        }
        return v->re;
    }

    // How close to the point the two sides are taken, and how near the answer must be to
    // their mean, relative to the answer.
    struct Nearness {
        double step = 0;
        double tolerance = 0;
    };

    // The run's last conclusion L = value is the value both sides of `expression` approach
    // at x = point.
    void ExpectValueBothSidesApproach(const LimitRun& run, const std::string& expression,
                                      double point, Nearness near) {
        const size_t bar = run.chain.rfind("| ");
        const std::string last = bar == std::string::npos ? run.chain : run.chain.substr(bar + 2);
        ASSERT_EQ(last.rfind("L=", 0), 0U) << run.chain;
        const std::optional<double> answer = ValueAt(last.substr(2).c_str(), 0);
        ASSERT_TRUE(answer.has_value()) << last;
        const std::optional<double> left = ValueAt(expression.c_str(), point - near.step);
        const std::optional<double> right = ValueAt(expression.c_str(), point + near.step);
        ASSERT_TRUE(left && right);
        EXPECT_NEAR(*answer, (*left + *right) / 2,
                    near.tolerance * std::max(1.0, std::fabs(*answer)))
            << run.chain;
    }
};

// A run does not depend on what else is in the notebook: twice, with and without a working
// x = 5 above it, the rule writes the same steps and comes to the same answer. The answer is
// the value both sides approach, or, where the two sides part, no value and the alert.
TEST_F(LimitRuns, RunsRepeatWhateverTheNotebookHolds) {
    const struct {
        const char* expression;
        const char* point;
    } cases[] = {
        {"x/abs(x)", "0"},       {"(2*x)/abs(x)", "0"},   {"sin(x)/x", "0"},
        {"(x^2-1)/(x-1)", "1"},  {"(e^x-1)/x", "0"},      {"(1-cos(x))/x^2", "0"},
        {"(x^2-4)/(x+2)", "-2"}, {"sin(3*x)/(2*x)", "0"}, {"abs(x-1)/(x-1)", "1"},
    };
    for (const auto& c : cases) {
        const std::string limit = std::string("Limit(x):(") + c.point + "):(" + c.expression + ")";
        SCOPED_TRACE(limit);
        const std::pair<LimitRun, LimitRun> plain = RunTwice(limit.c_str(), false);
        const std::pair<LimitRun, LimitRun> valued = RunTwice(limit.c_str(), true);
        EXPECT_EQ(plain.first.chain, plain.second.chain);
        EXPECT_EQ(plain.first.alert, plain.second.alert);
        EXPECT_EQ(valued.first.chain, plain.first.chain);
        EXPECT_EQ(valued.first.alert, plain.first.alert);
        EXPECT_EQ(valued.second.chain, plain.first.chain);
        EXPECT_EQ(valued.second.alert, plain.first.alert);
        // Checked by value against the two sides.
        const double p = std::stod(c.point);
        const std::optional<double> left = ValueAt(c.expression, p - 1e-4);
        const std::optional<double> right = ValueAt(c.expression, p + 1e-4);
        ASSERT_TRUE(left && right);
        const size_t bar = plain.first.chain.rfind("| ");
        const std::string last =
            bar == std::string::npos ? plain.first.chain : plain.first.chain.substr(bar + 2);
        if (std::abs(*left - *right) > 1e-3) {
            EXPECT_EQ(plain.first.alert, test::CodeText(LimitNoValueError)) << plain.first.chain;
            continue;
        }
        EXPECT_EQ(plain.first.alert, "") << plain.first.chain;
        ASSERT_EQ(last.rfind("L=", 0), 0U) << plain.first.chain;
        const std::optional<double> answer = ValueAt(last.substr(2).c_str(), 0);
        ASSERT_TRUE(answer.has_value()) << last;
        EXPECT_NEAR(*answer, (*left + *right) / 2, 1e-6) << plain.first.chain;
    }
}

// A constant factor in front of the quotient (2*x/|x| is read as 2 times x/|x|) changes
// neither what the rule says nor, but for the factor, the value it concludes: each limit is
// run plain and times factors drawn at random (negative ones and ones beyond 1 among them),
// and a value is checked against the two sides of the point.
TEST_F(LimitRuns, AConstantFactorChangesNothingButTheValue) {
    const struct {
        const char* expression;
        const char* point;
    } cases[] = {
        {"x/abs(x)", "0"},       {"sin(x)/x", "0"},       {"(x^2-1)/(x-1)", "1"},
        {"(e^x-1)/x", "0"},      {"(1-cos(x))/x^2", "0"}, {"(x^2+1)/x", "0"},
        {"abs(x-1)/(x-1)", "1"}, {"x^6/(x^6+x^7)", "0"},
    };
    std::mt19937 random(76);
    std::uniform_int_distribution<int> tenths(-40, 40);
    for (const auto& c : cases) {
        const std::string plainText =
            std::string("Limit(x):(") + c.point + "):(" + c.expression + ")";
        const LimitRun plain = RunTwice(plainText.c_str(), false).first;
        std::vector<std::string> factors{"2", "-1"};
        for (int k = 0; k < 2; ++k) {
            const int t = tenths(random);
            factors.push_back("(" + std::to_string(t == 0 ? 7 : t) + "/10)");
        }
        for (const std::string& factor : factors) {
            const std::string scaled = factor + "*" + c.expression;
            const std::string limit = std::string("Limit(x):(") + c.point + "):(" + scaled + ")";
            SCOPED_TRACE(limit);
            const LimitRun run = RunTwice(limit.c_str(), false).first;
            EXPECT_EQ(run.alert, plain.alert) << run.chain;
            if (!run.alert.empty()) {
                EXPECT_EQ(run.chain.find('?'), std::string::npos) << run.chain;
                continue;
            }
            ExpectValueBothSidesApproach(run, scaled, std::stod(c.point), {1e-4, 1e-3});
        }
    }
}

// Limits by factoring with a constant factor in front (5 (x^2 - 1)/(x - 1), -(x^2 - 4)/(x - 2),
// and factors drawn at random, negative ones and fractions among them): the command comes to
// the same outcome as without the factor, and its value is the one both sides approach.
TEST_F(LimitRuns, FactoringComesToTheSameOutcomeWithAConstantFactor) {
    const struct {
        const char* expression;
        const char* point;
    } cases[] = {
        {"(x^2-1)/(x-1)", "1"},     {"(x^2-4)/(x-2)", "2"},     {"(x^2-4)/(x+2)", "-2"},
        {"(x^3-8)/(x-2)", "2"},     {"(x^2-5*x+6)/(x-3)", "3"}, {"(x^2+x)/x^3", "0"},
        {"(x^2-9)/(x^2-x-6)", "3"},
    };
    std::mt19937 random(84);
    std::uniform_int_distribution<int> tenths(-40, 40);
    for (const auto& c : cases) {
        const std::string plainText =
            std::string("Limit(x):(") + c.point + "):(" + c.expression + ")";
        const LimitRun plain = RunTwice(plainText.c_str(), false, LimitFactorCommand).first;
        std::vector<std::string> factors{"5", "-1", "-3"};
        const int t = tenths(random);
        factors.push_back("(" + std::to_string(t == 0 ? 7 : t) + "/10)");
        for (const std::string& factor : factors) {
            const std::string scaled =
                factor == "-1" ? std::string("-") + c.expression : factor + "*" + c.expression;
            const std::string limit = std::string("Limit(x):(") + c.point + "):(" + scaled + ")";
            SCOPED_TRACE(limit);
            const LimitRun run = RunTwice(limit.c_str(), false, LimitFactorCommand).first;
            EXPECT_EQ(run.alert, plain.alert) << run.chain;
            if (!run.alert.empty()) {
                continue;
            }
            ExpectValueBothSidesApproach(run, scaled, std::stod(c.point), {1e-6, 1e-4});
        }
    }
}

} // namespace
} // namespace qv
