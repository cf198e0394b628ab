#include "base/abort_poll.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"

namespace qv {
namespace {

// Key presses typed by the test: 'E' stands for Escape.
struct ScriptedKeys final : KeyEventSource {
    std::optional<bool> takeEscape() override {
        ++polls;
        if (keys.empty()) {
            return std::nullopt;
        }
        if (keys.front() == 'E') {
            keys.erase(0, 1);
            return true;
        }
        return false;
    }
    bool pressPending() override { return !keys.empty(); }
    std::string keys;
    int polls = 0;
};

// Calls the poll until it throws; answers the number of calls made, including the throwing
// one, or 0 when `limit` calls passed without one.
int callsUntilAbort(int limit) {
    for (int call = 1; call <= limit; ++call) {
        try {
            xCheckAbort();
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, oUserInterruptError);
            return call;
        }
    }
    return 0;
}

TEST(AbortPoll, EscapeAbortsOnEveryHundredthCall) {
    ScriptedKeys keys;
    ScopedSeam<KeyEventSource> installed(keys);
    keys.keys = "E";
    // The counter's phase depends on earlier calls: the first abort comes within 100 calls.
    EXPECT_GT(callsUntilAbort(ABORT_POLL_PERIOD), 0);
    EXPECT_EQ(keys.keys, "");
    keys.keys = "E";
    EXPECT_EQ(callsUntilAbort(ABORT_POLL_PERIOD), ABORT_POLL_PERIOD);
    EXPECT_EQ(keys.polls, 2);
}

TEST(AbortPoll, KeyTypedBeforeEscapeHidesIt) {
    ScriptedKeys keys;
    ScopedSeam<KeyEventSource> installed(keys);
    keys.keys = "aE";
    EXPECT_EQ(callsUntilAbort(3 * ABORT_POLL_PERIOD), 0);
    EXPECT_EQ(keys.keys, "aE");
    EXPECT_EQ(keys.polls, 3);
}

TEST(AbortPoll, PendingPressIsReportedWithoutPolling) {
    ScriptedKeys keys;
    ScopedSeam<KeyEventSource> installed(keys);
    keys.keys = "E";
    for (int call = 0; call < 2 * ABORT_POLL_PERIOD; ++call) {
        EXPECT_TRUE(xUserEventPending());
    }
    EXPECT_EQ(keys.polls, 0);
    keys.keys.clear();
    for (int call = 0; call < ABORT_POLL_PERIOD; ++call) {
        EXPECT_FALSE(xUserEventPending());
    }
    EXPECT_EQ(keys.polls, 1);
}

} // namespace
} // namespace qv
