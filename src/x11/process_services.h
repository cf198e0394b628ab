#pragma once

// Small process services: command-line options, sleep, the bell and the recursion guard; the
// display's key queue as the abort poll's source of keys. The tick clock and the abort poll
// themselves sit in base/ and are reached through here too.

#include <cstdint>

#include "base/abort_poll.h" // IWYU pragma: export
#include "base/seam.h"
#include "base/tick_clock.h" // IWYU pragma: export

namespace qv {

// Finds the first argument equal to `option` ignoring case and removes it with its value.
// Not last: answers the next argument and removes `count` entries (1 or 2). Last: answers
// the option text itself and removes it. Null when absent. argv[argc] stays null.
char* xTakeArgOption(int& argc, char** argv, const char* option, int count);

// Flushes the display, then sleeps.
void xSleepMs(int32_t milliseconds);
// The bell: the display's in the program, a counter in tests.
class Bell {
public:
    Bell() = default;
    virtual ~Bell() = default;
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;
    Bell(Bell&&) = delete;
    Bell& operator=(Bell&&) = delete;

    virtual void ring() = 0;
};

template <>
struct SeamDefault<Bell> {
    static Bell& instance();
};

// Rings the bell at BELL_VOLUME percent of the base volume.
constexpr int BELL_VOLUME = 25;
void xBeep();

// Stack the recursion guard allows below its first caller. The limit keeps the recursion
// depth of the program's original 32-bit build, whose frames were half as large.
constexpr intptr_t STACK_DEPTH_LIMIT = 1'000'000;
// Whether the stack has grown more than STACK_DEPTH_LIMIT bytes below the shallowest point
// from which this was called.
[[nodiscard]] bool xStackTooDeep() noexcept;
// The guard forgets its base, and its next call sets it anew: for work that runs on a stack of
// its own (the recovery copies made after a crash, away from the signal's stack).
void xRestartStackDepth() noexcept;

} // namespace qv
