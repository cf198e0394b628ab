/*
 * Turns the system's time of day into hundredths of a second and hands it out as a 32-bit count
 * through the tick clock seam.
 */
#include "base/tick_clock.h"

#include <sys/time.h>

namespace qv {
namespace {

constexpr uint32_t TICKS_PER_SECOND = 100;
constexpr uint32_t MICROSECONDS_PER_TICK = 10'000;

class SystemTickClock final : public TickClock {
public:
    // At 5 s and 250,000 microseconds the count is 500 + 25 = 525.
    uint32_t ticks() override {
        timeval now{};
        gettimeofday(&now, nullptr);
        // Wrap-around is intended: callers compare tick differences.
        return static_cast<uint32_t>(now.tv_sec) * TICKS_PER_SECOND +
               static_cast<uint32_t>(now.tv_usec) / MICROSECONDS_PER_TICK;
    }
};

} // namespace

TickClock& SeamDefault<TickClock>::instance() {
    static SystemTickClock clock;
    return clock;
}

int32_t xTickCount() {
    return static_cast<int32_t>(seam<TickClock>().ticks());
}

} // namespace qv
