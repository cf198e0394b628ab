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
#include "support/expr_text.h"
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

} // namespace
} // namespace qv
