// A function that a value table defines, used in a statement the way a new user meets it:
// the table is generated, its heading typed over with the function's name, the function
// typed at an argument and calculated, the name declared only when Calculate asks. Declaring
// the name rebinds the typed row, and Calculate must work on what the rebinding left.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "commands/table_dialogs.h"
#include "dispatch/dispatch.h"
#include "graph/table_edit.h"
#include "math/command_dispatcher.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/questions.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/selection.h"
#include "numeric/value_table.h"
#include "support/key_session.h"
#include "support/notebook_files.h"
#include "support/notebook_fixture.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// A user who presses Declare on every new name (the class the dialog proposes) and answers
// the new-table dialog with start 0, end 5 and 6 points.
class DeclaringUser final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner /*real*/) override {
        asked.emplace_back(runner);
        if (runner.starts_with("RunDeclare")) {
            return DECLARE_PRESSED;
        }
        if (runner == "RunNewTableDialog") {
            auto* range = static_cast<NewTableRecord*>(record);
            Put(range->start, "0");
            Put(range->end, "5");
            Put(range->numPoints, "6");
            Put(range->separation, "1");
            return 1;
        }
        ADD_FAILURE() << "unexpected dialog " << runner;
        return 0;
    }
    std::vector<std::string> asked;

private:
    static constexpr int32_t DECLARE_PRESSED = 1;
    static void Put(DialogText& text, std::string_view value) {
        text.fill('\0');
        value.copy(text.data(), text.size() - 1);
    }
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

class TableFunction : public test::NotebookFixture {
protected:
    [[nodiscard]] int32_t Rows() const { return SubObjCount(root()); }
    [[nodiscard]] MathObj Row(int32_t i) const { return GetSubObj(root(), i); }
    // The last row of a type, or null.
    [[nodiscard]] MathObj LastOfType(char type) const {
        for (int32_t i = Rows() - 1; i >= FirstSubObjIndex(root()); --i) {
            if (ObjType(Row(i)) == type) {
                return Row(i);
            }
        }
        return nullptr;
    }

    DeclaringUser user;
};

TEST_F(TableFunction, ACalculatedApplicationOfATableFunctionIsLookedUpAfterItsDeclaration) {
    UnselectAll();
    test::TypeKeys("f(x)=x^2+1");
    MathObj definition = LastOfType(OBJ_STATEMENT);
    ASSERT_NE(definition, nullptr);
    UnselectAll();
    SelectObj(definition, SEL_WHOLE);
    DoCommand(CMD_GENERATE_TABLE);
    MathObj table = LastOfType(OBJ_VALUE_TABLE);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(TableFields(table).count, 6);
    EXPECT_EQ(TableValues(table)[3], 10);
    // The heading, a placeholder, is selected: the function's name is typed over it.
    ASSERT_EQ(SelectionCount(), 1);
    ASSERT_EQ(CurrentSelList()[0].obj, GetSubObj(table, TABLE_HEADING));
    test::TypeKeys("g(x)");
    DoCommand(CMD_NEW_STATEMENT);
    test::TypeKeys("g(1.5)");
    const size_t askedBefore = user.asked.size();
    DoCommand(CMD_CALCULATE);
    // g was asked about now, and declared.
    ASSERT_GT(user.asked.size(), askedBefore);
    EXPECT_TRUE(user.asked[askedBefore].starts_with("RunDeclare"));
    // Between the table's points 1 and 2 the lookup interpolates over points 0 to 3: the
    // cubic through 1, 2, 5, 10 gives 3.25 at 1.5.
    MathObj conclusion = LastOfType(OBJ_CONCLUSION);
    ASSERT_NE(conclusion, nullptr);
    EXPECT_EQ(test::DumpSettled(StatementExpr(conclusion)), "(= (; (name g) (# 1.5)) (# 3.25))");
    EXPECT_TRUE(alerts.entries().empty());
    // The table's cell editor is still the number text its keys edit.
    EXPECT_EQ(ObjType(GetSubObj(table, TABLE_CELL_EDITOR)), OBJ_NUM_TEXT);
}

// A manipulation of something selected inside a table is refused before anything changes:
// the table's heading and the cell being edited alike.
TEST_F(TableFunction, AManipulationInsideATableIsRefused) {
    UnselectAll();
    test::TypeKeys("f(x)=x^2+1");
    UnselectAll();
    SelectObj(LastOfType(OBJ_STATEMENT), SEL_WHOLE);
    DoCommand(CMD_GENERATE_TABLE);
    MathObj table = LastOfType(OBJ_VALUE_TABLE);
    ASSERT_NE(table, nullptr);
    test::TypeKeys("g(x)");
    TableSelectCell(table, 2);
    // g is declared now, as the first command would ask.
    FlushKnowledge();
    const int32_t rows = Rows();
    for (const int32_t child : {TABLE_HEADING, TABLE_CELL_EDITOR}) {
        UnselectAll();
        SelectObj(GetSubObj(table, child), SEL_WHOLE);
        const size_t shown = alerts.entries().size();
        DoCommand(CMD_CALCULATE);
        ASSERT_EQ(alerts.entries().size(), shown + 1) << child;
        EXPECT_NE(alerts.entries().back().text.find(test::CodeText(ManipInTableError)),
                  std::string::npos);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(TableValues(table)[2], 5);
    }
}

// The notebook as saved, derivation records included, after the idle time between commands
// has derived again what is out of date.
std::string Settled(Notebook& notebook) {
    for (int32_t step = 0; step < 20 && ReComputeStep(notebook); ++step) {
    }
    return test::SavedRowsText(notebook);
}

// g(1.5) calculated from the table of g gives the conclusion g(1.5)=3.25, drawn from the row and
// the table with its derivation. Each Conclusions command that takes the derivation away is
// undone to exactly the text before it, derivation included, and redone to the text after it:
// the Undo of the Calculate before it is gone, never replayed over the statement it left.
TEST_F(TableFunction, UndoAndRedoOfACommandThatTurnsAConclusionIntoAStatementGiveBackItsTexts) {
    struct Case {
        const char* what;
        void (*command)();
        // Selected when the command runs: the table's row, or the conclusion's.
        bool onTable;
        // The names of each case's own function and of the table's.
        const char* defined;
        const char* function;
    };
    const Case cases[] = {
        {"De-Contingent on the conclusion", ConclusionsDeContingent, false, "f", "g"},
        {"De-Dependent on the table", ConclusionsDeDependent, true, "k", "h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnselectAll();
        test::TypeKeys(std::string(c.defined) + "(x)=x^2+1");
        UnselectAll();
        SelectObj(LastOfType(OBJ_STATEMENT), SEL_WHOLE);
        DoCommand(CMD_GENERATE_TABLE);
        MathObj table = LastOfType(OBJ_VALUE_TABLE);
        ASSERT_NE(table, nullptr);
        const std::string function = c.function;
        test::TypeKeys(function + "(x)");
        DoCommand(CMD_NEW_STATEMENT);
        test::TypeKeys(function + "(1.5)");
        DoCommand(CMD_CALCULATE);
        const MathObj calculated = LastOfType(OBJ_CONCLUSION);
        ASSERT_NE(calculated, nullptr);
        ASSERT_EQ(test::DumpSettled(StatementExpr(calculated)),
                  "(= (; (name " + function + ") (# 1.5)) (# 3.25))");
        ASSERT_NE(FirstStep(calculated), nullptr);
        const int32_t at = IndexInParent(calculated);
        const std::string before = Settled(*notebook);

        UnselectAll();
        SelectObj(c.onTable ? table : calculated, SEL_WHOLE);
        DoEngineCommand(c.command);
        const std::string after = Settled(*notebook);
        ASSERT_EQ(ObjType(Row(at)), OBJ_STATEMENT) << after;
        EXPECT_EQ(FirstStep(Row(at)), nullptr);

        DoCommand(CMD_UNDO);
        EXPECT_EQ(Settled(*notebook), before) << "Undo";
        ASSERT_EQ(ObjType(Row(at)), OBJ_CONCLUSION);
        EXPECT_NE(FirstStep(Row(at)), nullptr);
        EXPECT_FALSE(IsOutOfDate(Row(at)));
        DoCommand(CMD_UNDO);
        EXPECT_EQ(Settled(*notebook), after) << "Redo";
        DoCommand(CMD_UNDO);
        EXPECT_EQ(Settled(*notebook), before) << "Undo once more";
    }
}

} // namespace
} // namespace qv
