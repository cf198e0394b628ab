#pragma once

// Small process services: command-line options, the tick clock, the user-abort poll, sleep,
// the bell and the recursion guard.

#include <cstdint>
#include <optional>

#include "base/seam.h"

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

// Where the user-abort poll looks for typed keys: the display's event queue in the program,
// a script in tests.
class KeyEventSource {
public:
    KeyEventSource() = default;
    virtual ~KeyEventSource() = default;
    KeyEventSource(const KeyEventSource&) = delete;
    KeyEventSource& operator=(const KeyEventSource&) = delete;
    KeyEventSource(KeyEventSource&&) = delete;
    KeyEventSource& operator=(KeyEventSource&&) = delete;

    // Takes the first queued key press off the queue and answers whether it was Escape;
    // any other key goes back to the head of the queue. nullopt when no key press is queued
    // (the display is flushed then).
    virtual std::optional<bool> takeEscape() = 0;
    // True when a key or button press is queued; the event stays queued.
    virtual bool pressPending() = 0;
};

template <>
struct SeamDefault<KeyEventSource> {
    static KeyEventSource& instance();
};

// The poll does real work on every this-many-th call.
constexpr int32_t ABORT_POLL_PERIOD = 100;
// The user-abort poll of long computations: on every 100th call, a queued Escape throws
// oUserInterruptError.
void xCheckAbort();
// True when a key or button press is queued; otherwise runs the abort poll and answers false.
[[nodiscard]] bool xUserEventPending();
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

// Ticks between two caret blinks.
constexpr int32_t CARET_BLINK_TICKS = 50;
[[nodiscard]] constexpr int32_t xCaretBlinkTime() noexcept {
    return CARET_BLINK_TICKS;
}

// Stack the recursion guard allows below its first caller. The limit keeps the recursion
// depth of the program's original 32-bit build, whose frames were half as large.
constexpr intptr_t STACK_DEPTH_LIMIT = 1'000'000;
// Whether the stack has grown more than STACK_DEPTH_LIMIT bytes below the shallowest point
// from which this was called.
[[nodiscard]] bool xStackTooDeep() noexcept;

} // namespace qv
