#include "x11/clip_paste.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// One request's wait, from its first tick to its last.
struct Wait {
    uint32_t from;
    uint32_t to;
};

// Requests of one paste, each with its own wait: the bound is met by their sum, never by one
// alone, and the time between requests (the paste's own work) does not count. The tick count
// wraps, so a paste that starts just below the wrap counts the same.
TEST(ClipPasteBudget, ThePasteIsOverdueOnceItsRequestsHaveWaitedTheBoundInAll) {
    constexpr uint32_t SEVEN_SECONDS = 700;
    constexpr uint32_t NEAR_WRAP = 0xFFFFFF00U;
    struct Case {
        const char* name;
        std::vector<Wait> finished;
        // The running request began at `from` and is looked at `at`.
        Wait running;
        bool overdue;
    };
    const Case cases[] = {
        {"first request alone", {}, {0, CLIPBOARD_TRANSFER_TICKS}, false},
        {"first request past the bound", {}, {0, CLIPBOARD_TRANSFER_TICKS + 1}, true},
        {"third of three 7 s answers",
         {{0, SEVEN_SECONDS}, {SEVEN_SECONDS, 2 * SEVEN_SECONDS}},
         {2 * SEVEN_SECONDS, 3 * SEVEN_SECONDS},
         true},
        {"second of two 7 s answers",
         {{0, SEVEN_SECONDS}},
         {SEVEN_SECONDS, 2 * SEVEN_SECONDS},
         false},
        {"a long pause between requests",
         {{0, SEVEN_SECONDS}},
         {50 * SEVEN_SECONDS, 51 * SEVEN_SECONDS},
         false},
        {"across the wrap",
         {{NEAR_WRAP, NEAR_WRAP + SEVEN_SECONDS}},
         {NEAR_WRAP + SEVEN_SECONDS, NEAR_WRAP + 3 * SEVEN_SECONDS},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipPasteBudget budget;
        for (const Wait& w : c.finished) {
            budget.begin(w.from);
            budget.end(w.to);
        }
        budget.begin(c.running.from);
        EXPECT_EQ(budget.overdue(c.running.to), c.overdue) << budget.waited(c.running.to);
    }
}

} // namespace
} // namespace qv
