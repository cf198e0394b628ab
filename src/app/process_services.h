#pragma once

// Small process services: command-line options, the tick clock and the recursion guard.

#include <cstdint>

#include "framework/seam.h"

namespace qv {

// Finds the first argument equal to `option` ignoring case and removes it with its value.
// Not last: answers the next argument and removes `count` entries (1 or 2). Last: answers
// the option text itself and removes it. Null when absent. argv[argc] stays null.
char* xTakeArgOption(int& argc, char** argv, const char* option, int count);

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

// Stack the recursion guard allows below its first caller. The limit keeps the recursion
// depth of the program's original 32-bit build, whose frames were half as large.
constexpr intptr_t STACK_DEPTH_LIMIT = 1'000'000;
// The first call records the base; later calls answer whether the stack has grown more than
// STACK_DEPTH_LIMIT bytes below it.
[[nodiscard]] bool xStackTooDeep() noexcept;

} // namespace qv
