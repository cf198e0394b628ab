#pragma once

// When the idle timer runs next. It turns every TIMER_INTERVAL_MS while there is work and for
// a second after the last input (a key's deferred drawing, the pulldowns and palette left for
// later, background results taken in); once the program has been quiet that long it only
// wakes for the caret's next blink, every few seconds while something is left for a later
// turn (a result made off the main thread), and not at all otherwise: the program then sleeps
// until input comes, so an idle window costs no processor time. Any input, a move of the
// pointer included, makes it turn at the full rate again.

#include <cstdint>

namespace qv {

// Interval of the idle timer at its full rate.
constexpr unsigned long TIMER_INTERVAL_MS = 50;
// Quiet turns at the full rate before the timer slows down: one second.
constexpr int32_t QUIET_TURNS = 20;
// Interval of a quiet timer when no caret blinks and something is left for a later turn.
constexpr unsigned long QUIET_INTERVAL_MS = 5000;

// What a turn found, for the choice of the next interval.
struct IdleTurnFacts {
    // The turn drew, did idle work or handled a plug-in message.
    bool didWork = false;
    // Plug-in mode: the message queue is filled by another thread, which cannot wake the loop.
    bool pluginMode = false;
    // A front window.
    bool frontWindow = false;
    // A caret shows, which blinks.
    bool caret = false;
    // Something is left for a later turn that no input will bring (a result made off the main
    // thread, taken in when ready).
    bool later = false;
    // The tick count now and the tick of the next caret blink (hundredths of a second).
    int32_t now = 0;
    int32_t nextBlink = 0;
};

class IdleSchedule {
public:
    // Input came: the next turns run at the full rate.
    void noteActivity() noexcept { quiet = 0; }
    // The milliseconds until the turn after this one; 0 stops the timer until input comes.
    [[nodiscard]] unsigned long nextIntervalMs(const IdleTurnFacts& facts) noexcept;
    [[nodiscard]] bool slowedDown() const noexcept { return quiet >= QUIET_TURNS; }

private:
    int32_t quiet = 0;
};

} // namespace qv
