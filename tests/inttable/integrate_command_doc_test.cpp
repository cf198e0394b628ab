// Integrals worked out by the Simplify command: the question before the table is built, the
// table's answers as conclusions, and their replay when the source changes.

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "commands/manip_commands.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "gen/rids.h"
#include "inttable/int_table.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/match.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"
#include "support/scripted_answers.h"
#include "support/thrown_code.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

class IntegrateCommand : public test::ManipFixture {
public:
    ~IntegrateCommand() override {
        ClearMatchBindings();
        FreeIntTable();
        ResetIntegrationState();
    }
    IntegrateCommand(const IntegrateCommand&) = delete;
    IntegrateCommand& operator=(const IntegrateCommand&) = delete;
    IntegrateCommand(IntegrateCommand&&) = delete;
    IntegrateCommand& operator=(IntegrateCommand&&) = delete;

protected:
    IntegrateCommand() {
        ResetIntegrationState();
        notebook->settings.autoSimplify = 1;
        // Answers without a constant of integration, so they can be compared.
        notebook->settings.autoCasing = 0;
        _arbitraryConstants = false;
    }

    const AutoSimplifyForced reSimplify;

    // Declares every built-in symbol but those of the codes given, and x.
    void DeclareSymbols(std::initializer_list<int32_t> without = {}) {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            if (std::find(without.begin(), without.end(), symbol.code) == without.end()) {
                DeclareSpecialSymbol(root(), symbol.code);
            }
        }
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    // Declares the built-in symbols of the codes given, and x.
    void DeclareOnly(std::initializer_list<int32_t> codes) {
        for (const int32_t code : codes) {
            DeclareSpecialSymbol(root(), code);
        }
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }
    [[nodiscard]] int32_t Declarations() const {
        int32_t n = 0;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            n += ObjType(GetSubObj(root(), i)) == OBJ_DECLARATION ? 1 : 0;
        }
        return n;
    }

    [[nodiscard]] std::vector<std::string> Alerts() const {
        std::vector<std::string> texts;
        for (const test::AlertLog::Entry& entry : alerts.entries()) {
            texts.push_back(entry.text);
        }
        return texts;
    }

    // A statement of `text`, selected whole and simplified by the command; answers the row.
    MathObj Integrate(std::string_view text) {
        MathObj row = AddStatement(text);
        SelectOnly(StatementExpr(row));
        DoCommand(CMD_SIMPLIFY);
        return row;
    }
    // The row after `row`, or null.
    [[nodiscard]] static MathObj Next(MathObj row) {
        const int32_t i = IndexInParent(row) + 1;
        return i < SubObjCount(ParentOf(row)) ? GetSubObj(ParentOf(row), i) : nullptr;
    }
};

TEST_F(IntegrateCommand, TheTableAnswersOnceTheUserAgreesAndTheAnswerReplays) {
    DeclareSymbols();
    SetReComputeOptions(true);
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    MathObj source = Integrate("Integral(x*e^x*d*x)");
    MathObj conclusion = Next(source);
    ASSERT_NE(conclusion, nullptr);
    // Rule 545 with a = e: (x e^x)/ln(e) - e^x/ln(e)^2, the constant of integration 0.
    EXPECT_EQ(Text(conclusion), "Integral(x*e^x*d*x)=-e^x+e^x*x");
    EXPECT_EQ(StepsSummary(conclusion), test::CodeText(StepNameString(STEP_SIMPLIFY)));
    EXPECT_TRUE(_intTableBuilt);
    EXPECT_EQ(answers.calls().size(), 1U);
    // The source changes: the conclusion is worked out again, without another question.
    Edit(source, "Integral(x^3*ln(x)*d*x)");
    (void)IdleUntilQuiet();
    EXPECT_EQ(Text(conclusion), "Integral(x^3*ln(x)*d*x)=x^4*(1/4*ln(x)-1/16)");
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(IntegrateCommand, TheTablesStrongValues) {
    DeclareSymbols();
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    struct Case {
        const char* integral;
        const char* answer;
    };
    const Case cases[] = {
        {"Integral(sin(x)^2*d*x)", "Integral((sin(x))^2*d*x)=-1/2*cos(x)*sin(x)+1/2*x"},
        {"Integral(1/(3+2*sin(x))*d*x)",
         "Integral(1/(3+2*sin(x))*d*x)=2/5*sqrt(5)*arctan(1/5*sqrt(5)*(3*tan(1/2*x)+2))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(Next(Integrate(c.integral))), c.answer);
    }
}

// 1/x is the per-type rules' own: no question, ln x.
TEST_F(IntegrateCommand, TheReciprocalNeedsNoTable) {
    DeclareSymbols();
    const test::ScriptedAnswers none;
    EXPECT_EQ(Text(Next(Integrate("Integral(1/x*d*x)"))), "Integral(1/x*d*x)=ln(x)");
    EXPECT_EQ(Text(Next(Integrate("Integral(x^(-1)*d*x)"))), "Integral(x^-1*d*x)=ln(x)");
    EXPECT_FALSE(_intTableBuilt);
}

// Declined, the integral stays unsolved and the command says it cannot be integrated. The
// command simplifies twice: its second pass is the one let through without asking, so each
// later command asks once again.
TEST_F(IntegrateCommand, DecliningTheTableLeavesTheIntegralUnsolved) {
    DeclareSymbols();
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 0);
    MathObj first = Integrate("Integral(x*e^x*d*x)");
    EXPECT_EQ(Text(Next(first)), "Integral(x*e^x*d*x)=Integral(e^x*x*d*x)");
    EXPECT_EQ(Alerts(), std::vector<std::string>{test::CodeText(CantTakeIntegralError)});
    EXPECT_EQ(answers.calls().size(), 1U);
    answers.expect("RunLoadIntTablesDialog", 0);
    (void)Integrate("Integral(x*e^x*d*x)");
    EXPECT_EQ(answers.calls().size(), 2U);
    EXPECT_FALSE(_intTableBuilt);
}

// An integral of a rational function left unsolved says that Expand (partial fractions) may
// solve it; other unsolved integrands keep the message that there is no closed form.
TEST_F(IntegrateCommand, AnUnsolvedRationalIntegrandSuggestsExpand) {
    DeclareSymbols();
    struct Case {
        const char* integral;
        int32_t message;
    };
    const Case cases[] = {
        {"Integral(1/(x^2+4*x+5)*d*x)", rid_IntegralTryExpandString},
        {"Integral((x+1)/((x^2+2*x+2)*(x-3))*d*x)", rid_IntegralTryExpandString},
        {"Integral((5*x+3)/(x^2+2*x-3)*d*x)", rid_IntegralTryExpandString},
        {"Integral((x-3)/(x^3+3*x^2+2*x)*d*x)", rid_IntegralTryExpandString},
        {"Integral(x^5/(x+3)^2*d*x)", rid_IntegralTryExpandString},
        {"Integral(x^x*d*x)", CantTakeIntegralError},
        {"Integral(sqrt(x^2+4*x+5)^3*d*x)", CantTakeIntegralError},
    };
    // The table is built: what it cannot solve either is what the user sees.
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.integral);
        const size_t before = alerts.entries().size();
        const MathObj row = Integrate(c.integral);
        ASSERT_EQ(alerts.entries().size(), before + 1) << Text(Next(row));
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(c.message)) << Text(Next(row));
    }
}

// The command says once that it cannot integrate an absolute value, also where the
// integration itself has said so already.
TEST_F(IntegrateCommand, AnAbsoluteValueIsReportedOncePerCommand) {
    DeclareSymbols();
    test::ScriptedAnswers answers;
    for (int32_t k = 0; k < 2; ++k) {
        answers.expect("RunLoadIntTablesDialog", 0);
        (void)Integrate("Integral(abs(x)*d*x)");
        EXPECT_EQ(Alerts().size(), static_cast<size_t>(k + 1));
    }
    EXPECT_EQ(Alerts(), (std::vector<std::string>{test::CodeText(CantTakeIntegralError),
                                                  test::CodeText(CantTakeIntegralError)}));
}

// What one command said is forgotten when the next starts: after a divergent integral's
// message, which stands for Simplify's own, an integral left unsolved (the table declined)
// still gets Simplify's message. The command runs without the dispatcher, whose notice for a
// command that changed nothing would say it anyway.
TEST_F(IntegrateCommand, TheNextCommandSaysWhatTheLastOneSaidAlready) {
    DeclareSymbols();
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 0);
    const struct {
        const char* integral;
        int32_t message;
    } commands[] = {
        {"Integral(x^(-2)*d*x):(-1):(1)", ImproperIntegralError},
        {"Integral(x^x*d*x)", CantTakeIntegralError},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.integral);
        const size_t before = alerts.entries().size();
        SelectOnly(StatementExpr(AddStatement(c.integral)));
        ManipSimplify();
        ASSERT_EQ(alerts.entries().size(), before + 1);
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(c.message));
    }
}

// Answers the table question Yes and every naming question with the name proposed, noting
// the built-in symbol each question was about.
class NamedSymbols final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner /*real*/) override {
        if (runner == "RunLoadIntTablesDialog") {
            ++tableQuestions;
            return 1;
        }
        if (runner == "RunConfirmPredefNameDialog") {
            codes.push_back(static_cast<PredefNameRecord*>(record)->code);
            return cancel ? PREDEF_CANCEL : PREDEF_ACCEPT;
        }
        ADD_FAILURE() << "unexpected " << runner;
        return 0;
    }
    int32_t tableQuestions = 0;
    std::vector<int32_t> codes;
    bool cancel = false;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// Simplify on a divergent integral says why it stays, each time the command runs, and draws
// no conclusion holding a number.
TEST_F(IntegrateCommand, ADivergentIntegralSaysWhyEachTimeItIsSimplified) {
    DeclareSymbols();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const size_t before = alerts.entries().size();
        MathObj row = Integrate("Integral(x^(-2)*d*x):(-1):(1)");
        if (Next(row) != nullptr) {
            EXPECT_NE(Text(Next(row)).find("=Integral("), std::string::npos) << Text(Next(row));
        }
        ASSERT_EQ(alerts.entries().size(), before + 1);
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(ImproperIntegralError));
    }
}

// Only names the answer shows are asked for. With e and d declared, x e^x is answered
// without a question and without a declaration row; the table's other symbols (sin, ln,
// arctan ...) stay unasked. With sin declared and cos not, x sin x asks for cos once, and
// cancelling that question ends the command with nothing added.
TEST_F(IntegrateCommand, OnlyTheNamesTheAnswerShowsAreAskedFor) {
    DeclareOnly({E_CODE, DIFFERENTIAL_CODE, SIN_CODE});
    const int32_t declarations = Declarations();
    NamedSymbols answers;
    MathObj source = Integrate("Integral(x*e^x*d*x)");
    ASSERT_NE(Next(source), nullptr);
    EXPECT_EQ(Text(Next(source)), "Integral(x*e^x*d*x)=-e^x+e^x*x");
    EXPECT_EQ(answers.tableQuestions, 1);
    EXPECT_EQ(answers.codes, std::vector<int32_t>{});
    EXPECT_EQ(Declarations(), declarations);

    answers.cancel = true;
    MathObj cancelled = AddStatement("Integral(x*sin(x)*d*x)");
    SelectOnly(StatementExpr(cancelled));
    EXPECT_EQ(test::ThrownCode([] { ManipSimplify(); }), oUserInterruptError);
    EXPECT_EQ(Next(cancelled), nullptr);
    EXPECT_EQ(answers.codes, std::vector<int32_t>{COS_CODE});
    EXPECT_EQ(Declarations(), declarations);

    answers.cancel = false;
    MathObj again = Integrate("Integral(x*sin(x)*d*x)");
    ASSERT_NE(Next(again), nullptr);
    EXPECT_EQ(Text(Next(again)), "Integral(x*sin(x)*d*x)=-x*cos(x)+sin(x)");
    EXPECT_EQ(answers.codes, (std::vector<int32_t>{COS_CODE, COS_CODE}));
    EXPECT_EQ(Declarations(), declarations + 1);
    // Now declared, cos is asked for no more.
    (void)Integrate("Integral(x*cos(x)*d*x)");
    EXPECT_EQ(answers.codes.size(), 2U);
    EXPECT_EQ(answers.tableQuestions, 1);
}

// Without e declared, the table is still built, and an answer without e asks for nothing.
TEST_F(IntegrateCommand, TheMarkerNeedsNoNameForE) {
    DeclareSymbols({E_CODE});
    test::ScriptedAnswers answers;
    answers.expect("RunLoadIntTablesDialog", 1);
    MathObj source = Integrate("Integral(x*sin(x)*d*x)");
    ASSERT_NE(Next(source), nullptr);
    EXPECT_EQ(Text(Next(source)), "Integral(x*sin(x)*d*x)=-x*cos(x)+sin(x)");
    EXPECT_TRUE(_intTableBuilt);
    EXPECT_EQ(_intTable[INT_TABLE_MARKER], nullptr);
    EXPECT_EQ(answers.calls().size(), 1U);
}

} // namespace
} // namespace qv
