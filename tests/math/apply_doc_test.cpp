// Apply: the parts it puts in, what it refuses, the keys typed into both parts through the
// dispatcher, the step it leaves, and the replay of that step when the source changes.

#include "math/apply.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/seam.h"
#include "commands/integrate_by_parts.h"
#include "commands/integrate_by_subst.h"
#include "commands/list_commands.h"
#include "commands/substitute.h"
#include "dispatch/dispatch.h"
#include "display/operator_insert.h"
#include "math/command_dispatcher.h"
#include "math/commute.h"
#include "math/declarations.h"
#include "math/isolate.h"
#include "math/manip_fixture.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "support/bell_count.h"
#include "support/command_recorder.h"
#include "support/key_session.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::TypeKeys;

class ApplyCommand : public test::ManipFixture {
public:
    ~ApplyCommand() override {
        // A test that stops in the middle leaves no apply behind for the next one.
        FinishApply();
        _applyRow = nullptr;
    }
    ApplyCommand(const ApplyCommand&) = delete;
    ApplyCommand& operator=(const ApplyCommand&) = delete;
    ApplyCommand(ApplyCommand&&) = delete;
    ApplyCommand& operator=(ApplyCommand&&) = delete;

protected:
    ApplyCommand() = default;

    // The object at `path` below the expression of row.
    static MathObj At(MathObj row, std::initializer_list<int32_t> path) {
        MathObj obj = Expr(row);
        for (const int32_t i : path) {
            obj = GetSubObj(obj, i);
        }
        return obj;
    }

    // A statement of `text`, the object at `path` selected and Apply chosen.
    MathObj StartApply(std::string_view text, std::initializer_list<int32_t> path) {
        MathObj row = AddStatement(text);
        SelectOnly(At(row, path));
        DoCommand(CMD_APPLY);
        return row;
    }

    [[nodiscard]] static std::vector<std::string> SelectedDumps() {
        std::vector<std::string> out;
        for (int32_t i = 0; CurrentSelList() != nullptr && CurrentSelList()[i].obj != nullptr;
             ++i) {
            out.push_back(test::DumpSettled(CurrentSelList()[i].obj));
        }
        return out;
    }

    [[nodiscard]] bool AlertShown(int32_t code) const {
        for (const auto& e : alerts.entries()) {
            if (e.text.find(test::CodeText(code)) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static const StepNode* LastStep(MathObj row) {
        const StepNode* last = FirstStep(row);
        while (last != nullptr && last->next != nullptr) {
            last = last->next.get();
        }
        return last;
    }

    test::BellCount bell;
};

struct PlaceholderCase {
    const char* name = nullptr;
    const char* statement = nullptr;
    std::initializer_list<int32_t> path;
    // The conclusion's expression and the two selected parts.
    const char* conclusion = nullptr;
    const char* first = nullptr;
    const char* second = nullptr;
};

TEST_F(ApplyCommand, PutsInTheTwoPartsThatTypingActsOn) {
    const PlaceholderCase cases[] = {
        {"relation", "a=b", {}, "(= (name a) (name b))", "(name a)", "(name b)"},
        {"inequality", "a<=b", {}, "([ (name a) (name b))", "(name a)", "(name b)"},
        {"sum", "y=x+1", {1}, "(= (name y) (+ (name x) (# 1) (( (?)) (- (( (?)))))", "(?)", "(?)"},
        {"product",
         "y=x*y",
         {1},
         "(= (name y) (* (name x) (name y) (( (?)) (( (/ (# 1) (( (?))))))",
         "(?)",
         "(?)"},
        {"quotient",
         "y=x/y",
         {1},
         "(= (name y) (/ (* (( (?)) (name x)) (* (( (?)) (name y))))",
         "(?)",
         "(?)"},
        // A negation not in a sum becomes a one-term sum first.
        {"negation as an argument",
         "y=sin(-z)",
         {1, 1},
         "(= (name y) (; (name sin) (+ (- (name z)) (( (?)) (- (( (?))))))",
         "(?)",
         "(?)"},
        {"negation in a product",
         "y=w*(-z)",
         {1, 1},
         "(= (name y) (* (name w) (+ (- (name z)) (( (?)) (- (( (?))))))",
         "(?)",
         "(?)"},
        {"negation in a sum",
         "y=a-z",
         {1, 1},
         "(= (name y) (+ (name a) (- (name z)) (( (?)) (- (( (?)))))",
         "(?)",
         "(?)"},
        // An expression row gets the conclusion old = new, and the new side is worked on.
        {"expression row",
         "x+1",
         {},
         "(= (+ (name x) (# 1)) (+ (name x) (# 1) (( (?)) (- (( (?)))))",
         "(?)",
         "(?)"},
    };
    for (const PlaceholderCase& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        MathObj source = AddStatement(c.statement);
        SelectOnly(At(source, c.path));
        const std::string before = test::DumpSettled(Expr(source));
        try {
            ManipApply();
        } catch (const QvError& e) {
            ADD_FAILURE() << e.code;
            continue;
        }
        EXPECT_TRUE(_applying);
        ASSERT_EQ(RowCount(), 2);
        MathObj conclusion = Row(1);
        EXPECT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(_applyRow, conclusion);
        EXPECT_EQ(test::DumpSettled(Expr(conclusion)), c.conclusion);
        EXPECT_EQ(test::DumpSettled(Expr(source)), before);
        EXPECT_EQ(SelectedDumps(), (std::vector<std::string>{c.first, c.second}));
        FinishApply();
    }
}

TEST_F(ApplyCommand, RefusesWhatItCannotWorkOn) {
    struct Case {
        const char* name;
        const char* statement;
        std::vector<std::vector<int32_t>> selected;
    };
    const Case cases[] = {
        {"two objects", "y=a+b", {{1, 0}, {1, 1}}},
        {"not equal", "a<>b", {{}}},
        {"nested equation", "y=(a=b)", {{1, 0}}},
        {"name", "y=a+b", {{0}}},
        {"nothing", "y=a+b", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        MathObj source = AddStatement(c.statement);
        for (const std::vector<int32_t>& path : c.selected) {
            MathObj obj = Expr(source);
            for (const int32_t i : path) {
                obj = GetSubObj(obj, i);
            }
            SelectObj(obj, SEL_WHOLE);
        }
        try {
            ManipApply();
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, BadApplyError);
        }
        EXPECT_FALSE(_applying);
        EXPECT_EQ(RowCount(), 1);
    }
}

// Typed through the dispatcher, one operation lands on both sides, the conclusion is edited
// in place, and choosing Apply again leaves the step with the keys typed.
TEST_F(ApplyCommand, TypedKeysActOnBothSidesAndLeaveAStep) {
    StartApply("a=b", {});
    TypeKeys("*2");
    ASSERT_EQ(RowCount(), 2);
    MathObj conclusion = Row(1);
    EXPECT_EQ(Text(conclusion), "a*2=b*2");
    EXPECT_TRUE(_applying);
    EXPECT_EQ(LastStep(conclusion)->kind, STEP_FROM_RELATION);
    const int32_t rings = bell.rings;
    DoCommand(CMD_APPLY);
    EXPECT_FALSE(_applying);
    EXPECT_EQ(bell.rings, rings + 1);
    EXPECT_EQ(RowCount(), 2);
    const StepNode* step = LastStep(conclusion);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->kind, STEP_APPLY);
    ASSERT_GE(step->words.size(), 4U);
    EXPECT_EQ(step->words.front(), APPLY_STARTED);
    const std::vector<int32_t> tail(step->words.end() - 3, step->words.end());
    EXPECT_EQ(tail, (std::vector<int32_t>{CMD_TYPED_GROUP | '*', CMD_TYPED_GROUP | '2', 0}));
    // An equation is not derived again right away.
    EXPECT_FALSE(IsOutOfDate(conclusion));
    EXPECT_TRUE(notebook->reComputeQueue.empty());
}

// Undo ends the apply and takes back the last key; the step keeps the keys before it, so the
// conclusion derives again as it stands.
TEST_F(ApplyCommand, UndoTakesTheLastKeyOutOfTheStep) {
    SetReComputeOptions(true);
    MathObj source = StartApply("a=b", {});
    TypeKeys("*2");
    MathObj conclusion = Row(1);
    DoCommand(CMD_UNDO);
    EXPECT_FALSE(_applying);
    const std::string undone = Text(conclusion);
    EXPECT_EQ(undone.find('2'), std::string::npos) << undone;
    const StepNode* step = LastStep(conclusion);
    ASSERT_EQ(step->kind, STEP_APPLY);
    const std::vector<int32_t> tail(step->words.end() - 2, step->words.end());
    EXPECT_EQ(tail, (std::vector<int32_t>{CMD_TYPED_GROUP | '*', 0}));
    Edit(source, "a=c");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    std::string expected = undone;
    expected.replace(expected.rfind('b'), 1, "c");
    EXPECT_EQ(Text(conclusion), expected);
}

// What a command group does to an apply in progress.
TEST_F(ApplyCommand, CommandsOfSomeGroupsFinishIt) {
    struct Case {
        const char* name;
        CommandCode code;
        bool finishes;
    };
    const Case cases[] = {
        {"clarify (notebook group)", CMD_CLARIFY, true},
        {"redraw graphs (graph group)", CMD_REDRAW_GRAPHS, true},
        {"indent (row group)", CMD_INDENT, true},
        {"undo (edit group)", CMD_UNDO, true},
        // Commands that insert rows of their own.
        {"function statement", CMD_FUNCTION_FIRST, true},
        {"Newton setup", CMD_NEWTON_SETUP, true},
        {"typed key", CMD_TYPED_GROUP | '3', false},
        {"next slot", CMD_NEXT_SLOT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        StartApply("a=b", {});
        ASSERT_TRUE(_applying);
        MathObj conclusion = Row(1);
        DoCommand(c.code);
        EXPECT_EQ(_applying, !c.finishes);
        const StepNode* step = LastStep(conclusion);
        EXPECT_EQ(step != nullptr && step->kind == STEP_APPLY, c.finishes);
        FinishApply();
    }
}

// Commands that do not go through the manipulation driver finish an apply in progress before
// they change anything, so the typed keys stay in the step of their own conclusion.
TEST_F(ApplyCommand, CommandsOfTheirOwnFinishIt) {
    struct Case {
        const char* name;
        void (*command)();
        const char* statement;
        std::initializer_list<int32_t> path;
    };
    const Case cases[] = {
        {"Substitute", ManipSubstitute, "y=x+1", {1}},
        {"Isolate", ManipIsolate, "2*x+3=7", {0, 0, 1}},
        {"Move Over", ManipMoveOver, "2*x+3=7", {0, 1}},
        {"Integrate by Parts", IntByPartsCommand, "y=Integral(x*e^x*d*x)", {1, 0, 0}},
        {"Integrate by Substitution",
         IntBySubstCommand,
         "y=Integral(2*x*cos(x^2)*d*x)",
         {1, 0, 2, 1}},
        {"Union of Lists", ManipUnionList, "p=(1,2,2)", {}},
    };
    for (const SpecialSymbol& symbol : SpecialSymbols()) {
        DeclareSpecialSymbol(root(), symbol.code);
    }
    for (const char* name : {"x", "y", "p"}) {
        (void)DeclareVar(name, CLASS_VARIABLE, root());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
        StartApply(c.statement, {});
        ASSERT_TRUE(_applying);
        MathObj conclusion = _applyRow;
        SelectOnly(At(conclusion, c.path));
        try {
            const ErrorFrame frame;
            c.command();
        } catch (const QvError&) {
            // Refusing the selection is fine once the apply is over.
        }
        EXPECT_FALSE(_applying);
        const StepNode* step = LastStep(conclusion);
        EXPECT_TRUE(step != nullptr && step->kind == STEP_APPLY);
        FinishApply();
    }
}

struct InequalityCase {
    const char* name;
    const char* typed;
    const char* result;
};

// An inequality is derived again right after the apply; multiplying or dividing by a negative
// number turns it, by anything of unknown sign leaves it.
TEST_F(ApplyCommand, AnInequalityTurnsWhenScaledByANegativeNumber) {
    const InequalityCase cases[] = {
        {"times -2", "*-2", "a*(-2)>b*(-2)"}, {"divided by -2", "/-2", "a/(-2)>b/(-2)"},
        {"times 2", "*2", "a*2<b*2"},         {"times unknown c", "*c", "a*c<b*c"},
        {"plus -2", "+-2", "a-2<b-2"},
    };
    for (const InequalityCase& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        notebook->reComputeQueue.clear();
        StartApply("a<b", {});
        TypeKeys(c.typed);
        DoCommand(CMD_APPLY);
        MathObj conclusion = Row(1);
        EXPECT_TRUE(IsOutOfDate(conclusion));
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_FALSE(IsOutOfDate(conclusion));
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(Text(conclusion), c.result);
        EXPECT_EQ(RowCount(), 2);
    }
}

// The conclusion derived again from an edited source is what Apply with the same keys makes
// of the edited source.
TEST_F(ApplyCommand, MakesAConclusionThatFollowsItsSource) {
    struct Case {
        const char* name = nullptr;
        const char* statement = nullptr;
        std::initializer_list<int32_t> path;
        const char* typed = nullptr;
        const char* edited = nullptr;
    };
    const Case cases[] = {
        {"equation", "a=b", {}, "*2", "a+c=b-1"},
        {"sum", "y=x+1", {1}, "3", "y=x+1+z"},
        {"quotient", "y=x/y", {1}, "5", "y=x/(y+1)"},
        {"inequality", "a<b", {}, "*-3", "a<b+c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        SetReComputeOptions(true);
        // What the command makes of the edited source.
        StartApply(c.edited, c.path);
        TypeKeys(c.typed);
        DoCommand(CMD_APPLY);
        (void)IdleUntilQuiet();
        const std::string expected = Text(Row(1));
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));

        MathObj source = StartApply(c.statement, c.path);
        TypeKeys(c.typed);
        DoCommand(CMD_APPLY);
        (void)IdleUntilQuiet();
        MathObj conclusion = Row(1);
        const std::string made = Text(conclusion);
        Edit(source, c.edited);
        EXPECT_TRUE(IsOutOfDate(conclusion));
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(Text(conclusion), expected) << "made first: " << made;
        EXPECT_EQ(RowCount(), 2);
    }
}

// Steps written before the start mark was recorded begin with the path itself.
TEST_F(ApplyCommand, AStepWithoutItsStartMarkReplaysAlike) {
    SetReComputeOptions(true);
    MathObj source = StartApply("a=b", {});
    TypeKeys("*2");
    DoCommand(CMD_APPLY);
    MathObj conclusion = Row(1);
    StepNode* step = FirstStep(conclusion);
    while (step->next != nullptr) {
        step = step->next.get();
    }
    ASSERT_EQ(step->words.front(), APPLY_STARTED);
    step->words.erase(step->words.begin());
    Edit(source, "a=b+1");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(Text(conclusion), "a*2=(b+1)*2");
}

// Simplify while applying logs the step so far, simplifies the selected parts in a conclusion
// of their own, and the apply goes on there with a second step.
TEST_F(ApplyCommand, AManipulationWhileApplyingSplitsTheSteps) {
    SetReComputeOptions(true);
    MathObj source = StartApply("a=b", {});
    TypeKeys("*2");
    MathObj first = Row(1);
    UnselectAll();
    SelectObj(At(first, {0}), SEL_WHOLE);
    SelectObj(At(first, {1}), SEL_WHOLE);
    DoCommand(CMD_SIMPLIFY);
    EXPECT_TRUE(_applying);
    EXPECT_FALSE(_applyResumePending);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(LastStep(first)->kind, STEP_APPLY);
    MathObj second = Row(2);
    EXPECT_EQ(_applyRow, second);
    EXPECT_EQ(Text(second), "2*a=2*b");
    TypeKeys("+1");
    DoCommand(CMD_APPLY);
    EXPECT_FALSE(_applying);
    EXPECT_EQ(Text(second), "2*a+1=2*b+1");
    const StepNode* step = LastStep(second);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->kind, STEP_APPLY);
    EXPECT_EQ(step->words.front(), APPLY_RESUMED);
    // Both steps replay: each conclusion follows the edited source.
    Edit(source, "b=a");
    EXPECT_GE(IdleUntilQuiet(), 2);
    EXPECT_EQ(Text(first), "b*2=a*2");
    EXPECT_EQ(Text(second), "2*b+1=2*a+1");
    EXPECT_EQ(StatementFields(second).error, 0);
}

// A key that fails while applying is shown, ends the apply and is left out of the step, so
// that the conclusion derives again as it was made.
TEST_F(ApplyCommand, AFailedKeyEndsTheApplyAndIsNotRecorded) {
    SetReComputeOptions(true);
    MathObj source = StartApply("a=b", {});
    TypeKeys("*" + std::string(40, '1'));
    EXPECT_TRUE(AlertShown(NameTooLongError));
    EXPECT_FALSE(_applying);
    MathObj conclusion = Row(1);
    const std::string made = Text(conclusion);
    const std::string digits = made.substr(made.find('*') + 1, made.find('=') - made.find('*') - 1);
    EXPECT_LT(digits.size(), 40U);
    const StepNode* step = LastStep(conclusion);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->kind, STEP_APPLY);
    // The start mark, the path, '*', the digits accepted and the end word.
    EXPECT_EQ(std::count(step->words.begin(), step->words.end(), CMD_TYPED_GROUP | '1'),
              static_cast<std::ptrdiff_t>(digits.size()));
    Edit(source, "b=a");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(Text(conclusion), "b*" + digits + "=a*" + digits);
}

// A step whose words cannot all be replayed fails the derivation with its error: words no
// apply records (read from a damaged file) are not run, and a command that fails is not
// taken for a result.
TEST_F(ApplyCommand, AStepThatCannotBeReplayedFailsTheDerivation) {
    struct Case {
        const char* name;
        std::vector<int32_t> inserted;
        int32_t error;
    };
    const Case cases[] = {
        {"row command", {CMD_INDENT}, BadReApplyError},
        {"notebook command", {CMD_CLARIFY}, BadReApplyError},
        {"manipulation", {CMD_SIMPLIFY}, BadReApplyError},
        {"negative word", {-5}, BadReApplyError},
        {"word past the codes", {0x12345}, BadReApplyError},
        {"failing key", std::vector<int32_t>(40, CMD_TYPED_GROUP | '1'), NameTooLongError},
        // Keys after the selection left the conclusion would edit other rows.
        {"selection moved out",
         {CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT,
          CMD_TYPED_GROUP | 'z'},
         ReManipSelectionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        SetReComputeOptions(true);
        MathObj source = StartApply("a=b", {});
        TypeKeys("*");
        DoCommand(CMD_APPLY);
        MathObj conclusion = Row(1);
        const int32_t indent = Blk(conclusion).indent;
        StepNode* step = FirstStep(conclusion);
        while (step->next != nullptr) {
            step = step->next.get();
        }
        ASSERT_EQ(step->kind, STEP_APPLY);
        step->words.insert(step->words.end() - 1, c.inserted.begin(), c.inserted.end());
        Edit(source, "a=c");
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, c.error);
        EXPECT_EQ(Blk(conclusion).indent, indent);
        EXPECT_EQ(RowCount(), 2);
        EXPECT_EQ(Text(source), "a=c");
        EXPECT_FALSE(_applying);
    }
}

// Keys typed once the selection has left the apply's row end the apply first, and their
// edit reaches what depends on the row they change.
TEST_F(ApplyCommand, KeysOutsideTheConclusionEndTheApplyFirst) {
    MathObj source = StartApply("a=b", {});
    TypeKeys("*2");
    MathObj conclusion = Row(1);
    SelectOnly(At(source, {1}));
    TypeKeys("c");
    EXPECT_FALSE(_applying);
    EXPECT_EQ(Text(source), "a=c");
    EXPECT_EQ(Text(conclusion), "a*2=b*2");
    EXPECT_TRUE(IsOutOfDate(conclusion));
    const StepNode* step = LastStep(conclusion);
    ASSERT_EQ(step->kind, STEP_APPLY);
    EXPECT_EQ(std::count(step->words.begin(), step->words.end(), CMD_TYPED_GROUP | 'c'), 0);
}

// Step words as a damaged file might hold them: whatever they are, the replay ends with the
// apply over, nothing outside the conclusion changed, and the conclusion either derived or
// marked as failing.
TEST_F(ApplyCommand, DamagedStepWordsNeverReachBeyondTheConclusion) {
    constexpr uint32_t SEED = 20261212;
    std::mt19937 random(SEED);
    const std::vector<int32_t> pool = {APPLY_STARTED,
                                       APPLY_RESUMED,
                                       APPLY_END,
                                       0x3D02,
                                       -2,
                                       0x7FFF,
                                       1,
                                       2,
                                       3,
                                       CMD_TYPED_GROUP | '*',
                                       CMD_TYPED_GROUP | '/',
                                       CMD_TYPED_GROUP | '-',
                                       CMD_TYPED_GROUP | '+',
                                       CMD_TYPED_GROUP | '^',
                                       CMD_TYPED_GROUP | '\\',
                                       CMD_TYPED_GROUP | '(',
                                       CMD_TYPED_GROUP | ')',
                                       CMD_TYPED_GROUP | '2',
                                       CMD_TYPED_GROUP | 'x',
                                       CMD_TYPED_GROUP | '=',
                                       CMD_TYPED_GROUP | '<',
                                       CMD_TYPED_GROUP | ',',
                                       CMD_TYPED_GROUP | ';',
                                       CMD_TYPED_GROUP | '?',
                                       CMD_TAB,
                                       CMD_NEXT_SLOT,
                                       CMD_SELECT_IN,
                                       CMD_SELECT_OUT,
                                       CMD_SELECT_FIRST,
                                       CMD_SELECT_NEXT,
                                       CMD_SELECT_EVERYTHING,
                                       CMD_ARROW_LEFT,
                                       CMD_ARROW_DOWN,
                                       CMD_FENCE,
                                       CMD_POWER,
                                       CMD_DELETE_BACKWARD,
                                       CMD_CLEAR};
    for (int32_t run = 0; run < 150; ++run) {
        SCOPED_TRACE("seed " + std::to_string(SEED) + " run " + std::to_string(run));
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        SetReComputeOptions(true);
        MathObj source = StartApply("a<b", {});
        TypeKeys("*");
        DoCommand(CMD_APPLY);
        (void)IdleUntilQuiet();
        MathObj conclusion = Row(1);
        StepNode* step = FirstStep(conclusion);
        while (step->next != nullptr) {
            step = step->next.get();
        }
        ASSERT_EQ(step->kind, STEP_APPLY);
        // Keep a prefix of the recorded words (the mark and path, perhaps cut short), then
        // random words.
        std::vector<int32_t> words(step->words.begin(),
                                   step->words.begin() +
                                       static_cast<std::ptrdiff_t>(random() % step->words.size()));
        const size_t extra = random() % 12;
        for (size_t i = 0; i < extra; ++i) {
            words.push_back(pool[random() % pool.size()]);
        }
        step->words = words;
        Edit(source, "a<c");
        (void)IdleUntilQuiet();
        EXPECT_FALSE(_applying);
        EXPECT_FALSE(_applyReplaying);
        EXPECT_EQ(RowCount(), 2);
        EXPECT_EQ(Text(source), "a<c");
        EXPECT_FALSE(IsOutOfDate(conclusion));
    }
}

// An apply goes on after a manipulation only with two parts to act on.
TEST_F(ApplyCommand, AManipulationOfOnePartEndsTheApply) {
    StartApply("a=b", {});
    TypeKeys("*2");
    MathObj first = Row(1);
    SelectOnly(At(first, {0}));
    DoCommand(CMD_SIMPLIFY);
    EXPECT_FALSE(_applying);
    EXPECT_FALSE(_applyResumePending);
    EXPECT_EQ(LastStep(first)->kind, STEP_APPLY);
    // Typing now is ordinary editing: it splits the conclusion it edits.
    const int32_t rows = RowCount();
    TypeKeys("x");
    EXPECT_EQ(RowCount(), rows + 1);
}

// A manipulation that fails after suspending the apply ends it; the step so far stays.
TEST_F(ApplyCommand, AFailedManipulationEndsTheApply) {
    StartApply("a=b", {});
    TypeKeys("*2");
    MathObj conclusion = Row(1);
    UnselectAll();
    DoCommand(CMD_SIMPLIFY);
    EXPECT_TRUE(AlertShown(CantManipNonSelError));
    EXPECT_FALSE(_applying);
    EXPECT_FALSE(_applyResumePending);
    EXPECT_EQ(LastStep(conclusion)->kind, STEP_APPLY);
    EXPECT_EQ(Text(conclusion), "a*2=b*2");
}

// A menu command of the engine that fails ends the apply; the keys typed before it stay in
// the step.
TEST_F(ApplyCommand, AFailedEngineCommandKeepsTheKeysTyped) {
    StartApply("a=b", {});
    TypeKeys("*2");
    MathObj conclusion = Row(1);
    DoEngineCommand([] { xThrowError(CantManipNonSelError); });
    EXPECT_TRUE(AlertShown(CantManipNonSelError));
    EXPECT_FALSE(_applying);
    const StepNode* step = LastStep(conclusion);
    ASSERT_EQ(step->kind, STEP_APPLY);
    const std::vector<int32_t> tail(step->words.end() - 3, step->words.end());
    EXPECT_EQ(tail, (std::vector<int32_t>{CMD_TYPED_GROUP | '*', CMD_TYPED_GROUP | '2', 0}));
}

// While applying, edits do not reach what depends on the edited row.
TEST_F(ApplyCommand, EditsWhileApplyingDoNotCascade) {
    MathObj source = AddStatement("y=a+b");
    SelectOnly(At(source, {1}));
    ManipCommute();
    MathObj conclusion = Row(1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    _applying = true;
    Edit(source, "y=a+c");
    EXPECT_FALSE(IsOutOfDate(conclusion));
    _applying = false;
    Edit(source, "y=a+d");
    EXPECT_TRUE(IsOutOfDate(conclusion));
}

// With the Option key the statement itself is changed; what depends on it follows once the
// apply is finished.
TEST_F(ApplyCommand, AStatementChangedInPlaceCascadesWhenFinished) {
    SetReComputeOptions(true);
    MathObj source = AddStatement("y=a+b");
    SelectOnly(At(source, {1}));
    ManipCommute();
    MathObj commuted = Row(1);
    ASSERT_EQ(Text(commuted), "y=b+a");
    _optionKeyDown = 1;
    SelectOnly(Expr(source));
    DoCommand(CMD_APPLY);
    _optionKeyDown = 0;
    EXPECT_EQ(RowCount(), 2);
    TypeKeys("*2");
    EXPECT_EQ(Text(source), "y*2=(a+b)*2");
    EXPECT_FALSE(IsOutOfDate(commuted));
    DoCommand(CMD_APPLY);
    EXPECT_TRUE(IsOutOfDate(commuted));
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(commuted).error, 0);
}

// Idle derivations wait while an apply is in progress: they would take the selection and
// could rebuild the row being typed into.
TEST_F(ApplyCommand, DerivationsWaitForTheApplyInProgress) {
    MathObj source = AddStatement("y=a+b");
    SelectOnly(At(source, {1}));
    ManipCommute();
    MathObj commuted = Row(1);
    Edit(source, "y=a+c");
    ASSERT_TRUE(IsOutOfDate(commuted));
    StartApply("p=q", {});
    ASSERT_TRUE(_applying);
    EXPECT_EQ(IdleUntilQuiet(), 0);
    EXPECT_TRUE(IsOutOfDate(commuted));
    EXPECT_TRUE(_applying);
    DoCommand(CMD_APPLY);
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_FALSE(IsOutOfDate(commuted));
    EXPECT_EQ(Text(commuted), "y=c+a");
}

// The operator keys leave the operator a replayed apply looks at.
TEST_F(ApplyCommand, OperatorKeysRecordTheLastTypedOperator) {
    struct Case {
        const char* name;
        const char* typed;
        char op;
    };
    const Case cases[] = {
        {"product", "a*", OBJ_PRODUCT},
        {"quotient", "a/", OBJ_QUOTIENT},
        {"power", "a^", OBJ_POWER},
        {"root", "\\", OBJ_SQRT},
        {"negation", "-", OBJ_NEG},
        {"subtraction", "a-", OBJ_SUM},
        {"implicit product", "2x", OBJ_PRODUCT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        _lastTypedOperator = 0;
        TypeKeys(c.typed);
        EXPECT_EQ(_lastTypedOperator, c.op);
    }
}

// Runs each replayed command through the dispatcher, remembering its code, or fails it with
// the error given.
class RecordingReplay final : public test::PassThroughDispatcher {
public:
    int32_t command(CommandCode code) override {
        codes.push_back(code);
        if (error != 0) {
            return error;
        }
        return real().command(code);
    }

    std::vector<int32_t> codes;
    int32_t error = 0;
};

// A derivation types the step's recorded commands again, one by one, and an error one of them
// shows becomes the conclusion's.
TEST_F(ApplyCommand, AReplayTypesTheRecordedCommandsAgain) {
    SetReComputeOptions(true);
    MathObj source = StartApply("a=b", {});
    TypeKeys("*2");
    DoCommand(CMD_APPLY);
    MathObj conclusion = Row(1);
    const std::vector<int32_t> words = LastStep(conclusion)->words;
    ASSERT_GE(words.size(), 3U);
    ASSERT_EQ(words.back(), APPLY_END);
    RecordingReplay replay;
    const ScopedSeam<CommandDispatcher> installed(replay);
    Edit(source, "a=b+1");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(conclusion), "a*2=(b+1)*2");
    ASSERT_EQ(replay.codes.size(), 2U);
    EXPECT_TRUE(std::equal(replay.codes.begin(), replay.codes.end(), words.end() - 3));
    replay.codes.clear();
    replay.error = NameTooLongError;
    Edit(source, "a=c");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, NameTooLongError);
    EXPECT_EQ(replay.codes.size(), 1U);
}

} // namespace
} // namespace qv
