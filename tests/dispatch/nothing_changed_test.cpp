// A command that leaves the selection as it was says why, once: the dead ends a new user
// meets in a fresh notebook (a sum Simplify cannot write out, an integral neither the rules
// nor the table answer, Isolate on a whole relation) each show one message and make no row,
// while a command that changes something, or fails with an error, says nothing more.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "dispatch/dispatch.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/selection.h"
#include "support/default_answers.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class NothingChanged : public test::NotebookFixture {
protected:
    // Every question is answered with its first button: names are declared as proposed and
    // the integral table is built.
    test::DefaultAnswers answers;

    [[nodiscard]] MathObj LastRow() const { return GetSubObj(root(), SubObjCount(root()) - 1); }
    // Selects the last row's expression, or the row itself.
    void SelectLast(bool wholeRow = false) {
        UnselectAll();
        MathObj row = LastRow();
        SelectObj(wholeRow ? row : GetSubObj(row, 0), SEL_WHOLE);
    }
    [[nodiscard]] int32_t Conclusions() const {
        int32_t n = 0;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            n += ObjType(GetSubObj(root(), i)) == OBJ_CONCLUSION ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        for (const test::AlertLog::Entry& e : alerts.entries()) {
            texts.push_back(e.text);
        }
        return texts;
    }
};

// An indefinite integral typed through its template: the integrand, then the variable.
void TypeIntegral(const char* integrand) {
    UnselectAll();
    DoCommand(CMD_INDEFINITE_INTEGRAL);
    test::TypeKeys(integrand);
    DoCommand(CMD_TAB);
    test::TypeKeys("x");
}

// The sum template is an operator over what follows it: its summand is a factor typed after
// it, Sigma(k, 1, n) * k^2.
void TypeSumOfSquares() {
    UnselectAll();
    DoCommand(CMD_SUMMATION);
    test::TypeKeys("k");
    DoCommand(CMD_TAB);
    test::TypeKeys("1");
    DoCommand(CMD_TAB);
    test::TypeKeys("n");
    MathObj row = GetSubObj(CurrentTheoryRoot(), SubObjCount(CurrentTheoryRoot()) - 1);
    UnselectAll();
    SelectObj(GetSubObj(row, 0), SEL_WHOLE);
    test::TypeKeys("*k^2");
}

TEST_F(NothingChanged, EachDeadEndShowsOneMessageAndMakesNoRow) {
    struct Case {
        const char* name;
        std::function<void()> type;
        bool wholeRow;
        CommandCode command;
        int32_t message;
    };
    const Case cases[] = {
        {"SumOfSquaresSimplified", TypeSumOfSquares, false, CMD_SIMPLIFY, NothingChangedError},
        {"SumOfSquaresCalculated", TypeSumOfSquares, false, CMD_CALCULATE, NothingChangedError},
        {"UnansweredIntegralSimplified", [] { TypeIntegral("x^x"); }, false, CMD_SIMPLIFY,
         CantTakeIntegralError},
        {"UnansweredIntegralCalculated", [] { TypeIntegral("x^x"); }, false, CMD_CALCULATE,
         CantTakeIntegralError},
        {"IsolateRootEquation", [] { test::TypeKeys("sqrt(x+1)=x-1"); }, false, CMD_ISOLATE,
         IsolateNeedsPartError},
        {"IsolateQuotientEquation", [] { test::TypeKeys("x/(x-1)=1/(x-1)"); }, false, CMD_ISOLATE,
         IsolateNeedsPartError},
        {"IsolateRow", [] { test::TypeKeys("x/(x-1)=1/(x-1)"); }, true, CMD_ISOLATE,
         IsolateNeedsPartError},
        {"MoveOverRow", [] { test::TypeKeys("x+1=2"); }, true, CMD_MOVE_OVER,
         IsolateNeedsPartError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        c.type();
        // The first command asks about the new names; its own outcome is not what is tested.
        SelectLast();
        DoCommand(CMD_SIMPLIFY);
        SelectLast(c.wholeRow);
        const std::string selected = test::DumpFirstSelection();
        const size_t alertsBefore = alerts.entries().size();
        const int32_t conclusionsBefore = Conclusions();
        DoCommand(c.command);
        ASSERT_EQ(alerts.entries().size(), alertsBefore + 1);
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(c.message));
        EXPECT_EQ(Conclusions(), conclusionsBefore);
        EXPECT_EQ(test::DumpFirstSelection(), selected);
    }
}

TEST_F(NothingChanged, AChangeOrAnErrorSaysNothingMore) {
    test::TypeKeys("x+x=4");
    SelectLast();
    DoCommand(CMD_SIMPLIFY);
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(Conclusions(), 1);
    // Isolating the x of the conclusion makes a row and says nothing.
    MathObj concl = LastRow();
    MathObj product = GetSubObj(GetSubObj(concl, 0), 0);
    ASSERT_EQ(ObjType(product), OBJ_PRODUCT) << test::DumpObj(product);
    UnselectAll();
    SelectObj(GetSubObj(product, 1), SEL_WHOLE);
    DoCommand(CMD_ISOLATE);
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(Conclusions(), 2);
    // Nothing selected is an error, shown once as such.
    UnselectAll();
    DoCommand(CMD_EXPAND);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{test::CodeText(CantManipNonSelError)});
}

} // namespace
} // namespace qv
