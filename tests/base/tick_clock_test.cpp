/*
 * Installs a settable clock to check that xTickCount follows it across the 32-bit wrap.
 */
#include "base/tick_clock.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TickClock, TickCountFollowsTheClockAndWraps) {
    struct FixedClock final : TickClock {
        uint32_t ticks() override { return value; }
        uint32_t value = 0;
    } clock;
    ScopedSeam<TickClock> installed(clock);
    clock.value = 0xFFFFFFFFU;
    const int32_t before = xTickCount();
    // Wraps to 2; as unsigned numbers, 2 - 0xFFFFFFFF is still 3.
    clock.value += 3;
    EXPECT_EQ(static_cast<uint32_t>(xTickCount()) - static_cast<uint32_t>(before), 3U);
}

} // namespace
} // namespace qv
