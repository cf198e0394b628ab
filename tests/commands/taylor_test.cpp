#include "commands/taylor.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "commands/table_dialogs.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/alert_log.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

// x and a declared (each goes first, so x is row 0 and a row 1 of the variable lists), and
// the built-in symbols.
class Taylor : public test::SymbolsFixture {
protected:
    Taylor() {
        DeclareVar("a", CLASS_VARIABLE, root());
        DeclareVar("x", CLASS_VARIABLE, root());
    }

    // Runs the command on the expression of a new statement `text`, answering the dialog
    // with `maxTerm` and the variable list's preselection; answers the conclusion's text.
    std::string Expand(std::string_view text, const char* maxTerm, int32_t about = -1) {
        source = AddStatement(text);
        RebuildKnowledge(root());
        UnselectAll();
        SelectObj(Expr(source), SEL_WHOLE);
        UndoReset();
        test::ScriptedAnswers answers;
        answers.expect("RunTaylorDialog", 1, [maxTerm, about](void* data) {
            auto* record = static_cast<TaylorRecord*>(data);
            EXPECT_EQ(record->varRow, 0);
            EXPECT_STREQ(record->maxTerm.data(), "3");
            std::snprintf(record->maxTerm.data(), record->maxTerm.size(), "%s", maxTerm);
            if (about >= 0) {
                record->aboutValue = 1;
                record->evalAtRow = about;
            }
        });
        MacCalTaylor();
        MathObj last = GetSubObj(root(), SubObjCount(root()) - 1);
        return test::WriteExpr(StatementExpr(last));
    }

    MathObj source = nullptr;
};

TEST_F(Taylor, SeriesKeepTheTermsUpToTheHighestPower) {
    struct Case {
        const char* text;
        const char* maxTerm;
        const char* expected;
    };
    // x^2 stays as it is, so no conclusion is kept.
    for (const Case c :
         {Case{"sin(x)", "3", "sin(x)=-1/6*x^3+x"},
          Case{"3*e^x", "3", "3*e^x=3*(1/6*x^3+1/2*x^2+x+1)"}, Case{"x^5", "3", "x^5=0"},
          Case{"x^2", "3", "x^2"}, Case{"cos(x)+x", "2", "cos(x)+x=-1/2*x^2+x+1"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Expand(c.text, c.maxTerm), c.expected);
    }
}

TEST_F(Taylor, AboutAVariableThePowersAreOfTheDifference) {
    EXPECT_EQ(Expand("x^3", "1", 1), "x^3=3*a^2*(-a+x)+a^3");
}

TEST_F(Taylor, ARelationIsRefused) {
    try {
        test::ObjPtr(TaylorOne(test::ReadExpr("x=1")));
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadTaylorError);
    }
}

TEST_F(Taylor, TheMaxTermIsClampedToTheTermsOnOffer) {
    EXPECT_EQ(ClampTaylorMaxTerm("0"), 1);
    EXPECT_EQ(ClampTaylorMaxTerm("-7"), 1);
    EXPECT_EQ(ClampTaylorMaxTerm("150"), 99);
    EXPECT_EQ(ClampTaylorMaxTerm("12"), 12);
    EXPECT_EQ(ClampTaylorMaxTerm("junk"), 1);
}

TEST_F(Taylor, CancellingLeavesTheExpression) {
    source = AddStatement("sin(x)");
    RebuildKnowledge(root());
    UnselectAll();
    SelectObj(Expr(source), SEL_WHOLE);
    test::ScriptedAnswers answers;
    answers.expect("RunTaylorDialog", 0);
    const int32_t rows = SubObjCount(root());
    MacCalTaylor();
    EXPECT_EQ(SubObjCount(root()), rows);
}

// The step keeps the terms and the variable, so the conclusion follows its source.
TEST_F(Taylor, AConclusionIsDerivedAgainWhenItsSourceChanges) {
    ASSERT_EQ(Expand("sin(x)", "3"), "sin(x)=-1/6*x^3+x");
    MathObj conclusion = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    UndoReset();
    SetSubObj(source, 0, test::ReadExpr("cos(x)"));
    RebuildKnowledge(root());
    NoteObjChanged(StatementExpr(source));
    ASSERT_TRUE(IsOutOfDate(conclusion));
    RunReComputeQueue();
    for (int32_t steps = 0; steps < 10 && ReComputeStep(*notebook); ++steps) {
    }
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(test::WriteExpr(StatementExpr(conclusion)), "cos(x)=-1/2*x^2+1");
    UndoReset();
}

// g is a function: the derivative of a list holding it stays unevaluated, so the series stops
// after its first term, f(0), with the alert. That term is a list holding a function, which
// times a value the notebook reads as applied to it: the conclusion is the list alone, and it
// reads the same once knowledge is built again, after Undo gives back the source alone, and
// after Redo.
TEST_F(Taylor, AFirstTermHoldingAFunctionStaysAsTheCommandWroteIt) {
    DeclareVar("g", CLASS_FUNCTION, root());
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case c :
         {Case{"(x,g)", "(x,g)=(0,g)"}, Case{"(g,sin(x)+1)", "(g,sin(x)+1)=(g,1)"},
          Case{"(x^2,2*g)", "(x^2,2*g)=(0,2*g)"}, Case{"(x,cos)", "(x,cos)=(0,cos)"}}) {
        SCOPED_TRACE(c.text);
        const test::AlertLog alerts;
        ASSERT_EQ(Expand(c.text, "3"), c.expected);
        EXPECT_TRUE(test::HasAlert(alerts, TaylorCutShortError));
        const int32_t rows = SubObjCount(root());
        const auto last = [this] {
            return test::WriteExpr(StatementExpr(GetSubObj(root(), SubObjCount(root()) - 1)));
        };
        RebuildKnowledge(root());
        EXPECT_EQ(last(), c.expected);
        DoUndo();
        EXPECT_EQ(SubObjCount(root()), rows - 1);
        EXPECT_EQ(GetSubObj(root(), SubObjCount(root()) - 1), source);
        DoUndo();
        ASSERT_EQ(SubObjCount(root()), rows);
        EXPECT_EQ(last(), c.expected);
        UndoReset();
    }
}

} // namespace
} // namespace qv
