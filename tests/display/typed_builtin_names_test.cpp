// Built-in names typed into a fresh notebook: typing asks nothing; the first command that
// reads knowledge asks for each undeclared name in tree order, and the built-in answer makes
// the typed product of the name and its bracket an application of the function.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/compiled_texts.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

class TypedBuiltInNames : public test::NotebookFixture {
protected:
    ScopedSeam<StringProvider> texts{test::compiledStrings()};
    test::ScriptedAnswers answers;

    // The expression of the last row, when it has the type.
    [[nodiscard]] MathObj LastExpr(char type = OBJ_STATEMENT) const {
        MathObj row = GetSubObj(root(), SubObjCount(root()) - 1);
        return ObjType(row) == type ? GetSubObj(row, 0) : nullptr;
    }
    // The root's declaration of the name.
    [[nodiscard]] MathObj Declaration(std::string_view name) const {
        MathObj decl = FindDecl(root(), name);
        EXPECT_NE(decl, nullptr) << name;
        return decl;
    }
};

TEST_F(TypedBuiltInNames, ASquaredFunctionKeepsThePowerOutsideTheApplication) {
    UnselectAll();
    test::TypeKeys("sin(x)^2");
    // Typing asks nothing.
    EXPECT_TRUE(answers.calls().empty());
    MathObj typed = LastExpr();
    ASSERT_NE(typed, nullptr);
    answers.expect("RunDeclareSpecialDialog", DECLARE_FIRST_SYMBOL);
    answers.expect("RunDeclareNormalDialog", 2);
    UnselectAll();
    SelectObj(typed, SEL_WHOLE);
    DoCommand(CMD_SIMPLIFY);
    EXPECT_EQ(answers.calls().size(), 2U);
    EXPECT_EQ(test::DumpObj(LastExpr()), "(^ (; (v sin) (v x)) (i 2))");
    EXPECT_EQ(DeclSymbolCode(Declaration("sin")), SIN_CODE);
    EXPECT_EQ(DeclKind(Declaration("sin")), CLASS_FUNCTION);
    EXPECT_EQ(DeclSymbolCode(Declaration("x")), 0);
}

// Each undeclared name is asked about in tree order, sin proposed as a function (a bracket
// follows it) and pi as a variable; the built-in answers give sin and pi their meanings, and
// the calculated value is 1.
TEST_F(TypedBuiltInNames, TheBuiltInAnswersGiveTheFunctionAndTheConstant) {
    for (const char* keys : {"sin('p/2)", "sin('p/2)^2"}) {
        SCOPED_TRACE(keys);
        const bool squared = std::string(keys).back() == '2';
        UnselectAll();
        test::TypeKeys(keys);
        MathObj typed = LastExpr();
        ASSERT_NE(typed, nullptr);
        if (!squared) {
            answers.expect("RunDeclareSpecialDialog", DECLARE_FIRST_SYMBOL, [](void* data) {
                const auto* record = static_cast<DeclareDialogRecord*>(data);
                EXPECT_EQ(record->codes[0], SIN_CODE);
                EXPECT_EQ(record->kind, CLASS_FUNCTION);
            });
            answers.expect("RunDeclareSpecialDialog", DECLARE_FIRST_SYMBOL, [](void* data) {
                const auto* record = static_cast<DeclareDialogRecord*>(data);
                EXPECT_EQ(record->codes[0], PI_CODE);
                EXPECT_EQ(record->kind, CLASS_VARIABLE);
            });
        }
        UnselectAll();
        SelectObj(typed, SEL_WHOLE);
        DoCommand(CMD_CALCULATE);
        MathObj result = LastExpr(OBJ_CONCLUSION);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(test::DumpObj(GetSubObj(result, 1)), "(i 1)");
    }
    EXPECT_EQ(answers.calls().size(), 2U);
    MathObj sine = Declaration("sin");
    EXPECT_EQ(DeclSymbolCode(sine), SIN_CODE);
    EXPECT_EQ(DeclFields(sine).kindField.item, rid_ClassFunction);
    EXPECT_EQ(DeclFields(sine).symbolField.item, rid_BehaviorSin);
    MathObj pi = Declaration("\xB9");
    EXPECT_EQ(DeclSymbolCode(pi), PI_CODE);
    EXPECT_EQ(DeclFields(pi).kindField.item, rid_ClassConstant);
    EXPECT_EQ(DeclFields(pi).symbolField.item, rid_BehaviorPi);
}

} // namespace
} // namespace qv
