/*
 * Checks the order in which queued graphs come out for drawing, and how the quick flag reacts to
 * drawing times. Neither test needs a real graph: the queue is given made-up handles and the flag
 * rule plain numbers.
 */
#include "graph/draw_queue.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Graphs are only compared by address here.
MathObj Fake(uintptr_t n) {
    // Zero would give a null handle, which ends Drain's loop, so the tests number from 1.
    return reinterpret_cast<MathObj>(n * 16); // NOLINT(performance-no-int-to-ptr): a token
}

std::vector<MathObj> Drain(GraphDrawQueue& q) {
    std::vector<MathObj> order;
    while (MathObj g = q.take()) {
        order.push_back(g);
    }
    return order;
}

TEST(GraphDrawQueue, TheGraphQueuedLastIsDrawnFirstAndOnce) {
    GraphDrawQueue q;
    const MathObj a = Fake(1);
    const MathObj b = Fake(2);
    const MathObj c = Fake(3);
    q.push(a);
    q.push(b);
    q.push(b);
    q.push(c);
    q.push(nullptr);
    EXPECT_EQ(Drain(q), (std::vector<MathObj>{c, b, a}));
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.take(), nullptr);
    q.push(a);
    q.push(b);
    q.remove(a);
    EXPECT_FALSE(q.contains(a));
    EXPECT_EQ(Drain(q), (std::vector<MathObj>{b}));
}

TEST(GraphDrawQueue, TheQuickFlagFollowsDrawingTimes) {
    struct Case {
        bool before;
        int64_t hundredths;
        bool interrupted;
        bool after;
    };
    // Two thresholds keep the flag steady: 80 turns it on and 210 turns it off, while 150 leaves
    // it as it was. An interrupted drawing changes it neither at 210 nor at 80.
    const Case cases[] = {
        {false, 80, false, true},  {true, 150, false, true}, {false, 150, false, false},
        {true, 210, false, false}, {true, 210, true, true},  {false, 80, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextQuickFlag(c.before, c.hundredths, c.interrupted), c.after)
            << c.before << " " << c.hundredths << " " << c.interrupted;
    }
}

} // namespace
} // namespace qv
