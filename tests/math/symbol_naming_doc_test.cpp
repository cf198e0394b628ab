#include "math/symbol_naming.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "dialogs/name_dialogs.h"
#include "math/current_theory.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"
#include "x11/alert.h"

namespace qv {
namespace {

using test::DumpObj;

class SpecialSymbols : public test::NotebookFixture {};

TEST_F(SpecialSymbols, ADeclaredSymbolIsFoundFromASubTheoryWithoutAsking) {
    MathObj pi = DeclareSpecialVar("p", PI_CODE, root());
    MathObj sub = AddSubTheory();
    RebuildKnowledge(root());
    SetTheoryImmature(sub);
    test::ScriptedAnswers noDialog;
    test::ObjPtr v(SpecialSymbolObj(PI_CODE));
    EXPECT_EQ(getvardef(v.get()), pi);
    EXPECT_TRUE(noDialog.calls().empty());
}

// Knowledge work on another window's notebook can leave its theory current: a symbol of the
// front notebook is still looked up (and declared) in the front notebook, never in the other.
TEST_F(SpecialSymbols, ASymbolIsTakenFromTheFrontNotebookWhenAnotherNotebooksTheoryIsCurrent) {
    auto other = std::make_unique<Notebook>();
    MathObj otherPi = DeclareSpecialVar("p", PI_CODE, other->root);
    MathObj pi = DeclareSpecialVar("p", PI_CODE, root());
    RebuildKnowledge(other->root);
    RebuildKnowledge(root());
    SetTheoryImmature(other->root);
    notebook->makeCurrent();
    test::ScriptedAnswers noDialog;
    test::ObjPtr v(SpecialSymbolObj(PI_CODE));
    EXPECT_EQ(getvardef(v.get()), pi);
    EXPECT_NE(getvardef(v.get()), otherPi);
    EXPECT_EQ(TheoryOf(nullptr), root());
    EXPECT_TRUE(noDialog.calls().empty());
    ClearCurrentTheory();
}

TEST_F(SpecialSymbols, CancellingTheNameDialogAborts) {
    test::ScriptedAnswers answers;
    answers.expect("RunConfirmPredefNameDialog", PREDEF_CANCEL, [](void* record) {
        EXPECT_STREQ(static_cast<PredefNameRecord*>(record)->editText.data(), "e");
    });
    try {
        test::ObjPtr v(SpecialSymbolObj(E_CODE));
        ADD_FAILURE() << "no abort";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oUserInterruptError);
    }
    EXPECT_EQ(FindDecl(root(), "e"), nullptr);
}

// Objects built around a symbol that is still to be named: cancelling the dialog drops the
// parts made before it (a recognised multiple 3/4, a function's argument, a real part).
TEST_F(SpecialSymbols, CancellingTheNameDialogKeepsNoPartOfTheValue) {
    struct Build {
        const char* name;
        MathObj (*make)();
    };
    constexpr Build BUILDS[] = {
        {"3/4 pi",
         [] {
             return UnCalcNumber(3 * std::numbers::pi / 4, false);
         }},
        {"3/4 e",
         [] {
             return UnCalcNumber(3 * std::numbers::e / 4, false);
         }},
        {"ln of 2/3",
         [] {
             return NewFunctionCallObj(LN_CODE, test::ReadExpr("2/3"));
         }},
        {"2 + 3i",
         [] {
             return NewComplexObj(2, 3);
         }},
    };
    // Handles taken by one build whose dialog is cancelled.
    auto taken = [](const Build& build) {
        test::ScriptedAnswers answers;
        answers.expect("RunConfirmPredefNameDialog", PREDEF_CANCEL);
        const size_t handles = ObjHandlesInUse();
        try {
            const test::ObjPtr v(build.make());
            ADD_FAILURE() << "no abort";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, oUserInterruptError);
        }
        return ObjHandlesInUse() - handles;
    };
    // The first dialog builds what the notebook keeps for good.
    (void)taken(BUILDS[0]);
    for (const Build& build : BUILDS) {
        SCOPED_TRACE(build.name);
        EXPECT_EQ(taken(build), 0U);
    }
}

void TypeName(void* record, const char* name) {
    auto* data = static_cast<PredefNameRecord*>(record);
    data->editText.fill('\0');
    std::strcpy(data->editText.data(), name);
}

TEST_F(SpecialSymbols, ATakenNameIsRefusedUntilAFreeOneComes) {
    DeclareVar("e", CLASS_VARIABLE, root());
    DeclareVar("ee", CLASS_VARIABLE, root());
    test::ScriptedAnswers answers;
    answers.expect("RunConfirmPredefNameDialog", PREDEF_CHOOSE_OTHER, [](void* record) {
        // The default name is taken, so a free one with a numeral is proposed.
        EXPECT_STREQ(static_cast<PredefNameRecord*>(record)->editText.data(), "e1");
    });
    answers.expect("RunChoosePredefNameDialog", PREDEF_ACCEPT,
                   [](void* record) { TypeName(record, "ee"); });
    answers.expect("RunConfirmPredefNameDialog", PREDEF_CHOOSE_OTHER);
    answers.expect("RunChoosePredefNameDialog", PREDEF_ACCEPT,
                   [](void* record) { TypeName(record, "eu"); });
    test::ObjPtr v(SpecialSymbolObj(E_CODE));
    ASSERT_EQ(ObjType(v.get()), 'v');
    MathObj decl = getvardef(v.get());
    EXPECT_EQ(DeclName(decl), "eu");
    EXPECT_EQ(DeclSymbolCode(decl), E_CODE);
    EXPECT_EQ(ParentOf(decl), root());
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(PredefinedCollisionError));
}

// The proposed name is taken while the question is up (another window's command declared it):
// accepting it is refused once, and the next question proposes a free name, so that pressing
// Return on each question ends them instead of asking for the taken name for ever.
TEST_F(SpecialSymbols, ANameTakenWhileAskedIsNotProposedAgain) {
    test::ScriptedAnswers answers;
    answers.expect("RunConfirmPredefNameDialog", PREDEF_ACCEPT, [this](void* record) {
        EXPECT_STREQ(static_cast<PredefNameRecord*>(record)->editText.data(), "e");
        DeclareVar("e", CLASS_VARIABLE, root());
    });
    answers.expect("RunConfirmPredefNameDialog", PREDEF_ACCEPT, [](void* record) {
        EXPECT_STREQ(static_cast<PredefNameRecord*>(record)->editText.data(), "e1");
    });
    test::ObjPtr v(SpecialSymbolObj(E_CODE));
    ASSERT_EQ(ObjType(v.get()), 'v');
    EXPECT_EQ(DeclName(getvardef(v.get())), "e1");
    EXPECT_EQ(answers.calls().size(), 2U);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(PredefinedCollisionError));
}

// When the built-in name is taken, the proposal is the first free name with a numeral, in
// typed form; accepting it as proposed declares it.
TEST_F(SpecialSymbols, ATakenBuiltInNameProposesTheFirstFreeNumberedName) {
    const std::string pi(1, static_cast<char>(0xB9));
    struct Case {
        const char* name;
        int32_t code;
        std::vector<std::string> taken;
        const char* proposed;
        std::string declared;
    };
    const Case cases[] = {
        {"free", E_CODE, {}, "e", "e"},
        {"taken", E_CODE, {"e"}, "e1", "e1"},
        {"taken twice", E_CODE, {"e", "e1", "e3"}, "e2", "e2"},
        {"special character", PI_CODE, {pi}, "'p1", pi + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoReset();
        notebook.reset();
        ClearCurrentNotebook();
        ClearCurrentTheory();
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        for (const std::string& name : c.taken) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        RebuildKnowledge(root());
        test::ScriptedAnswers answers;
        answers.expect("RunConfirmPredefNameDialog", PREDEF_ACCEPT, [&c](void* record) {
            EXPECT_STREQ(static_cast<PredefNameRecord*>(record)->editText.data(), c.proposed);
        });
        test::ObjPtr v(SpecialSymbolObj(c.code));
        MathObj decl = getvardef(v.get());
        EXPECT_EQ(DeclName(decl), c.declared);
        EXPECT_EQ(DeclSymbolCode(decl), c.code);
        EXPECT_TRUE(alerts.entries().empty());
    }
}

// A cancelled question unwinds the command with 66117 like Escape, but only Escape says so
// in an alert: the user chose to cancel.
TEST_F(SpecialSymbols, ACancelledQuestionShowsNoAlertWhileEscapeKeepsItsMessage) {
    {
        test::ScriptedAnswers answers;
        answers.expect("RunConfirmPredefNameDialog", PREDEF_CHOOSE_OTHER);
        answers.expect("RunChoosePredefNameDialog", PREDEF_CANCEL);
        const int32_t code = test::ThrownCode([] { test::ObjPtr v(SpecialSymbolObj(E_CODE)); });
        EXPECT_EQ(code, oUserInterruptError);
        EXPECT_EQ(xErrorAlert(code), 0);
    }
    EXPECT_TRUE(alerts.entries().empty());
    // A later interruption by Escape is reported, even after a cancel nobody reported.
    test::ScriptedAnswers answers;
    answers.expect("RunConfirmPredefNameDialog", PREDEF_CANCEL);
    EXPECT_EQ(test::ThrownCode([] { test::ObjPtr v(SpecialSymbolObj(E_CODE)); }),
              oUserInterruptError);
    const int32_t escape = test::ThrownCode([] { xThrowError(oUserInterruptError); });
    (void)xErrorAlert(escape);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(oUserInterruptError));
}

TEST_F(SpecialSymbols, ANameWithAForbiddenCharacterIsAskedAgain) {
    test::ScriptedAnswers answers;
    answers.expect("RunConfirmPredefNameDialog", PREDEF_CHOOSE_OTHER);
    answers.expect("RunChoosePredefNameDialog", PREDEF_ACCEPT,
                   [](void* record) { TypeName(record, "a+b"); });
    answers.expect("RunConfirmPredefNameDialog", PREDEF_ACCEPT,
                   [](void* record) { TypeName(record, "eu"); });
    test::ObjPtr v(SpecialSymbolObj(E_CODE));
    EXPECT_EQ(DeclName(getvardef(v.get())), "eu");
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(PredefinedInvalidError));
}

TEST_F(SpecialSymbols, InfiniteRealsAreTheInfinitySymbol) {
    MathObj infinity = DeclareSpecialVar("oo", INFINITY_CODE, root());
    test::ObjPtr up(NewRealObj(std::numeric_limits<double>::infinity()));
    test::ObjPtr down(NewRealObj(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(DumpObj(up.get()), "(v oo)");
    EXPECT_EQ(DumpObj(down.get()), "(- (v oo))");
    EXPECT_EQ(getvardef(GetSubObj(down.get(), 0)), infinity);
}

TEST_F(SpecialSymbols, TypedNamesEscapeSpecialCharacters) {
    const std::string pi(1, static_cast<char>(0xB9));
    EXPECT_EQ(TypedSymbolName(pi + "x"), "'px");
    EXPECT_EQ(DecodeTypedSymbolName("'px"), pi + "x");
    EXPECT_EQ(DecodeTypedSymbolName("'"), std::nullopt);
    EXPECT_EQ(DecodeTypedSymbolName("'Q"), std::nullopt);
    EXPECT_EQ(DecodeTypedSymbolName("a b"), std::nullopt);
}

} // namespace
} // namespace qv
