#include "app/idle_schedule.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "x11/process_services.h"

namespace qv {
namespace {

IdleTurnFacts Quiet(int32_t now, int32_t nextBlink, bool front = true) {
    IdleTurnFacts facts;
    facts.frontWindow = front;
    facts.caret = front;
    facts.now = now;
    facts.nextBlink = nextBlink;
    return facts;
}

// Runs the quiet turns that keep the full rate, checking each keeps it.
void PassQuietSecond(IdleSchedule& schedule) {
    for (int32_t turn = 0; turn < QUIET_TURNS; ++turn) {
        ASSERT_EQ(schedule.nextIntervalMs(Quiet(0, 0)), TIMER_INTERVAL_MS) << "turn " << turn;
    }
    ASSERT_TRUE(schedule.slowedDown());
}

TEST(IdleSchedule, QuietProgramWakesOnlyForTheCaretsBlink) {
    IdleSchedule schedule;
    PassQuietSecond(schedule);
    // 30 ticks to the blink: 300 ms; a blink due or past: the shortest wait.
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(1000, 1030)), 300U);
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(1000, 1000)), TIMER_INTERVAL_MS);
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(1000, 990)), TIMER_INTERVAL_MS);
    // Never longer than one blink period, whatever the recorded time; its start value, far
    // in the past, is due at once.
    const auto period = static_cast<unsigned long>(xCaretBlinkTime()) * 10;
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(1000, 900'000)), period);
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(1000, -INT32_MAX)), TIMER_INTERVAL_MS);
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(INT32_MIN + 5, INT32_MAX)), period);
}

TEST(IdleSchedule, WithoutACaretAQuietProgramWakesOnlyEveryFewSecondsForWorkLeft) {
    IdleSchedule schedule;
    IdleTurnFacts noCaret = Quiet(1000, 1030);
    noCaret.caret = false;
    noCaret.later = true;
    // The quiet second first, at the full rate.
    for (int32_t turn = 0; turn < QUIET_TURNS; ++turn) {
        ASSERT_EQ(schedule.nextIntervalMs(noCaret), TIMER_INTERVAL_MS) << "turn " << turn;
    }
    EXPECT_EQ(schedule.nextIntervalMs(noCaret), QUIET_INTERVAL_MS);
    EXPECT_GT(QUIET_INTERVAL_MS, static_cast<unsigned long>(xCaretBlinkTime()) * 10);
    // A caret shown again: its blinks set the pace.
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(1000, 1030)), 300U);
    // Input: the full rate again.
    schedule.noteActivity();
    EXPECT_EQ(schedule.nextIntervalMs(noCaret), TIMER_INTERVAL_MS);
}

// A settled window without a caret, in simulated time: the timer's wake-ups are counted over a
// minute after the last input. Nothing is left for later, so after the quiet second the
// program sleeps until input comes; with a result still to take in, it looks every few seconds.
TEST(IdleSchedule, ASettledWindowWithoutACaretWakesAtMostOnceASecond) {
    constexpr int64_t MINUTE_MS = 60'000;
    const auto wakeUps = [](bool later) {
        IdleSchedule schedule;
        schedule.noteActivity();
        IdleTurnFacts facts;
        facts.frontWindow = true;
        facts.later = later;
        int64_t now = 0;
        int32_t turns = 0;
        while (now < MINUTE_MS) {
            facts.now = static_cast<int32_t>(now / 10);
            const unsigned long next = schedule.nextIntervalMs(facts);
            if (next == 0) {
                break;
            }
            now += static_cast<int64_t>(next);
            ++turns;
        }
        return turns;
    };
    // The quiet second at the full rate, then nothing.
    EXPECT_EQ(wakeUps(false), QUIET_TURNS);
    const int32_t withLater = wakeUps(true);
    EXPECT_GT(withLater, QUIET_TURNS);
    EXPECT_LE(withLater, 60);
}

TEST(IdleSchedule, WithoutAFrontWindowTheTimerStops) {
    IdleSchedule schedule;
    PassQuietSecond(schedule);
    EXPECT_EQ(schedule.nextIntervalMs(Quiet(0, 30, /*front=*/false)), 0U);
}

TEST(IdleSchedule, InputAndWorkRestoreTheFullRate) {
    IdleSchedule schedule;
    PassQuietSecond(schedule);
    schedule.noteActivity();
    EXPECT_FALSE(schedule.slowedDown());
    PassQuietSecond(schedule);

    IdleTurnFacts work = Quiet(0, 40);
    work.didWork = true;
    EXPECT_EQ(schedule.nextIntervalMs(work), TIMER_INTERVAL_MS);
    PassQuietSecond(schedule);
}

TEST(IdleSchedule, PluginModeAlwaysTurnsAtTheFullRate) {
    // Its queue is filled by another thread, which cannot wake the event loop.
    IdleSchedule schedule;
    IdleTurnFacts plugin = Quiet(0, 40, /*front=*/false);
    plugin.pluginMode = true;
    for (int32_t turn = 0; turn < 3 * QUIET_TURNS; ++turn) {
        ASSERT_EQ(schedule.nextIntervalMs(plugin), TIMER_INTERVAL_MS);
    }
}

} // namespace
} // namespace qv
