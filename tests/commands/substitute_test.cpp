#include "commands/substitute.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "dispatch/dispatch.h"
#include "math/declarations.h"
#include "math/manip_fixture.h"
#include "math/simplify.h"
#include "math/symbols.h"
#include "math/value_class.h"
#include "notebook/undo.h"
#include "support/escape_held.h"
#include "support/math_dump.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

class SubstCommand : public test::ManipFixture {
public:
    ~SubstCommand() override { _autoReSimplify = false; }
    SubstCommand(const SubstCommand&) = delete;
    SubstCommand& operator=(const SubstCommand&) = delete;
    SubstCommand(SubstCommand&&) = delete;
    SubstCommand& operator=(SubstCommand&&) = delete;

protected:
    SubstCommand() {
        // The differential d of integrals must be the built-in symbol.
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        // Integration needs its variable declared; y is a constant, which the pattern
        // letters a to h accept.
        for (const char* name : {"t", "x", "z"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
        (void)DeclareVar("y", CLASS_CONSTANT, root());
        _autoReSimplify = false;
    }

    // Deletes every row but the declarations.
    void ClearRows() {
        UnselectAll();
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
    }

    // The object at `path` below the row's expression.
    static MathObj At(MathObj row, std::initializer_list<int32_t> path) {
        MathObj obj = Expr(row);
        for (const int32_t i : path) {
            obj = GetSubObj(obj, i);
        }
        return obj;
    }

    // The equation row's expression substituted into the right side of the target row;
    // answers the error code, 0 when none.
    static int32_t SubstituteIntoRight(MathObj equation, MathObj target) {
        SelectOnly(Expr(equation));
        SelectObj(At(target, {1}), SEL_WHOLE);
        return Substitute();
    }

    // Runs the command; answers the error code, 0 when none.
    static int32_t Substitute() {
        try {
            const ErrorFrame frame;
            ManipSubstitute();
            return 0;
        } catch (const QvError& e) {
            return e.code;
        }
    }
};

struct SubstCase {
    const char* name = "";
    std::vector<const char*> equations;
    const char* target = "";
    // Below the target's expression; empty selects the whole row.
    std::initializer_list<int32_t> path;
    bool autoSimplify = false;
    // The conclusion; empty when none is made.
    const char* expected = "";
};

const SubstCase SUBST_CASES[] = {
    {"ValueIntoRightSide", {"x=2"}, "y=x^2+x", {1}, false, "y=2^2+2"},
    {"ValueIntoRightSideSimplified", {"x=2"}, "y=x^2+x", {1}, true, "y=6"},
    {"PatternLetterActsAsRule", {"f(?a)=?a^2"}, "f(3)+f(y)", {}, false, "f(3)+f(y)=3^2+y^2"},
    {"WholeRowReplacesOnBothSides", {"x=2"}, "x=y+x", {}, false, "2=y+2"},
    {"EveryEquationIsUsed", {"x=2", "y=3"}, "z=x*y+x", {1}, false, "z=2*3+2"},
    {"MatchedSumKeepsTheOtherTerms", {"a+b=c"}, "y=d+a+b", {1}, false, "y=d+c+0"},
    {"OnlyTheSelectedPartChanges", {"x=2"}, "y=x+x^2", {1, 1}, false, "y=x+2^2"},
    {"IntegralOverTheVariableIsLeft", {"x=2"}, "y=Integral(x*d*x):(0):(1)", {1}, false, ""},
    {"IntegralOverAnotherVariableIsEntered",
     {"x=2"},
     "y=Integral(x*d*t):(0):(1)",
     {1},
     false,
     "y=Integral(2*d*t):(0):(1)"},
    {"NoMatchMakesNoConclusion", {"x=2"}, "y=z+1", {1}, true, ""},
};

TEST_F(SubstCommand, SubstitutesTheSelectedEquationsIntoEachTarget) {
    for (const SubstCase& c : SUBST_CASES) {
        SCOPED_TRACE(c.name);
        ClearRows();
        std::vector<MathObj> equations;
        for (const char* e : c.equations) {
            equations.push_back(AddStatement(e));
        }
        MathObj target = AddStatement(c.target);
        const std::string before = Text(target);
        _autoReSimplify = c.autoSimplify;
        UnselectAll();
        for (MathObj e : equations) {
            SelectObj(Expr(e), SEL_WHOLE);
        }
        SelectObj(c.path.size() == 0 ? target : At(target, c.path), SEL_WHOLE);
        ASSERT_EQ(Substitute(), 0);
        const int32_t given = static_cast<int32_t>(c.equations.size()) + 1;
        EXPECT_EQ(Text(target), before);
        if (*c.expected == '\0') {
            EXPECT_EQ(RowCount(), given) << Text(Row(given));
            continue;
        }
        ASSERT_EQ(RowCount(), given + 1);
        MathObj conclusion = Row(given);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(Text(conclusion), c.expected);
        // It depends on the target's row and on every equation's.
        const ObjHandle* list = ContingListOf(conclusion);
        EXPECT_EQ(ContingCount(list), given);
        // The conclusion is selected.
        SelList sel{};
        GetSelection(sel);
        EXPECT_EQ(sel[0].obj, conclusion);
    }
}

TEST_F(SubstCommand, AnEquationOfASubTheoryIsNotSeenFromASiblingTheory) {
    MathObj first = AddSubTheory();
    MathObj second = AddSubTheory();
    MathObj equation = AddStatement("x=2", first);
    MathObj sibling = AddStatement("y=x+1", second);
    MathObj inner = AddStatement("z=x+1", first);
    SelectOnly(Expr(equation));
    SelectObj(At(sibling, {1}), SEL_WHOLE);
    SelectObj(At(inner, {1}), SEL_WHOLE);
    ASSERT_EQ(Substitute(), 0);
    // Only the row of the equation's own theory gets a conclusion.
    ASSERT_EQ(SubObjCount(second), FirstProp(second) + 1);
    ASSERT_EQ(SubObjCount(first), FirstProp(first) + 3);
    EXPECT_EQ(Text(GetSubObj(first, FirstProp(first) + 2)), "z=2+1");
}

TEST_F(SubstCommand, WithoutAnEquationOrATargetNothingChanges) {
    MathObj equation = AddStatement("x=2");
    MathObj other = AddStatement("y=3");
    MathObj target = AddStatement("z=x+y");
    // Equations only.
    SelectOnly(Expr(equation));
    SelectObj(Expr(other), SEL_WHOLE);
    EXPECT_EQ(Substitute(), BadSubstError);
    // A target only.
    SelectOnly(At(target, {1}));
    EXPECT_EQ(Substitute(), BadSubstError);
    // An equation and an insertion point.
    SelectOnly(Expr(equation));
    SelectObj(At(target, {1}), SEL_BEFORE);
    EXPECT_EQ(Substitute(), BadSubstError);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(target), "z=x+y");
}

TEST_F(SubstCommand, UndoTakesTheConclusionAway) {
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    ASSERT_EQ(SubstituteIntoRight(equation, target), 0);
    ASSERT_EQ(RowCount(), 3);
    DoUndo();
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "y=x+1");
}

TEST_F(SubstCommand, MakesAConclusionThatFollowsItsSourceAndItsEquation) {
    SetReComputeOptions(true);
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x^2+x");
    ASSERT_EQ(SubstituteIntoRight(equation, target), 0);
    MathObj conclusion = Row(2);
    ASSERT_EQ(Text(conclusion), "y=2^2+2");
    // Derived again from the edited source, the conclusion is what the command makes of it.
    Edit(target, "y=x^3+x*x");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(conclusion), "y=2^3+2*2");
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    // And the equation's new value is put in.
    Edit(equation, "x=a+1");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(conclusion), "y=(a+1)^3+(a+1)*(a+1)");
}

TEST_F(SubstCommand, AReplayedEquationRowWithoutAnEquationIsAnError) {
    SetReComputeOptions(true);
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    ASSERT_EQ(SubstituteIntoRight(equation, target), 0);
    MathObj conclusion = Row(2);
    ASSERT_EQ(Text(conclusion), "y=2+1");
    Edit(equation, "x+2");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, ReSubstNonEquationError);
    // Mended, the conclusion follows again.
    Edit(equation, "x=7");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(Text(conclusion), "y=7+1");
}

TEST_F(SubstCommand, ADroppedReverseStepReplacesTheRightSideByTheLeft) {
    // A drag onto a value records the drop kind and the reverse direction in its words; no
    // command makes such a step yet, so the command's step is turned into one.
    SetReComputeOptions(true);
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    ASSERT_EQ(SubstituteIntoRight(equation, target), 0);
    MathObj conclusion = Row(2);
    StepNode* step = FirstStep(conclusion);
    while (step != nullptr && step->kind != STEP_SUBSTITUTE) {
        step = step->next.get();
    }
    ASSERT_NE(step, nullptr);
    ASSERT_FALSE(step->words.empty());
    step->kind = STEP_SUBSTITUTE + STEP_BY_DROP;
    step->words.back() |= 1;
    Edit(target, "y=2*z+2");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(Text(conclusion), "y=x*z+x");
}

TEST_F(SubstCommand, DamagedStepWordsFailTheReplayWithoutHarm) {
    // Words as a damaged file may bring them: the selection record, then pairs of a
    // contingency index and a flag word. Negative edits count from the end of the words.
    struct Case {
        const char* name;
        int32_t keep;  // words kept (from the start); -1 all
        int32_t index; // the equation's contingency index put in; INT32_MIN to leave it
        int32_t flag;  // the flag word put in; INT32_MIN to leave it
        const char* text;
        int32_t error;
    };
    constexpr int32_t LEAVE = INT32_MIN;
    const Case cases[] = {
        {"IndexPastTheList", -1, 99, LEAVE, "y=x+1", ReManipSelectionError},
        {"NegativeIndex", -1, -7, LEAVE, "y=x+1", ReManipSelectionError},
        {"IndexOfTheTargetRow", -1, 0, LEAVE, "y=z+1", 0},
        {"NoLastMark", -1, LEAVE, 0, "y=z+1", 0},
        {"EveryFlagBit", -1, LEAVE, -1, "y=z+1", 0},
        {"PairCutInHalf", -1 - 1, LEAVE, LEAVE, "y=z+1", 0},
        {"NoWordsAtAll", 0, LEAVE, LEAVE, "y=z+1", ReManipSelectionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRows();
        SetReComputeOptions(true);
        MathObj equation = AddStatement("x=2");
        MathObj target = AddStatement("y=x+1");
        ASSERT_EQ(SubstituteIntoRight(equation, target), 0);
        MathObj conclusion = Row(2);
        StepNode* step = FirstStep(conclusion);
        while (step != nullptr && step->kind != STEP_SUBSTITUTE) {
            step = step->next.get();
        }
        ASSERT_NE(step, nullptr);
        std::vector<int32_t>& words = step->words;
        ASSERT_GE(words.size(), 3U);
        if (c.index != LEAVE) {
            words[words.size() - 2] = c.index;
        }
        if (c.flag != LEAVE) {
            words.back() = c.flag;
        }
        if (c.keep >= 0) {
            words.resize(static_cast<size_t>(c.keep));
        } else if (c.keep < -1) {
            words.resize(words.size() - static_cast<size_t>(-1 - c.keep));
        }
        Edit(target, "y=z+1");
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(Text(conclusion), c.text);
        }
    }
}

TEST_F(SubstCommand, AnInterruptionLeavesOnlyWholeConclusions) {
    test::EscapeOnPoll keys;
    const ScopedSeam<KeyEventSource> installed(keys);
    MathObj equation = AddStatement("x=2");
    MathObj first = AddStatement("y=x+x^2+x^3");
    MathObj second = AddStatement("z=x*x");
    const auto select = [&] {
        SelectOnly(Expr(equation));
        SelectObj(At(first, {1}), SEL_WHOLE);
        SelectObj(At(second, {1}), SEL_WHOLE);
    };
    // Takes the conclusions away again.
    const auto deleteConclusions = [this] {
        UnselectAll();
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) == OBJ_CONCLUSION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
        UndoReset();
    };
    // A whole run first: what the engine keeps for good is made, and the results are known.
    select();
    ASSERT_EQ(Substitute(), 0);
    ASSERT_EQ(RowCount(), 5);
    const std::string firstResult = Text(Row(2));
    const std::string secondResult = Text(Row(4));
    deleteConclusions();
    const std::string before = test::DumpObj(root());
    const size_t handles = ObjHandlesInUse();
    bool finished = false;
    int32_t interrupted = 0;
    // Interrupted after the first target was done: its conclusion stays.
    int32_t keptFirst = 0;
    // The poll asks the keys on every ABORT_POLL_PERIOD-th call: the calls before the command
    // are counted so that its p-th poll is the one that finds Escape.
    constexpr int32_t LAST_POLL = 80;
    for (int32_t p = 1; p <= LAST_POLL; ++p) {
        SCOPED_TRACE(p);
        keys.armAtPoll(p);
        select();
        const int32_t code = test::ThrownCode([] { ManipSubstitute(); });
        keys.escapeAt = 0;
        // The undo record's copies poll too, and stop the command like any other poll.
        finished = code == 0 && RowCount() == 5;
        if (code != 0) {
            EXPECT_EQ(code, oUserInterruptError);
            ++interrupted;
            keptFirst += RowCount() == 4 && Text(Row(2)) == firstResult ? 1 : 0;
        }
        // The given rows are untouched; whatever conclusion is there is a whole one.
        EXPECT_EQ(Text(equation), "x=2");
        EXPECT_EQ(Text(first), "y=x+x^2+x^3");
        EXPECT_EQ(Text(second), "z=x*x");
        for (int32_t k = 0; k < RowCount(); ++k) {
            if (ObjType(Row(k)) == OBJ_CONCLUSION) {
                const std::string text = Text(Row(k));
                EXPECT_TRUE(text == firstResult || text == secondResult) << text;
            }
        }
        deleteConclusions();
        EXPECT_EQ(test::DumpObj(root()), before);
        EXPECT_EQ(ObjHandlesInUse(), handles);
        if (HasFailure()) {
            break;
        }
    }
    // The last polls lie past the command's end.
    EXPECT_TRUE(finished);
    EXPECT_GT(interrupted, 1);
    EXPECT_GT(keptFirst, 0);
}

TEST_F(SubstCommand, AFailedSimplificationIsShownAndTheSubstitutionStays) {
    _autoReSimplify = true;
    MathObj equation = AddStatement("x=0");
    MathObj target = AddStatement("y=(1,2;3,4)_(x,1)");
    ASSERT_EQ(SubstituteIntoRight(equation, target), 0);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(Row(2)), "y=(1,2;3,4)_(0,1)");
    ASSERT_EQ(alerts.entries().size(), 1U);
}

TEST_F(SubstCommand, TheDispatcherRunsTheCommand) {
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+1");
    SelectOnly(Expr(equation));
    SelectObj(At(target, {1}), SEL_WHOLE);
    DoCommand(CMD_SUBSTITUTE);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(Row(2)), "y=2+1");
}

} // namespace
} // namespace qv
