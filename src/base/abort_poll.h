#pragma once

// The user-abort poll of long computations, and where it looks for typed keys: the display's
// event queue, which the X layer provides (SeamDefault<KeyEventSource>), or a script in tests.

#include <cstdint>
#include <optional>

#include "base/seam.h"

namespace qv {

class KeyEventSource {
public:
    KeyEventSource() = default;
    virtual ~KeyEventSource() = default;
    KeyEventSource(const KeyEventSource&) = delete;
    KeyEventSource& operator=(const KeyEventSource&) = delete;
    KeyEventSource(KeyEventSource&&) = delete;
    KeyEventSource& operator=(KeyEventSource&&) = delete;

    // Takes the first Escape key press off the queue, wherever it waits, and answers true;
    // every other event stays queued in its order. nullopt when no Escape is queued (the
    // display is flushed then); false when a key press was looked at that was not Escape.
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
// On every 100th call, a queued Escape throws oUserInterruptError. On every call, a stop
// signal that came is served (base/stop_signals.h).
void xCheckAbort();
// True when a key or button press is queued; otherwise runs the abort poll and answers false.
[[nodiscard]] bool xUserEventPending();

} // namespace qv
