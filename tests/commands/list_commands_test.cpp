#include "commands/list_commands.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/seam.h"
#include "math/command_dispatcher.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/list_ops.h"
#include "math/manip_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/undo.h"
#include "support/escape_held.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

class ListCommandTest : public test::ManipFixture {
protected:
    // The alerts shown of the message of code.
    [[nodiscard]] size_t AlertsOf(int32_t code) const {
        size_t n = 0;
        for (const test::AlertLog::Entry& e : alerts.entries()) {
            n += e.text == test::CodeText(code) ? 1 : 0;
        }
        return n;
    }
    // Selects the rows whole, in the order given.
    static void SelectRows(const std::vector<MathObj>& rows) {
        UnselectAll();
        for (MathObj row : rows) {
            SelectObj(row, SEL_WHOLE);
        }
    }
    // Removes every row but the declarations, which the next rows' names bind to again.
    void Clear() {
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
        // The names of the rows added next are looked up when knowledge is next needed.
        _knPending = true;
        _knNeedsRebuild = true;
        _knCheckDecls = true;
    }
    // The row after row, or null.
    static MathObj After(MathObj row) { return Child(ParentOf(row), IndexInParent(row) + 1); }
};

struct CombineCase {
    const char* name;
    int32_t kind;
    const char* first;
    const char* second;
    const char* result;
    // The first row edited, and what the command makes of the edited rows.
    const char* edited;
    const char* resultAfterEdit;
};

constexpr CombineCase COMBINE_CASES[] = {
    {"union", STEP_UNION_LIST, "a=(1,2,2)", "b=(2,3)", "1,2,3", "a=(5,3)", "5,3,2"},
    {"intersection", STEP_INTERSECT_LIST, "a=(1,2,2)", "b=(2,3)", "2", "a=(3,2,1)", "2,3"},
    {"x given y", STEP_X_GIVEN_Y_LIST, "a=(1,2,2,3)", "b=(2,2,1)", "2,2,1", "a=(1,1)", "1,1"},
    {"join", STEP_JOIN_LIST, "a=(1,2,2)", "b=(2,3)", "1,2,2,2,3", "a=(0,1)", "0,1,2,3"},
    {"select", STEP_SELECT_IN_LIST, "a=(-2,0,5)", "x>0", "5", "a=(7,-1,3)", "7,3"},
    {"empty intersection", STEP_INTERSECT_LIST, "a=(1,2)", "b=(3,4)", "?", "a=(4,5)", "4"},
};

// Without a variable the result is the whole expression of a conclusion of the last
// selected row, derived again from every selected row when one changes.
TEST_F(ListCommandTest, CombinesTheSelectedListsIntoAConclusionThatFollowsThem) {
    SetReComputeOptions(true);
    for (const CombineCase& c : COMBINE_CASES) {
        SCOPED_TRACE(c.name);
        Clear();
        MathObj first = AddStatement(c.first);
        MathObj second = AddStatement(c.second);
        SelectRows({first, second});
        ListCommand(c.kind);
        ASSERT_EQ(RowCount(), 3);
        MathObj conclusion = Row(2);
        ASSERT_EQ(conclusion, After(second));
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(Text(conclusion), c.result);
        EXPECT_EQ(Blk(conclusion).indent, Blk(second).indent + 1);

        Edit(first, c.edited);
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(Text(conclusion), c.resultAfterEdit);
        // The command run on the edited rows makes the same conclusion.
        SelectRows({first, second});
        ListCommand(c.kind);
        ASSERT_EQ(RowCount(), 4);
        EXPECT_EQ(Text(After(second)), Text(conclusion));
    }
}

// The first selected variable receives the result as the right side of its row; the result
// follows a change of any list row.
TEST_F(ListCommandTest, AVariableReceivesTheResultAndFollowsTheLists) {
    SetReComputeOptions(true);
    struct Case {
        const char* name;
        const char* target;
        bool wholeRow;
        const char* result;
    };
    const Case cases[] = {
        {"a row of the variable alone", "u", true, "u=(1,2,3)"},
        {"the variable of a relation", "u=?", false, "u=(1,2,3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        MathObj a = AddStatement("a=(1,2,2)");
        MathObj b = AddStatement("b=(2,3)");
        MathObj u = AddStatement(c.target);
        FlushKnowledge();
        UnselectAll();
        SelectObj(a, SEL_WHOLE);
        SelectObj(c.wholeRow ? u : GetSubObj(Expr(u), 0), SEL_WHOLE);
        SelectObj(b, SEL_WHOLE);
        ListCommand(STEP_UNION_LIST);
        ASSERT_EQ(RowCount(), 4);
        MathObj conclusion = After(u);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(Text(conclusion), c.result);
        EXPECT_EQ(Text(u), c.target);

        Edit(b, "b=(9,1)");
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(Text(conclusion), "u=(1,2,9)");
    }
}

// With one selection union removes the repeated elements; the others give the selected
// equation itself.
TEST_F(ListCommandTest, OneSelection) {
    SetReComputeOptions(true);
    struct Case {
        int32_t kind;
        const char* result;
    };
    const Case cases[] = {
        {STEP_UNION_LIST, "v=(1,2)"},       {STEP_INTERSECT_LIST, "v=(1,1,2)"},
        {STEP_X_GIVEN_Y_LIST, "v=(1,1,2)"}, {STEP_JOIN_LIST, "v=(1,1,2)"},
        {STEP_SELECT_IN_LIST, "v=(1,1,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Clear();
        MathObj v = AddStatement("v=(1,1,2)");
        SelectRows({v});
        ListCommand(c.kind);
        ASSERT_EQ(RowCount(), 2);
        MathObj conclusion = Row(1);
        EXPECT_EQ(Text(conclusion), c.result);
        Edit(v, "v=(3,3)");
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(Text(conclusion), c.kind == STEP_UNION_LIST ? "v=(3)" : "v=(3,3)");
    }
}

TEST_F(ListCommandTest, RefusesSelectionsThatAreNoListOrVariable) {
    for (const char* text : {"(1,2,2)", "x+1", "3"}) {
        SCOPED_TRACE(text);
        Clear();
        MathObj a = AddStatement("a=(1,2)");
        MathObj bad = AddStatement(text);
        SelectRows({a, bad});
        const size_t before = AlertsOf(ListNeedsMatrixError);
        ListCommand(STEP_UNION_LIST);
        EXPECT_EQ(AlertsOf(ListNeedsMatrixError), before + 1);
        EXPECT_EQ(RowCount(), 2);
    }
}

// An operand found unusable while the lists are combined is reported; the conclusion is still
// made, holding a placeholder. When a row becomes unusable later, its derivation fails with
// the same code instead of keeping the old result.
TEST_F(ListCommandTest, AnUnusableOperandLeavesAPlaceholderOrFailsTheDerivation) {
    SetReComputeOptions(true);
    MathObj a = AddStatement("a=(1,2)");
    MathObj b = AddStatement("x<3");
    SelectRows({a, b});
    ListCommand(STEP_UNION_LIST);
    EXPECT_EQ(AlertsOf(ListNeedsMatrixError), 1U);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(Row(2)), "?");

    Clear();
    a = AddStatement("a=(1,2)");
    b = AddStatement("b=(2,3)");
    SelectRows({a, b});
    ListCommand(STEP_JOIN_LIST);
    MathObj conclusion = Row(2);
    ASSERT_EQ(Text(conclusion), "1,2,2,3");
    Edit(a, "a=5");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, ListNeedsMatrixError);
    EXPECT_EQ(AlertsOf(ListNeedsMatrixError), 1U);
}

// The step keeps the contingency index of every list row, ended by -1. An index that names
// no row (a damaged file) fails the derivation.
TEST_F(ListCommandTest, TheStepNamesItsRowsByContingencyIndex) {
    SetReComputeOptions(true);
    MathObj a = AddStatement("a=(1,2)");
    MathObj b = AddStatement("b=(2,3)");
    SelectRows({a, b});
    ListCommand(STEP_UNION_LIST);
    MathObj conclusion = Row(2);
    StepNode* step = FirstStep(conclusion);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->kind, STEP_UNION_LIST);
    ASSERT_EQ(step->next, nullptr);
    std::vector<int32_t>& words = step->words;
    ASSERT_GE(words.size(), 3U);
    // b's row is the one the conclusion was copied from: index 0; a's was added after it.
    EXPECT_EQ(std::vector<int32_t>(words.end() - 3, words.end()), (std::vector<int32_t>{1, 0, -1}));
    words[words.size() - 3] = 99;
    Edit(b, "b=(7,8)");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, ReManipSelectionError);
}

// A variable alone gives it the placeholder; having no list row to read, its step leaves
// that as it is when derived again.
TEST_F(ListCommandTest, AVariableAloneReceivesAPlaceholder) {
    SetReComputeOptions(true);
    MathObj u = AddStatement("u");
    FlushKnowledge();
    SelectRows({u});
    ListCommand(STEP_JOIN_LIST);
    ASSERT_EQ(RowCount(), 2);
    MathObj conclusion = Row(1);
    EXPECT_EQ(Text(conclusion), "u=?");
    Edit(u, "w");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(Text(conclusion), "w=?");
}

// The name a second declaration of y declares is no variable to receive a list: each command
// refuses it and leaves it the name it declares, so the knowledge can still be built (bound to
// the first declaration, the row would declare a variable, which the knowledge refuses).
TEST_F(ListCommandTest, TheNameOfASecondDeclarationIsRefusedAndStaysAName) {
    struct Command {
        const char* name;
        void (*run)();
    };
    const Command commands[] = {
        {"Union", ManipUnionList},        {"Intersect", ManipIntersectList},
        {"X Given Y", ManipXGivenYList},  {"Join", ManipJoinList},
        {"Select In", ManipSelectInList},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Clear();
        (void)AddStatement("y=(1,2)");
        FlushKnowledge();
        MathObj second = NewDeclObj(NewNameObj("y"), CLASS_VARIABLE);
        AppendRow(second, root());
        SelectOnly(Child(second, 0));
        const size_t refused = AlertsOf(ListNeedsMatrixError);
        DoEngineCommand(command.run);
        EXPECT_EQ(AlertsOf(ListNeedsMatrixError), refused + 1);
        EXPECT_EQ(ObjType(Child(second, 0)), OBJ_NAME);
        EXPECT_EQ(test::ThrownCode([this] { RebuildKnowledge(root()); }), 0);
        EXPECT_EQ(RowCount(), 1);
        DeleteSubObjs(root(), IndexInParent(second), IndexInParent(second) + 1);
    }
}

TEST_F(ListCommandTest, SelectReportsAConditionWithoutVariable) {
    MathObj a = AddStatement("a=(1,2)");
    MathObj condition = AddStatement("1>0");
    SelectRows({a, condition});
    ListCommand(STEP_SELECT_IN_LIST);
    EXPECT_EQ(AlertsOf(BadSelectInListError), 1U);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(Row(2)), "?");
}

// A variable changed in place (Option held) has no right side to take the list.
TEST_F(ListCommandTest, ALoneVariableChangedInPlaceIsRefused) {
    MathObj a = AddStatement("a=(1,2)");
    MathObj u = AddStatement("u");
    FlushKnowledge();
    SelectRows({u, a});
    _optionKeyDown = 1;
    EXPECT_EQ(test::ThrownCode([] { ListCommand(STEP_JOIN_LIST); }), ListNeedsMatrixError);
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(u), "u");
}

TEST_F(ListCommandTest, UndoRemovesTheConclusion) {
    MathObj a = AddStatement("a=(1,2)");
    MathObj b = AddStatement("b=(2,3)");
    SelectRows({a, b});
    ListCommand(STEP_UNION_LIST);
    ASSERT_EQ(RowCount(), 3);
    DoUndo();
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(a), "a=(1,2)");
    EXPECT_EQ(Text(b), "b=(2,3)");
}

// Interrupted anywhere, also while the receiving row is saved for undo, the command leaves
// the given rows as they were and a record whose Undo takes its conclusion away.
TEST_F(ListCommandTest, AnInterruptionAnywhereLeavesAnUndoableCommand) {
    std::string large = "b=(1";
    for (int32_t i = 2; i <= 2 * ABORT_POLL_PERIOD; ++i) {
        large += "," + std::to_string(i);
    }
    large += ")";
    MathObj a = AddStatement("a=(0,1)");
    MathObj b = AddStatement(large);
    const std::string textA = Text(a);
    const std::string textB = Text(b);
    test::EscapeOnPoll keys;
    const ScopedSeam<KeyEventSource> installed(keys);
    int32_t interrupted = 0;
    int32_t code = oUserInterruptError;
    for (int32_t p = 1; p <= 40 * ABORT_POLL_PERIOD && code == oUserInterruptError;
         p += ABORT_POLL_PERIOD / 4) {
        SCOPED_TRACE(p);
        keys.armAtPoll(p);
        SelectRows({a, b});
        code = test::ThrownCode([] { ListCommand(STEP_JOIN_LIST); });
        keys.escapeAt = 0;
        interrupted += code == oUserInterruptError ? 1 : 0;
        if (RowCount() > 2) {
            DoUndo();
        }
        ASSERT_EQ(RowCount(), 2);
        ASSERT_EQ(Text(a), textA);
        ASSERT_EQ(Text(b), textB);
    }
    EXPECT_EQ(code, 0);
    EXPECT_GT(interrupted, 0);
}

struct DriverCase {
    const char* name;
    void (*command)();
    const char* source;
    const char* result;
    const char* edited;
    const char* resultAfterEdit;
};

const DriverCase DRIVER_CASES[] = {
    {"sort", ManipSortList, "a=(3,-1,2.5)", "a=(-1,2.5,3)", "a=(9,1)", "a=(1,9)"},
    {"sort of a symbol", ManipSortList, "a=(3,x)", "a=?", "a=(2,1)", "a=(1,2)"},
    {"flatten", ManipFlattenList, "a=((1,2),3)", "a=(1,2,3)", "a=(4,(5,6))", "a=(4,5,6)"},
};

// Sort and flatten work on the selected list through the driver and follow its row.
TEST_F(ListCommandTest, SortAndFlattenFollowTheirSource) {
    SetReComputeOptions(true);
    for (const DriverCase& c : DRIVER_CASES) {
        SCOPED_TRACE(c.name);
        Clear();
        MathObj source = AddStatement(c.source);
        SelectOnly(GetSubObj(Expr(source), 1));
        c.command();
        ASSERT_EQ(RowCount(), 2);
        MathObj conclusion = Row(1);
        EXPECT_EQ(Text(conclusion), c.result);
        Edit(source, c.edited);
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(Text(conclusion), c.resultAfterEdit);
    }
}

TEST_F(ListCommandTest, FlatteningANonListLeavesNoConclusion) {
    SetReComputeOptions(true);
    MathObj source = AddStatement("a=(1,2)");
    SelectOnly(GetSubObj(Expr(source), 0));
    ManipFlattenList();
    EXPECT_EQ(AlertsOf(ListNeedsMatrixError), 1U);
    EXPECT_EQ(RowCount(), 1);
}

} // namespace
} // namespace qv
