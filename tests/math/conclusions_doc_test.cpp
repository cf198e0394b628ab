#include "math/conclusions.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "framework/memory_stream.h"
#include "math/command_dispatcher.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/list_item.h"
#include "math/manip_fixture.h"
#include "notebook/undo.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

class Conclusions : public test::ManipFixture {
protected:
    [[nodiscard]] std::deque<MathObj>& Queue() const { return notebook->reComputeQueue; }
    [[nodiscard]] int64_t Queued(MathObj row) const {
        return std::count(Queue().begin(), Queue().end(), row);
    }
};

TEST_F(Conclusions, AnEditMarksTheChainOutOfDateOnceEach) {
    SetReComputeOptions(true);
    MathObj a = AddStatement("y=2+3");
    MathObj c1 = Derive(a, {1});
    MathObj c2 = Derive(c1, {0});
    ASSERT_EQ(Text(c2), "5=5");
    EXPECT_FALSE(IsOutOfDate(c1));
    Edit(a, "y=7");
    EXPECT_TRUE(IsOutOfDate(c1));
    EXPECT_TRUE(IsOutOfDate(c2));
    EXPECT_EQ(Queued(c1), 1);
    EXPECT_EQ(Queued(c2), 1);
    // The deeper conclusion was marked last, so it is at the front.
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(Queue().front(), c2);
    // A second edit finds both marked and walks no further.
    Edit(a, "y=8");
    EXPECT_EQ(Queue().size(), 2u);
}

TEST_F(Conclusions, ACycleOfConclusionsIsWalkedOnce) {
    SetReComputeOptions(true);
    MathObj a = AddStatement("y=2+3");
    MathObj c1 = Derive(a, {1});
    MathObj c2 = Derive(c1, {0});
    // c1 also depends on c2: c1 -> c2 -> c1.
    EXPECT_EQ(ContingIndex(c1, c2), 1);
    Edit(a, "y=7");
    EXPECT_TRUE(IsOutOfDate(c1));
    EXPECT_TRUE(IsOutOfDate(c2));
    EXPECT_EQ(Queue().size(), 2u);
}

TEST_F(Conclusions, WithoutBothOptionsConclusionsAreMarkedButNotQueued) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    notebook->settings.autoReCompute = 1;
    notebook->settings.immediateRecalc = 0;
    Edit(a, "y=1");
    EXPECT_TRUE(IsOutOfDate(c));
    EXPECT_TRUE(Queue().empty());
}

// A definition taken out of force leaves what was derived from it out of date: the
// conclusion is derived again from whichever definition is in force now.
TEST_F(Conclusions, ADefinitionTakenOutOfForceMarksItsDependents) {
    SetReComputeOptions(true);
    MathObj definition = AddStatement("y=3");
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    EXPECT_EQ(ContingIndex(c, definition), 1);
    // Taking out a row that was not in force, or putting it in, changes nothing read.
    (void)SetInForce(definition, false);
    EXPECT_FALSE(IsOutOfDate(c));
    (void)SetInForce(definition, true);
    EXPECT_FALSE(IsOutOfDate(c));
    (void)SetInForce(definition, false);
    EXPECT_TRUE(IsOutOfDate(c));
    EXPECT_EQ(Queued(c), 1);
}

// A command that plots a row brings it into force; a row that defines nothing (no name stands
// alone on a side) is reported and goes out of force. One that was out of force before is as
// it was, which changes nothing read: what was derived from it stays up to date (Undo of the
// command would have nothing to give its mark back from). One that was in force leaves it,
// and what was derived from it is out of date.
TEST_F(Conclusions, ARowThatCannotComeIntoForceOutdatesItsDependentsOnlyWhenItLeavesForce) {
    SetReComputeOptions(false);
    for (const bool wasInForce : {false, true}) {
        SCOPED_TRACE(wasInForce ? "was in force" : "was out of force");
        Clear();
        MathObj a = AddStatement("x^2+2*x+1=x^2+2*?+1");
        MathObj c = Derive(a, {1});
        (void)SetInForceFlag(a, wasInForce);
        ASSERT_FALSE(IsOutOfDate(c));
        EXPECT_NE(SetStatementWorking(a, true, true), 0);
        EXPECT_FALSE(IsInForce(a));
        EXPECT_EQ(IsOutOfDate(c), wasInForce);
    }
}

TEST_F(Conclusions, ContingenciesAreAddedOnceAndToTheCascadeTarget) {
    MathObj a = AddStatement("y=2+3");
    MathObj b = AddStatement("x=1");
    MathObj c = Derive(a, {1});
    EXPECT_EQ(ContingIndex(c, GetSubObj(Expr(b), 0)), 1);
    EXPECT_EQ(ContingIndex(c, b), 1);
    EXPECT_EQ(ContingIndex(nullptr, b), -1);
    MathObj previous = SetCascadeTarget(c);
    EXPECT_EQ(ContingIndex(nullptr, a), 0);
    EXPECT_EQ(SetCascadeTarget(previous), c);
    EXPECT_EQ(ContingCount(ContingListOf(c)), 2);
    EXPECT_EQ(ContingIndex(a, b), -1);
    EXPECT_EQ(GetListItem(c, 1), b);
    EXPECT_THROW((void)GetListItem(c, 2), QvError);
    EXPECT_THROW((void)GetListItem(c, -1), QvError);
}

TEST_F(Conclusions, DeletingASourceRevertsItsConclusionsToStatements) {
    MathObj a = AddStatement("y=2+3");
    MathObj c1 = Derive(a, {1});
    MathObj c2 = Derive(c1, {0});
    CascadeRowChange(a);
    DeleteSubObjs(root(), IndexInParent(a), IndexInParent(a) + 1);
    EXPECT_EQ(ObjType(c1), 'A');
    EXPECT_EQ(FirstStep(c1), nullptr);
    EXPECT_EQ(ContingListOf(c1), nullptr);
    // c2 depended on c1, which is still there.
    EXPECT_EQ(ObjType(c2), 'C');
    EXPECT_EQ(ContingItem(ContingListOf(c2), 0), c1);
}

TEST_F(Conclusions, ChangingADeclarationUnbindsItsVariables) {
    MathObj decl = DeclareVar("x", 2, root());
    MathObj row = AddStatement("x=1");
    FlushKnowledge();
    ASSERT_EQ(test::DumpObj(GetSubObj(Expr(row), 0)), "(v x)");
    CascadeRowChange(decl);
    EXPECT_EQ(test::DumpObj(GetSubObj(Expr(row), 0)), "(' \"x\")");
}

TEST_F(Conclusions, CopiesOwnTheirListAndSteps) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    test::ObjPtr copy(DupObj(c));
    ASSERT_EQ(ObjType(copy.get()), 'C');
    EXPECT_NE(ContingListOf(copy.get()), ContingListOf(c));
    EXPECT_EQ(ContingItem(ContingListOf(copy.get()), 0), a);
    ASSERT_NE(FirstStep(copy.get()), nullptr);
    EXPECT_NE(FirstStep(copy.get()), FirstStep(c));
    EXPECT_EQ(FirstStep(copy.get())->next->kind, test::TEST_STEP_KIND);
    (void)ContingIndex(copy.get(), a);
    RevertToStatement(copy.get());
    EXPECT_EQ(ContingCount(ContingListOf(c)), 1);
    EXPECT_NE(FirstStep(c), nullptr);
}

TEST_F(Conclusions, StepsWrittenAndReadKeepTheirStatus) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    StatementFields(c).flags |= STATEMENT_OUT_OF_DATE;
    StatementFields(c).error = CircularCascadeError;
    oOMemoryStream out(0);
    WriteSteps(out, c);
    const std::string text = out.takeData();
    MathObj fresh = AddStatement("y=0");
    txconc(fresh, nullptr);
    oIMemoryStream in(text.data(), text.size());
    EXPECT_EQ(ReadSteps(fresh, in, 356), STEPS_TRAILER);
    EXPECT_TRUE(IsOutOfDate(fresh));
    EXPECT_EQ(StatementFields(fresh).error, SavedRemanipErrorError);
    ASSERT_NE(FirstStep(fresh), nullptr);
    EXPECT_EQ(FirstStep(fresh)->kind, STEP_FROM_RELATION);
    EXPECT_EQ(FirstStep(fresh)->next->words, FirstStep(c)->next->words);
}

TEST_F(Conclusions, DivertSwapsTwoIndependentStatements) {
    MathObj a = AddStatement("x=1");
    MathObj b = AddStatement("y=2");
    UnselectAll();
    SelectObj(a, SEL_WHOLE);
    SelectObj(b, SEL_WHOLE);
    ConclusionsDivertCascade();
    EXPECT_EQ(Text(a), "y=2");
    EXPECT_EQ(Text(b), "x=1");
    for (MathObj row : {a, b}) {
        EXPECT_EQ(ObjType(row), 'A');
        EXPECT_EQ(FirstStep(row), nullptr);
        EXPECT_EQ(ContingListOf(row), nullptr);
    }
}

// Divert resets the undo record and records nothing after: Undo can neither take back the
// command before it (Undo of c's derivation) nor part of the divert (c outdated by it).
TEST_F(Conclusions, DivertLeavesNothingForUndo) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    Blk(c).indent = Blk(a).indent;
    MathObj b = AddStatement("z=1");
    ASSERT_GT(_undoCount, 0);
    UnselectAll();
    SelectObj(a, SEL_WHOLE);
    SelectObj(b, SEL_WHOLE);
    DoEngineCommand(ConclusionsDivertCascade);
    ASSERT_EQ(Text(a), "z=1");
    ASSERT_TRUE(IsOutOfDate(c));
    EXPECT_EQ(_undoCount, 0);
    const std::string after = test::SavedRowsText(*notebook);
    DoUndo();
    EXPECT_EQ(test::SavedRowsText(*notebook), after);
    EXPECT_TRUE(IsOutOfDate(c));
}

TEST_F(Conclusions, DivertDeletesTheRowThatReceivesAFailedDerivation) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    Blk(c).indent = Blk(a).indent;
    StatementFields(c).error = ReManipSelectionError;
    MathObj b = AddStatement("z=1");
    MathObj below = AddStatement("w=2");
    Blk(below).indent = 1;
    UnselectAll();
    SelectObj(c, SEL_WHOLE);
    SelectObj(b, SEL_WHOLE);
    ConclusionsDivertCascade();
    // b took over the failed derivation and went, with the row under it.
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Row(0), a);
    EXPECT_EQ(Row(1), c);
    EXPECT_EQ(ObjType(c), 'A');
    EXPECT_EQ(Text(c), "z=1");
    EXPECT_EQ(StatementFields(c).error, 0);
}

TEST_F(Conclusions, DivertRefusesWrongSelections) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    // Out of a's outline group, so that both can be selected.
    Blk(c).indent = Blk(a).indent;
    MathObj b = AddStatement("z=1");
    MathObj sub = AddSubTheory();
    MathObj inner = AddStatement("w=1", sub);
    struct Case {
        const char* name;
        std::vector<MathObj> selected;
        int32_t code;
    };
    const Case cases[] = {
        {"one row", {a}, BadDivertCascadeError},
        {"three rows", {a, b, c}, BadDivertCascadeError},
        {"different theories", {b, inner}, BadDivertCascadeError},
        {"a row that is no statement", {b, sub}, BadDivertCascadeError},
        {"a conclusion and its source", {a, c}, SelfDerivingCascadeError},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UnselectAll();
        for (MathObj row : k.selected) {
            SelectObj(row, SEL_WHOLE);
        }
        try {
            ConclusionsDivertCascade();
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, k.code);
        }
        EXPECT_EQ(Text(a), "y=2+3");
        EXPECT_EQ(ObjType(c), 'C');
    }
}

TEST_F(Conclusions, DeContingentRevertsConclusionsAndReportsOtherRows) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    MathObj blank = NewBlankRowObj();
    AppendRow(blank, root());
    UnselectAll();
    SelectObj(c, SEL_WHOLE);
    SelectObj(blank, SEL_WHOLE);
    ConclusionsDeContingent();
    EXPECT_EQ(ObjType(c), 'A');
    ASSERT_EQ(alerts.entries().size(), 1u);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(BadBreakCascadeError));
    UnselectAll();
    try {
        ConclusionsDeContingent();
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadBreakCascadeError);
    }
}

TEST_F(Conclusions, DeDependentBreaksEveryDependencyOnTheSelectedRow) {
    MathObj a = AddStatement("y=2+3");
    MathObj c1 = Derive(a, {1});
    MathObj c2 = Derive(a, {0});
    SelectOnly(a);
    ConclusionsDeDependent();
    EXPECT_EQ(ObjType(c1), 'A');
    EXPECT_EQ(ObjType(c2), 'A');
}

} // namespace
} // namespace qv
