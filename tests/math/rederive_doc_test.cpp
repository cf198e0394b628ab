#include "math/rederive.h"

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/manip_fixture.h"
#include "notebook/undo.h"

namespace qv {
namespace {

class ReDerive : public test::ManipFixture {
protected:
    ReDerive() { SetReComputeOptions(true); }

    [[nodiscard]] std::deque<MathObj>& Queue() const { return notebook->reComputeQueue; }
    [[nodiscard]] static int32_t Error(MathObj row) { return StatementFields(row).error; }
};

TEST_F(ReDerive, AChainIsDerivedAgainInDependencyOrderOneStepAtATime) {
    MathObj a = AddStatement("y=2+3");
    MathObj c1 = Derive(a, {1});
    MathObj c2 = Derive(c1, {0});
    Edit(a, "y=7+1");
    // The first step derives c1, which c2 depends on, although c2 is queued first.
    EXPECT_TRUE(ReComputeStep(*notebook));
    EXPECT_FALSE(IsOutOfDate(c1));
    EXPECT_EQ(Text(c1), "y=7+1");
    EXPECT_TRUE(IsOutOfDate(c2));
    EXPECT_EQ(Text(c2), "5=5");
    EXPECT_TRUE(ReComputeStep(*notebook));
    EXPECT_FALSE(IsOutOfDate(c2));
    EXPECT_EQ(Text(c2), "y=7+1");
    EXPECT_EQ(Error(c1), 0);
    EXPECT_EQ(Error(c2), 0);
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(ReComputeStep(*notebook));
    // The idle handling of the notebook runs the same step.
    Edit(a, "y=1");
    EXPECT_TRUE(notebook->idleReManip());
}

TEST_F(ReDerive, RunReComputeQueueQueuesWhatIsOutOfDate) {
    SetReComputeOptions(false);
    MathObj a = AddStatement("y=2+3");
    MathObj sub = AddSubTheory();
    MathObj b = AddStatement("x=1+1", sub);
    MathObj c1 = Derive(a, {1});
    MathObj c2 = Derive(b, {1});
    Edit(a, "y=4");
    Edit(b, "x=4");
    EXPECT_TRUE(Queue().empty());
    RunReComputeQueue();
    EXPECT_EQ(Queue().size(), 2u);
    EXPECT_EQ(IdleUntilQuiet(), 2);
    EXPECT_EQ(Text(c1), "y=4");
    EXPECT_EQ(Text(c2), "x=4");
}

TEST_F(ReDerive, ACycleMadeByDivertIsMarkedWithItsError) {
    MathObj a = AddStatement("y=2+3");
    MathObj c1 = Derive(a, {1});
    MathObj c2 = Derive(c1, {0});
    // Outside a's group, so that both rows can be selected.
    Blk(c2).indent = Blk(a).indent;
    UnselectAll();
    SelectObj(a, SEL_WHOLE);
    SelectObj(c2, SEL_WHOLE);
    ConclusionsDivertCascade();
    // a now holds c2's derivation from c1, and c1 still depends on a.
    ASSERT_EQ(ObjType(a), 'C');
    EXPECT_EQ(ContingItem(ContingListOf(a), 0), c1);
    EXPECT_EQ(ObjType(c2), 'A');
    EXPECT_TRUE(IsOutOfDate(a));
    EXPECT_TRUE(IsOutOfDate(c1));
    EXPECT_EQ(IdleUntilQuiet(), 1);
    EXPECT_EQ(Error(a), CircularCascadeError);
    EXPECT_EQ(Error(c1), CircularCascadeError);
    EXPECT_FALSE(IsOutOfDate(a));
    EXPECT_FALSE(IsOutOfDate(c1));
    EXPECT_TRUE(Queue().empty());
}

TEST_F(ReDerive, ALostSelectionIsStoredAndTakenOffTheQueue) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1, 1});
    ASSERT_EQ(Text(c), "y=2+5");
    // Term 1 of 2 would move to term 20 of 40: too far to be the same.
    Edit(a, "y=a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+z+aa+ab+ac+ad+ae+af+ag+ah+ai+aj+"
            "ak+al+am+an+ao");
    EXPECT_TRUE(ReComputeStep(*notebook));
    EXPECT_EQ(Error(c), ReManipSelectionError);
    EXPECT_FALSE(IsOutOfDate(c));
    EXPECT_TRUE(Queue().empty());
    // The source comes back into shape: the next change derives it again.
    Edit(a, "y=1+1");
    EXPECT_EQ(IdleUntilQuiet(), 1);
    EXPECT_EQ(Error(c), 0);
    EXPECT_EQ(Text(c), "y=1+1");
}

TEST_F(ReDerive, AConclusionWaitingForAPlaceholderLetsTheOthersGoFirst) {
    MathObj a = AddStatement("y=2+3");
    MathObj waiting = Derive(a, {1});
    MathObj b = AddStatement("x=1+1");
    MathObj other = Derive(b, {1});
    Edit(b, "x=3");
    Edit(a, "y=?");
    ASSERT_EQ(Queue().front(), waiting);
    EXPECT_TRUE(ReComputeStep(*notebook));
    EXPECT_FALSE(IsOutOfDate(other));
    EXPECT_EQ(Text(other), "x=3");
    // Only the waiting conclusion is left: the idle loop goes quiet.
    EXPECT_FALSE(ReComputeStep(*notebook));
    EXPECT_TRUE(IsOutOfDate(waiting));
    ASSERT_EQ(Queue().size(), 1u);
    // Filling the placeholder lets it through.
    Edit(a, "y=9");
    EXPECT_EQ(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(waiting), "y=9");
}

TEST_F(ReDerive, AFailedSourceStopsItsDependentsWithTheCascadingError) {
    MathObj a = AddStatement("y=2+3");
    MathObj c1 = Derive(a, {1, 1});
    MathObj c2 = Derive(c1, {0});
    Edit(a, "y=a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+z+aa+ab+ac+ad+ae+af+ag+ah+ai+aj+"
            "ak+al+am+an+ao");
    EXPECT_EQ(IdleUntilQuiet(), 2);
    EXPECT_EQ(Error(c1), ReManipSelectionError);
    EXPECT_EQ(Error(c2), CascadingErrorError);
}

TEST_F(ReDerive, ALostContingencyIsNotDerivedAgain) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    StatementFields(c).error = LostContingentError;
    Edit(a, "y=1");
    EXPECT_FALSE(ReplaySteps(c));
    EXPECT_FALSE(IsOutOfDate(c));
    EXPECT_EQ(Text(c), "y=5");
}

TEST_F(ReDerive, AnUndoneConclusionLeavesTheQueue) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    Edit(a, "y=1");
    ASSERT_EQ(Queue().size(), 1u);
    // Undo keeps the conclusion row, out of the notebook: it is not derived, and it leaves.
    DoUndo();
    ASSERT_EQ(RowCount(), 1);
    EXPECT_FALSE(ReComputeStep(*notebook));
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(IsOutOfDate(c));
}

TEST_F(ReDerive, AConclusionFreedOutOfItsNotebookLeavesTheQueue) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    Edit(a, "y=1");
    ASSERT_EQ(Queue().size(), 1u);
    DisposeObj(DetachFromParent(c));
    EXPECT_TRUE(Queue().empty());
}

TEST_F(ReDerive, QueueingKeepsOneEntryPerConclusion) {
    MathObj a = AddStatement("y=2+3");
    MathObj c = Derive(a, {1});
    QueueReCompute(c);
    QueueReCompute(c);
    EXPECT_EQ(Queue().size(), 1u);
    DequeueReCompute(c);
    DequeueReCompute(c);
    EXPECT_TRUE(Queue().empty());
    // Freeing the steps takes the row off the queue too.
    QueueReCompute(c);
    FreeSteps(c);
    EXPECT_TRUE(Queue().empty());
    test::ObjPtr loose = test::ReadOwned("x");
    test::expectAssertion("QueueReCompute");
    QueueReCompute(loose.get());
}

} // namespace
} // namespace qv
