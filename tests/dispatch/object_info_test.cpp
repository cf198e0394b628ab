/*
 * Tests how an object of the notebook is described to the user, from filling a format string up to
 * the whole Get Info command. Describing goes in two steps that share the global _infoState:
 * FillInfoState writes it from the object, then FormatInfoTexts turns it into the dialog's texts.
 * The command tests select objects, queue scripted answers in place of the dialogs, run
 * ObjectInfoCommand, and then check what each page was given and what is selected. The answers
 * must be queued before the command, because it runs its dialogs before it returns.
 */
#include "dispatch/object_info.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/info_dialogs.h"
#include "display/draw.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/selection.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::ReadExpr;

TEST(FormatItemText, FillsConversionsInOrderWhateverTheirLetters) {
    struct Case {
        std::string format;
        std::string expected;
    };
    // All cases get the same two arguments, the number 3 and the text "s", used up in order. Thus
    // "%s %s %s" gives "3 s ": the first %s takes the number, the second the text, and the third
    // finds no argument and becomes empty. Widths and precisions have no effect, and a lone % at
    // the end is dropped.
    const std::vector<Case> cases = {
        {"It has %d row%s.", "It has 3 rows."},
        {"%5.2ld and %-3s", "3 and s"},
        {"100%% sure: %d", "100% sure: 3"},
        {"%s %s %s", "3 s "},
        {"trailing %", "trailing "},
        {"no conversions", "no conversions"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatItemText(c.format, {FormatArg{false, 3, {}}, FormatArg{true, 0, "s"}}),
                  c.expected)
            << c.format;
    }
    // The result is cut at 255 characters, so 400 go in and 255 come out.
    const std::string longText(400, 'x');
    EXPECT_EQ(FormatItemText("%s", {FormatArg{true, 0, longText}}).size(), 255U);
}

class ObjectInfo : public test::NotebookFixture {
protected:
    // The formats are fixed here so that the expected sentences depend on nothing but this test's
    // own wording.
    ObjectInfo() {
        formats.thisIsA = "This is %s.";
        formats.classText = "Its class is %s.";
        formats.subexpressions = "It has %d parts.";
        formats.properties = "It holds %d row%s.";
    }
    // The current theory is global state, so it is cleared before the next test starts.
    ~ObjectInfo() override { ClearCurrentTheory(); }
    ObjectInfo(const ObjectInfo&) = delete;
    ObjectInfo& operator=(const ObjectInfo&) = delete;
    ObjectInfo(ObjectInfo&&) = delete;
    ObjectInfo& operator=(ObjectInfo&&) = delete;

    // Each call overwrites _infoState, so a test that also checks the state must do so before
    // describing the next object.
    InfoTexts Describe(MathObj obj) {
        FillInfoState(obj);
        return FormatInfoTexts(_infoState, formats);
    }

    InfoFormats formats;
    test::ScriptedAnswers answers;
};

TEST_F(ObjectInfo, NothingSelectedIsAnError) {
    EXPECT_EQ(test::ThrownCode([] { ObjectInfoCommand(); }), BadGetInfoError);
    // The error comes before any dialog is opened.
    EXPECT_TRUE(answers.calls().empty());
}

TEST_F(ObjectInfo, AParenthesisIsDescribedByItsContent) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj row = AddStatement("0");
    RebuildKnowledge(root());
    // The parenthesis is built by hand and put in place of the row's placeholder 0.
    MathObj paren = NewUnaryObj(OBJ_PAREN, ReadExpr("x+1"));
    ReplaceInParent(Expr(row), paren);
    MathObj sum = GetSubObj(paren, 0);
    const InfoTexts texts = Describe(paren);
    // The state holds the sum inside, not the parenthesis, so the parts counted are x and 1.
    EXPECT_EQ(_infoState.object, sum);
    EXPECT_EQ(texts.thisIsA, "This is #" + std::to_string(rid_AdditionOpString) + ".");
    EXPECT_EQ(texts.subexpressions, "It has 2 parts.");
    EXPECT_FALSE(texts.moreEnabled);
}

TEST_F(ObjectInfo, MoreIsOfferedForVariablesAndDependentRowsOnly) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj row = AddStatement("x=2.5");
    RebuildKnowledge(root());
    MathObj x = GetSubObj(Expr(row), 0);
    ASSERT_EQ(ObjType(x), OBJ_VAR);
    EXPECT_TRUE(Describe(x).moreEnabled);
    EXPECT_EQ(_infoState.classItem, rid_ClassVariable);
    MathObj number = GetSubObj(Expr(row), 1);
    EXPECT_FALSE(Describe(number).moreEnabled);
    EXPECT_EQ(_infoState.classItem, rid_ClassConstant);
    EXPECT_EQ(_infoState.typeString, rid_RealNumberString);
    // An object without parts gets an empty line, not "It has 0 parts."
    EXPECT_EQ(Describe(number).subexpressions, "");
    // A row has no class, and a statement row shows no property count.
    const InfoTexts rowTexts = Describe(row);
    // This row is a plain statement; the conclusion test below covers a row for which More is
    // enabled.
    EXPECT_FALSE(rowTexts.moreEnabled);
    EXPECT_EQ(_infoState.classItem, 0);
    EXPECT_EQ(rowTexts.classText, "");
    EXPECT_EQ(rowTexts.properties, "");
}

TEST_F(ObjectInfo, AMatrixShowsItsDimensionsAndATheoryItsRows) {
    MathObj row = AddStatement("(1,2,3;4,5,6)");
    const InfoTexts matrix = Describe(Expr(row));
    EXPECT_EQ(_infoState.matrixRows, 2);
    EXPECT_EQ(_infoState.matrixColumns, 3);
    // The legend reads "#<id>" here: its arguments have no conversion to go to.
    EXPECT_EQ(matrix.properties, "#" + std::to_string(rid_DimensionsLegendString));
    MathObj sub = AddSubTheory();
    AddStatement("1=1", sub);
    AddStatement("2=2", sub);
    const InfoTexts theory = Describe(sub);
    EXPECT_EQ(_infoState.propertyCount, 2);
    // The count fills %d and the plural ending fills %s, so two rows read "2 rows".
    EXPECT_EQ(theory.properties, "It holds 2 rows.");
    EXPECT_EQ(_infoState.typeString, rid_CaseTheoryString);
}

TEST_F(ObjectInfo, EachSelectedObjectOpensTheDialogInSelectionOrder) {
    MathObj a = AddStatement("1+2");
    MathObj b = AddStatement("3*4");
    MathObj c = AddStatement("5");
    // The selection order b, a, c differs from the row order, so the expected product, sum and
    // integer can only come from the order of selecting.
    SelectObj(Expr(b), SEL_WHOLE);
    SelectObj(Expr(a), SEL_WHOLE);
    SelectObj(Expr(c), SEL_WHOLE);
    std::vector<char> described;
    for (int i = 0; i < 3; ++i) {
        // More on a number or an operator opens no page.
        answers.expect("RunGetInfoDialog", INFO_MORE,
                       [&described](void*) { described.push_back(ObjType(_dialogObj)); });
    }
    ObjectInfoCommand();
    EXPECT_EQ(described, (std::vector<char>{OBJ_PRODUCT, OBJ_SUM, OBJ_INT}));
    EXPECT_EQ(answers.calls().size(), 3U);
    // _dialogObj is set only while the objects are being described and is null again after the
    // command.
    EXPECT_EQ(_dialogObj, nullptr);
}

TEST_F(ObjectInfo, AVariablePageListsItsKnowledgeAndSelectsThePressedRow) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj definition = AddWorking("x=2");
    MathObj use = AddStatement("x+1");
    RebuildKnowledge(root());
    MathObj x = GetSubObj(Expr(use), 0);
    ASSERT_EQ(ObjType(x), OBJ_VAR);
    SelectObj(x, SEL_WHOLE);
    std::vector<MathObj> shown;
    answers.expect("RunGetInfoDialog", INFO_MORE);
    answers.expect("RunMoreVarInfoDialog", 3, [&shown](void* data) {
        const auto* record = static_cast<const InfoObjectsRecord*>(data);
        // The entries are copied out because the checks run after the command has returned.
        shown.assign(record->objects.begin(), record->objects.end());
    });
    ObjectInfoCommand();
    // The page has seven entries here, and those with nothing to show are null.
    ASSERT_EQ(shown.size(), 7U);
    EXPECT_EQ(ObjType(shown[0]), OBJ_DECLARATION);
    EXPECT_EQ(shown[1], definition);
    EXPECT_EQ(shown[2], nullptr);
    EXPECT_EQ(shown[5], nullptr);
    EXPECT_EQ(shown[6], nullptr);
    // The press on the definition (item 2 answers 3) selects that row.
    SelList list;
    GetSelection(list);
    EXPECT_EQ(list[0].obj, definition);
    EXPECT_EQ(list[1].obj, nullptr);
    // Knowledge was read with the variable's theory current, and it is cleared again.
    EXPECT_EQ(_curTheory, nullptr);
}

TEST_F(ObjectInfo, AnEmptyPageItemCannotBePressed) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj use = AddStatement("x+1");
    RebuildKnowledge(root());
    SelectObj(GetSubObj(Expr(use), 0), SEL_WHOLE);
    answers.expect("RunGetInfoDialog", INFO_MORE);
    // Answer n stands for entry n - 2, so 4 names objects[2], which is null because x has no
    // definition here.
    answers.expect("RunMoreVarInfoDialog", 4, [](void* data) {
        const auto* record = static_cast<const InfoObjectsRecord*>(data);
        EXPECT_NE(record->objects[0], nullptr);
        EXPECT_EQ(record->objects[2], nullptr);
    });
    ObjectInfoCommand();
    // An answer naming an empty entry selects nothing new.
    SelList list;
    GetSelection(list);
    EXPECT_EQ(ObjType(list[0].obj), OBJ_VAR);
}

TEST_F(ObjectInfo, ABuiltInSymbolsPageShowsItsDeclaration) {
    DeclareSpecialSymbol(root(), PI_CODE);
    MathObj use = AddStatement("\xB9");
    RebuildKnowledge(root());
    MathObj decl = FindDecl(root(), "\xB9");
    ASSERT_NE(decl, nullptr);
    ASSERT_EQ(ObjType(Expr(use)), OBJ_VAR);
    SelectObj(Expr(use), SEL_WHOLE);
    MathObj shown = nullptr;
    answers.expect("RunGetInfoDialog", INFO_MORE);
    // The page works on the declaration, not on the selected use of the symbol, and answer 2 then
    // selects that declaration.
    answers.expect("RunMorePdefInfoDialog", 2, [&shown](void*) { shown = _dialogObj; });
    ObjectInfoCommand();
    EXPECT_EQ(shown, decl);
    SelList list;
    GetSelection(list);
    EXPECT_EQ(list[0].obj, decl);
}

TEST_F(ObjectInfo, AConclusionsPageListsTheRowsItDependsOn) {
    MathObj source = AddStatement("1+2");
    SelectObj(Expr(source), SEL_WHOLE);
    DoCommand(CMD_SIMPLIFY);
    // Simplify appends its conclusion as the last row of the notebook.
    MathObj conclusion = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    // Without this, a selection left from Simplify could be described too, and only one Get Info
    // answer is queued.
    UnselectAll();
    SelectObj(conclusion, SEL_WHOLE);
    std::vector<MathObj> shown;
    answers.expect("RunGetInfoDialog", INFO_MORE, [](void*) {
        EXPECT_FALSE(_infoState.moreDisabled);
        EXPECT_EQ(_infoState.typeString, rid_ConclusionString);
    });
    answers.expect("RunMoreContigInfoDialog", 2, [&shown](void* data) {
        const auto* record = static_cast<const InfoObjectsRecord*>(data);
        shown.assign(record->objects.begin(), record->objects.end());
    });
    ObjectInfoCommand();
    ASSERT_EQ(shown.size(), 7U);
    // The conclusion came from one row, so that row is the first entry and the next is null;
    // answer 2 selects it.
    EXPECT_EQ(shown[0], source);
    EXPECT_EQ(shown[1], nullptr);
    SelList list;
    GetSelection(list);
    EXPECT_EQ(list[0].obj, source);
}

} // namespace
} // namespace qv
