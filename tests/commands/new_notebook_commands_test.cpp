// Commands a new user runs in a fresh notebook, names not yet declared: Solve by Factoring asks
// to declare the unknown (as every manipulation does) instead of failing, the integral of the
// Integral template asks exactly the questions it must, and Insert > Inverse puts its -1 into
// the exponent.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "commands/solve_by_factoring.h"
#include "dispatch/dispatch.h"
#include "math/command_dispatcher.h"
#include "math/declarations.h"
#include "math/questions.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/type_chars.h"
#include "menus/callback_table.h"
#include "notebook/selection.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "x11/runner_seam.h"

struct _WidgetRec;

namespace qv {
namespace {

// Answers every question with `answer` and notes each: the runner, and for the declaration
// questions the name asked about.
class NotedQuestions final : public DialogRunnerProvider {
public:
    NotedQuestions()
        : installed(*this) {}
    int32_t run(std::string_view runner, void* record, RealRunner /*real*/) override {
        std::string note(runner);
        if (runner.find("Declare") != std::string_view::npos && record != nullptr) {
            const auto* data = static_cast<const DeclareDialogRecord*>(record);
            note += " " + test::DumpObj(data->name);
        }
        if (runner == "RunConfirmPredefNameDialog" && record != nullptr) {
            note += " " + std::to_string(static_cast<const PredefNameRecord*>(record)->code);
        }
        asked.push_back(note);
        return runner.find("Declare") != std::string_view::npos ? declareAnswer : 1;
    }
    std::vector<std::string> asked;
    int32_t declareAnswer = 1;

private:
    ScopedSeam<DialogRunnerProvider> installed;
};

class NewNotebookCommands : public test::NotebookFixture {
protected:
    NotedQuestions questions;

    [[nodiscard]] MathObj LastRow() const { return GetSubObj(root(), SubObjCount(root()) - 1); }
    void SelectLastExpr() {
        UnselectAll();
        SelectObj(GetSubObj(LastRow(), 0), SEL_WHOLE);
    }
    // The dumps of the rows of one type, in order.
    [[nodiscard]] std::vector<std::string> Rows(char type) const {
        std::vector<std::string> out;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            MathObj row = GetSubObj(root(), i);
            if (ObjType(row) == type) {
                out.push_back(test::DumpObj(GetSubObj(row, 0)));
            }
        }
        return out;
    }
};

const std::vector<std::string> FACTORED_ROWS = {
    "(= (* (+ (v x) (- (i 3))) (+ (v x) (- (i 2)))) (i 0))",
    "(= (+ (v x) (- (i 3))) (i 0))",
    "(= (v x) (i 3))",
    "(= (+ (v x) (- (i 2))) (i 0))",
    "(= (v x) (i 2))",
};

TEST_F(NewNotebookCommands, SolveByFactoringAsksToDeclareTheUnknown) {
    test::TypeKeys("x^2-5x+6=0");
    SelectLastExpr();
    DoEngineCommand(SolveByFactoringCommand);
    EXPECT_EQ(questions.asked, std::vector<std::string>{"RunDeclareNormalDialog (' \"x\")"});
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(Rows(OBJ_CONCLUSION), FACTORED_ROWS);
}

TEST_F(NewNotebookCommands, SolveByFactoringWithTheUnknownDeclared) {
    (void)DeclareVar("x", 2, root());
    test::TypeKeys("x^2-5x+6=0");
    SelectLastExpr();
    DoEngineCommand(SolveByFactoringCommand);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(Rows(OBJ_CONCLUSION), FACTORED_ROWS);
}

// A user who stops declaring is told once that a name is undeclared, not that the equation
// does not factor.
TEST_F(NewNotebookCommands, SolveByFactoringWithTheUnknownLeftUndeclared) {
    questions.declareAnswer = DECLARE_STOP;
    test::TypeKeys("x^2-5x+6=0");
    SelectLastExpr();
    DoEngineCommand(SolveByFactoringCommand);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(UndeclNameError));
    EXPECT_TRUE(Rows(OBJ_CONCLUSION).empty());
}

// Each question of the integral of x e^x from the Integral template, in order: the template's
// differential d, then at Simplify the names x and e, building the integral table, and the
// arbitrary constant's stem c. Four declarations follow, and the constant is c_100.
TEST_F(NewNotebookCommands, TheIntegralTemplateAsksEachQuestionOnce) {
    DoCommand(CMD_INDEFINITE_INTEGRAL);
    test::TypeKeys("x*e^x");
    DoCommand(CMD_TAB);
    test::TypeKeys("x");
    SelectLastExpr();
    DoCommand(CMD_SIMPLIFY);
    const std::vector<std::string> expected = {
        "RunConfirmPredefNameDialog " + std::to_string(DIFFERENTIAL_CODE),
        "RunDeclareNormalDialog (' \"x\")",
        "RunDeclareSpecialDialog (' \"e\")",
        "RunLoadIntTablesDialog",
        "RunDeclareNormalDialog (' \"c\")",
    };
    EXPECT_EQ(questions.asked, expected);
    EXPECT_EQ(Rows(OBJ_DECLARATION).size(), 4U);
    EXPECT_TRUE(alerts.entries().empty());
    const std::vector<std::string> answer = Rows(OBJ_CONCLUSION);
    ASSERT_EQ(answer.size(), 1U);
    EXPECT_NE(answer[0].find("(_ (v c) (i 100))"), std::string::npos) << answer[0];
    // A second integral asks nothing more and takes the next constant.
    questions.asked.clear();
    UnselectAll();
    DoCommand(CMD_INDEFINITE_INTEGRAL);
    test::TypeKeys("x*e^x");
    DoCommand(CMD_TAB);
    test::TypeKeys("x");
    SelectLastExpr();
    DoCommand(CMD_SIMPLIFY);
    EXPECT_TRUE(questions.asked.empty());
    const std::vector<std::string> both = Rows(OBJ_CONCLUSION);
    ASSERT_EQ(both.size(), 2U);
    EXPECT_NE(both[1].find("(_ (v c) (i 101))"), std::string::npos) << both[1];
}

using Callback = void (*)(_WidgetRec*, void*, void*);

Callback MenuCallback(std::string_view name) {
    for (const UidCallbackEntry& entry : xUidCallbackTable()) {
        if (name == entry.name) {
            return reinterpret_cast<Callback>(entry.procedure);
        }
    }
    return nullptr;
}

// Insert > Higher Operator > Inverse raises the selection to -1; with nothing selected the
// -1 goes into the exponent and the empty base waits selected, not the other way round.
TEST_F(NewNotebookCommands, InverseRaisesToMinusOne) {
    const Callback inverse = MenuCallback("IHighOps__i10CB");
    ASSERT_NE(inverse, nullptr);
    inverse(nullptr, nullptr, nullptr);
    EXPECT_EQ(test::DumpLastExpr(), "(^ (?) (- (n \"1\")))");
    EXPECT_EQ(test::DumpFirstSelection(), "(?) @-1");
    // The base typed next lands in the base.
    test::TypeKeys("a");
    EXPECT_EQ(test::DumpLastExpr(), "(^ (' \"a\") (- (n \"1\")))");
    // A selected matrix is raised whole.
    UnselectAll();
    DoCommand(0x5222);
    for (const char* cell : {"1", "2", "3", "4"}) {
        if (*cell != '1') {
            DoCommand(CMD_TAB);
        }
        test::TypeKeys(cell);
    }
    SelectLastExpr();
    inverse(nullptr, nullptr, nullptr);
    EXPECT_EQ(test::DumpLastExpr(),
              "(^ (m 2 2 (n \"1\") (n \"2\") (n \"3\") (n \"4\")) (- (n \"1\")))");
}

} // namespace
} // namespace qv
