#include "app/idle_schedule.h"

#include <algorithm>

#include "x11/process_services.h"

namespace qv {

namespace {

constexpr int64_t MS_PER_TICK = 10;

} // namespace

unsigned long IdleSchedule::nextIntervalMs(const IdleTurnFacts& facts) noexcept {
    if (facts.didWork || facts.pluginMode) {
        quiet = 0;
        return TIMER_INTERVAL_MS;
    }
    if (quiet < QUIET_TURNS) {
        ++quiet;
        return TIMER_INTERVAL_MS;
    }
    if (!facts.frontWindow) {
        return 0;
    }
    if (!facts.caret) {
        return facts.later ? QUIET_INTERVAL_MS : 0;
    }
    // Compared as the caret's tick compares them: a blink time not after now is due.
    const int64_t ticks = static_cast<int64_t>(facts.nextBlink) - facts.now;
    const int64_t clamped = std::clamp<int64_t>(ticks, 0, xCaretBlinkTime());
    return std::max(TIMER_INTERVAL_MS, static_cast<unsigned long>(clamped * MS_PER_TICK));
}

} // namespace qv
