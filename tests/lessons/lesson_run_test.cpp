// A lesson's pause and overrides: the pause ends on a queued press or after more than two
// whole seconds of the clock, Escape in it stops the lesson, and the overrides are put back
// on every way out.

#include "lessons/lesson_run.h"

#include <optional>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/simplify.h"
#include "notebook/edit_modes.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// A clock that moves on by `step` ticks each time it is read.
class SteppingClock final : public TickClock {
public:
    SteppingClock(uint32_t start, uint32_t step)
        : now(start)
        , step(step) {}
    uint32_t ticks() override {
        const uint32_t t = now;
        now += step;
        return t;
    }
    uint32_t now;
    uint32_t step;
};

// Nothing is queued until the pause's `turn`-th look at the queue; then `key` (Escape or
// another key) or a button press.
enum class QueuedKind : uint8_t { NONE, KEY, ESCAPE, BUTTON };
class QueuedPress final : public KeyEventSource {
public:
    QueuedPress(int32_t turn, QueuedKind press)
        : turn(turn)
        , press(press) {}
    std::optional<bool> takeEscape() override {
        ++looks;
        if (looks < turn || (press != QueuedKind::KEY && press != QueuedKind::ESCAPE)) {
            return std::nullopt;
        }
        return press == QueuedKind::ESCAPE;
    }
    bool pressPending() override { return looks >= turn && press != QueuedKind::NONE; }
    int32_t turn;
    QueuedKind press;
    int32_t looks = 0;
};

struct PauseRun {
    int32_t code = 0;
    uint32_t endTicks = 0;
    int32_t looks = 0;
};

PauseRun Pause(uint32_t start, int32_t turn, QueuedKind press) {
    SteppingClock clock(start, 25);
    QueuedPress keys(turn, press);
    const ScopedSeam<TickClock> clockInstalled(clock);
    const ScopedSeam<KeyEventSource> keysInstalled(keys);
    const int32_t code = test::ThrownCode([] { LessonPause(); });
    return {code, clock.now, keys.looks};
}

TEST(LessonPause, WithoutInputLastsMoreThanTwoWholeSeconds) {
    // The clock counts whole seconds: from 0 the pause ends in second 3, from 1.99 in second 4.
    const struct {
        uint32_t start;
        uint32_t earliestEnd;
        uint32_t latestEnd;
    } cases[] = {{0, 300, 350}, {199, 400, 450}, {250, 500, 550}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const PauseRun run = Pause(c.start, 1000, QueuedKind::NONE);
        EXPECT_EQ(run.code, 0);
        EXPECT_GE(run.endTicks, c.earliestEnd);
        EXPECT_LE(run.endTicks, c.latestEnd);
    }
}

TEST(LessonPause, EndsEarlyOnAQueuedKeyOrButton) {
    for (const QueuedKind press : {QueuedKind::KEY, QueuedKind::BUTTON}) {
        const PauseRun run = Pause(0, 3, press);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.looks, 3);
        EXPECT_LT(run.endTicks, 200U);
    }
}

TEST(LessonPause, EscapeStopsTheLesson) {
    const PauseRun run = Pause(0, 2, QueuedKind::ESCAPE);
    EXPECT_EQ(run.code, oUserInterruptError);
    EXPECT_EQ(run.looks, 2);
}

class LessonOverridesTest : public test::NotebookFixture {
protected:
    void SetUp() override {
        notebook->settings.immediateRecalc = 0;
        _fortranish = false;
        _autoReSimplify = true;
    }
    void ExpectSet(bool fortranish, bool reSimplify, uint8_t recalc) const {
        EXPECT_EQ(_fortranish, fortranish);
        EXPECT_EQ(_autoReSimplify, reSimplify);
        EXPECT_EQ(notebook->settings.immediateRecalc, recalc);
    }
};

TEST_F(LessonOverridesTest, SetWhileTheLessonRunsAndRestoredOnEveryExit) {
    const struct {
        const char* exit;
        int32_t thrown;
    } exits[] = {{"end or stop", 0}, {"an error from a step", 66129}, {"Escape", 66117}};
    for (const auto& e : exits) {
        SCOPED_TRACE(e.exit);
        const int32_t code = test::ThrownCode([this, &e] {
            const LessonOverrides overrides(LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY |
                                            LESSON_RECALC);
            ExpectSet(true, false, 1);
            if (e.thrown != 0) {
                xThrowError(e.thrown);
            }
        });
        EXPECT_EQ(code, e.thrown);
        ExpectSet(false, true, 0);
    }
}

TEST_F(LessonOverridesTest, OnlyTheLessonsOwnOverridesChange) {
    {
        const LessonOverrides overrides(LESSON_NO_RESIMPLIFY);
        ExpectSet(false, false, 0);
    }
    ExpectSet(false, true, 0);
    {
        const LessonOverrides none(0);
        ExpectSet(false, true, 0);
    }
    ExpectSet(false, true, 0);
}

} // namespace
} // namespace qv
