#pragma once

// The tick clock that timers, timeouts and the caret's blink count in. The system's clock is
// the default provider (SeamDefault<TickClock>); tests install their own.

#include <cstdint>

#include "base/seam.h"

namespace qv {

// Ticks are hundredths of a second; the count wraps at 32 bits.
class TickClock {
public:
    TickClock() = default;
    virtual ~TickClock() = default;
    TickClock(const TickClock&) = delete;
    TickClock& operator=(const TickClock&) = delete;
    TickClock(TickClock&&) = delete;
    TickClock& operator=(TickClock&&) = delete;

    virtual uint32_t ticks() = 0;
};

template <>
struct SeamDefault<TickClock> {
    static TickClock& instance();
};

[[nodiscard]] int32_t xTickCount();

// Ticks between two caret blinks.
constexpr int32_t CARET_BLINK_TICKS = 50;
[[nodiscard]] constexpr int32_t xCaretBlinkTime() noexcept {
    return CARET_BLINK_TICKS;
}

} // namespace qv
