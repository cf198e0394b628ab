// Graph animation without windows: the frame count a range and step give, the errors of bad
// parameters, the frame schedule against a fake clock, the clamped delay, the animation
// children following an edit, and the press that stops an animation.

#include "graph/animation.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::ThrownCode;
using test::WriteExpr;

class FakeClock final : public TickClock {
public:
    uint32_t ticks() override { return now; }
    uint32_t now = 1000;
};

class AnimationTest : public test::SymbolsFixture {
protected:
    AnimationTest()
        : installed(clock) {
        DeclareVar("x", CLASS_VARIABLE, root());
        DeclareVar("a", CLASS_VARIABLE, root());
    }
    ~AnimationTest() override { StopAnimation(); }
    AnimationTest(const AnimationTest&) = delete;
    AnimationTest& operator=(const AnimationTest&) = delete;
    AnimationTest(AnimationTest&&) = delete;
    AnimationTest& operator=(AnimationTest&&) = delete;

    // A graph of y = a x animated over the range with the step and frame count given.
    MathObj AddGraph(const char* range, const char* step, const char* frames = "10") {
        MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        const int32_t at = Anim(graph);
        for (const auto& [k, text] : {std::pair{0, range}, {1, step}, {2, frames}}) {
            OwnedObj old(DetachSubObj(graph, at + k));
            SetSubObj(graph, at + k, ReadExpr(text));
        }
        AppendRow(NewLineElem(ReadExpr("(x,a*x)"), ReadExpr("x=0...1"), 5), graph);
        AppendRow(graph, root());
        return graph;
    }
    static int32_t Anim(MathObj graph) { return GraphSettingsIndex(graph) + 2; }
    static std::string ChildText(MathObj graph, int32_t k) {
        return WriteExpr(GetSubObj(graph, Anim(graph) + k));
    }

    FakeClock clock;
    ScopedSeam<TickClock> installed;
};

// The strong values: 0 : 1 by 0.25 gives 4 frames up to the end, 5 through it; equal ends,
// a zero step and a step that is no number are refused with their errors.
TEST_F(AnimationTest, RangeAndStepGiveTheFrameCount) {
    struct Case {
        const char* range;
        const char* step;
        int32_t end;
        int32_t code;
        int32_t frames;
    };
    const Case cases[] = {
        {"a=0...1", "0.25", ANIMATION_UP_TO, 0, 4},
        {"a=0...1", "0.25", ANIMATION_THROUGH, 0, 5},
        {"a=1...1", "0.25", ANIMATION_UP_TO, AnimationRangeZeroError, 0},
        {"a=0...1", "0", ANIMATION_UP_TO, ZeroIncrementError, 0},
        {"a=0...1", "0/0", ANIMATION_UP_TO, UndefinedValueError, 0},
        {"a=0...1", "2", ANIMATION_UP_TO, AnimationBogusNStepsError, 0},
        // A mistyped step asks for millions of frames: refused before any is allocated.
        {"a=0...1", "0.0000001", ANIMATION_UP_TO, AnimationBogusNStepsError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " by " + c.step);
        MathObj graph = AddGraph(c.range, c.step);
        GraphFieldsOf(graph)->upTo.value = c.end;
        EXPECT_EQ(ThrownCode([&] { RunAnimation(graph); }), c.code);
        if (c.code == 0) {
            EXPECT_EQ(AnimatedGraph(), graph);
            EXPECT_EQ(AnimationFrameCount(), c.frames);
            StopAnimation();
            EXPECT_EQ(AnimatedGraph(), nullptr);
        } else {
            EXPECT_EQ(AnimatedGraph(), nullptr);
        }
    }
}

// Delay 6 (a tenth of a second): one frame per 10 hundredths, wrapping at the frame count;
// right after a frame was shown the next one follows, however late the clock.
TEST_F(AnimationTest, FramesFollowTheClock) {
    struct Case {
        int32_t now;
        bool advanceOne;
        int32_t previous;
        int32_t index;
    };
    const Case cases[] = {{0, false, 0, 0},  {9, false, 0, 0},  {10, false, 0, 1},
                          {25, false, 0, 2}, {39, false, 0, 3}, {40, false, 0, 0},
                          {35, true, 0, 1},  {35, true, 2, 3},  {35, true, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(AnimationFrameAt(c.now, 0, 6, 4, c.advanceOne, c.previous).index, c.index);
    }
    // The clock wraps at 32 bits; a start just before the wrap still counts forward.
    EXPECT_EQ(AnimationFrameAt(5, -5, 6, 4, false, 0).index, 1);
}

// A delay of 0 (from a file) plays at delay 1 and divides by nothing: no SIGFPE.
TEST_F(AnimationTest, ADelayOfZeroPlaysAtOne) {
    EXPECT_EQ(ClampAnimationDelay(0), 1);
    EXPECT_EQ(ClampAnimationDelay(-7), 1);
    EXPECT_EQ(AnimationFrameAt(200, 0, 0, 10, false, 0).index,
              AnimationFrameAt(200, 0, 1, 10, false, 0).index);
    MathObj graph = AddGraph("a=0...1", "0.25");
    GraphFieldsOf(graph)->speed.value = 0;
    EXPECT_EQ(AnimationDelay(graph), 1);
    EXPECT_EQ(ThrownCode([&] { RunAnimation(graph); }), 0);
    clock.now += 50;
    (void)AnimationTick(*notebook);
    EXPECT_EQ(AnimatedGraph(), graph);
}

// Each frame puts its value into the graph's declaration row, in force; stopping the
// animation mode removes it again.
TEST_F(AnimationTest, TheValueGoesIntoTheGraphsDeclaration) {
    MathObj graph = AddGraph("a=0...1", "0.25");
    GraphFieldsOf(graph)->flags |= GRAPH_ANIMATABLE;
    ASSERT_EQ(ThrownCode([&] { RunAnimation(graph); }), 0);
    clock.now += 2 * 17;
    StopAnimation();
    EXPECT_EQ(AnimationFramesGraph(), graph);
    MathObj decl = GetSubObj(graph, FirstProp(graph));
    ASSERT_EQ(ObjType(decl), OBJ_STATEMENT);
    EXPECT_NE(StatementFields(decl).flags & STATEMENT_WORKING, 0);
    EXPECT_DOUBLE_EQ(CalcReal(Child(StatementExpr(decl), 1)), AnimationValue());
    EXPECT_DOUBLE_EQ(AnimationValue(), 0.25 * AnimationFrameIndex());
    StopGraphAnimation(graph);
    EXPECT_EQ(GraphFieldsOf(graph)->flags & GRAPH_ANIMATABLE, 0);
    ASSERT_LT(FirstProp(graph), SubObjCount(graph));
    EXPECT_NE(ObjType(GetSubObj(graph, FirstProp(graph))), OBJ_STATEMENT);
    EXPECT_EQ(AnimationFramesGraph(), nullptr);
}

// Editing the frames from 10 to 20 over 0 : 1 by 0.1: through the end moves the end to 1.9,
// up to it the step becomes 0.05. An edited step recomputes the frames up to the end.
TEST_F(AnimationTest, AnEditedChildMovesTheOthers) {
    {
        MathObj graph = AddGraph("a=0...1", "0.1", "20");
        GraphFieldsOf(graph)->upTo.value = ANIMATION_THROUGH;
        GraphAnimParamEdit(graph, GetSubObj(graph, Anim(graph) + 2));
        EXPECT_DOUBLE_EQ(CalcReal(Child(GetSubObj(GetSubObj(graph, Anim(graph)), 1), 1)), 1.9);
        EXPECT_DOUBLE_EQ(CalcReal(GetSubObj(graph, Anim(graph) + 1)), 0.1);
    }
    {
        MathObj graph = AddGraph("a=0...1", "0.1", "20");
        GraphAnimParamEdit(graph, GetSubObj(graph, Anim(graph) + 2));
        EXPECT_DOUBLE_EQ(CalcReal(GetSubObj(graph, Anim(graph) + 1)), 0.05);
        EXPECT_EQ(ChildText(graph, 0), "a=0...1");
    }
    {
        MathObj graph = AddGraph("a=0...1", "0.125", "10");
        GraphAnimParamEdit(graph, GetSubObj(graph, Anim(graph) + 1));
        EXPECT_DOUBLE_EQ(CalcReal(GetSubObj(graph, Anim(graph) + 2)), 8);
    }
    {
        // Through: an edited range recomputes the step for the frames.
        MathObj graph = AddGraph("a=0...2", "0.1", "5");
        GraphFieldsOf(graph)->upTo.value = ANIMATION_THROUGH;
        GraphAnimParamEdit(graph, nullptr);
        EXPECT_DOUBLE_EQ(CalcReal(GetSubObj(graph, Anim(graph) + 1)), 0.5);
    }
    {
        // A bare name becomes name = ? : ?, nothing else computed.
        MathObj graph = AddGraph("b", "0.1", "5");
        GraphAnimParamEdit(graph, nullptr);
        EXPECT_EQ(ChildText(graph, 0), "b=?...?");
        EXPECT_DOUBLE_EQ(CalcReal(GetSubObj(graph, Anim(graph) + 1)), 0.1);
    }
}

// A press stops the animation; only inside the animated graph's frame is it used up, and the
// same graph is then not started again by that press.
TEST_F(AnimationTest, APressStopsTheAnimation) {
    EXPECT_FALSE(AnimationClick(oPoint{5, 5}));
    MathObj graph = AddGraph("a=0...1", "0.25");
    ASSERT_EQ(ThrownCode([&] { RunAnimation(graph); }), 0);
    ASSERT_EQ(AnimatedGraph(), graph);
    EXPECT_FALSE(AnimationClick(oPoint{100000, 100000}));
    EXPECT_EQ(AnimatedGraph(), nullptr);
}

// Save GIF and MNG: no animated graph is 66304; without windows no frame is made (66306).
TEST_F(AnimationTest, SavingWithoutFramesSaysSo) {
    EXPECT_EQ(ThrownCode([] { SaveAnimation(); }), BadAnimateError);
    MathObj graph = AddGraph("a=0...1", "0.25");
    GraphFieldsOf(graph)->flags |= GRAPH_ANIMATABLE;
    ASSERT_EQ(ThrownCode([&] { RunAnimation(graph); }), 0);
    EXPECT_EQ(ThrownCode([] { SaveAnimation(); }), AnimationSaveNoFramesError);
}

// A disposed graph takes its animation with it.
TEST_F(AnimationTest, DisposingTheGraphEndsItsAnimation) {
    MathObj graph = AddGraph("a=0...1", "0.25");
    ASSERT_EQ(ThrownCode([&] { RunAnimation(graph); }), 0);
    MathObj parent = ParentOf(graph);
    const int32_t at = IndexInParent(graph);
    DeleteSubObjs(parent, at, at + 1);
    EXPECT_EQ(AnimatedGraph(), nullptr);
    EXPECT_EQ(AnimationFramesGraph(), nullptr);
    EXPECT_FALSE(AnimationTick(*notebook));
}

// A press inside a graph's frame selects nothing; Start Animation then animates that graph,
// and with no variable selected and none named on its animation line, the parameter its curve
// depends on through a definition above it (a of y = a x^2). Without a press (and nothing
// selected) there is no graph to animate.
TEST_F(AnimationTest, StartAnimationTakesThePressedGraphAndItsFreeParameter) {
    DeclareVar("y", CLASS_VARIABLE, root());
    (void)AddWorking("y=a*x^2");
    MathObj graph = AddGraph("?=0...1", "0.25");
    DeleteSubObjs(graph, FirstProp(graph), FirstProp(graph) + 1);
    AppendRow(NewLineElem(ReadExpr("(x,y)"), ReadExpr("x=0...1"), 5), graph);
    RebuildKnowledge(root());
    UnselectAll();
    NoteGraphPressed(nullptr);
    EXPECT_EQ(ThrownCode([] { AnimateSelection(); }), BadAnimateError);
    NoteGraphPressed(graph);
    ASSERT_EQ(ThrownCode([] { AnimateSelection(); }), 0);
    EXPECT_EQ(AnimatedGraph(), graph);
    EXPECT_EQ(ChildText(graph, 0), "a=0...1");
    EXPECT_EQ(AnimationFrameCount(), 4);
    StopAnimation();
    // A graph whose curve has no free parameter still names none.
    MathObj plain = AddGraph("?=0...1", "0.25");
    DeleteSubObjs(plain, FirstProp(plain), FirstProp(plain) + 1);
    AppendRow(NewLineElem(ReadExpr("(x,x^2)"), ReadExpr("x=0...1"), 5), plain);
    RebuildKnowledge(root());
    UnselectAll();
    NoteGraphPressed(plain);
    EXPECT_EQ(ThrownCode([] { AnimateSelection(); }), BadAnimateError);
}

} // namespace
} // namespace qv
