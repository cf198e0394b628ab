#pragma once

// The signals that ask the program to end (a session ending, a terminal closed, Ctrl+C, a
// system shutdown). Inside the signal the program only notes it and wakes its event loop
// through a pipe; the work (keeping the unsaved notebooks, saying so, ending with the signal's
// number) runs at the next safe point: the event loop, any modal dialog's loop, or the abort
// poll of a long computation. It is done by the application layer, which provides
// SeamDefault<StopSignalService>. A second signal meanwhile (a session manager sends one a
// few seconds behind its request to end) does not end the program before its unsaved
// notebooks are kept: it is said on standard error, and the program ends with that signal's
// number only if the first one is not served to its end within a bound. A second hangup only
// says the session or terminal is gone and is ignored. Signals the program was started with
// ignored stay ignored.

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <string_view>

#include "base/seam.h"

namespace qv {

// The signals handled, in the order their handlers are installed.
constexpr std::array<int, 4> STOP_SIGNALS{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

class StopSignalService {
public:
    StopSignalService() = default;
    virtual ~StopSignalService() = default;
    StopSignalService(const StopSignalService&) = delete;
    StopSignalService& operator=(const StopSignalService&) = delete;
    StopSignalService(StopSignalService&&) = delete;
    StopSignalService& operator=(StopSignalService&&) = delete;

    // Ends the program for the stop signal `sig`; the program's own does not return.
    virtual void stop(int sig) = 0;
};

template <>
struct SeamDefault<StopSignalService> {
    static StopSignalService& instance();
};

// How long a second stop signal waits for the first one's service to end the program.
constexpr int STOP_SECOND_SIGNAL_WAIT_MS = 30000;

// Installs the handler for STOP_SIGNALS (but on a signal inherited as ignored) and makes the
// pipe it writes to; `secondSignalWaitMs` is the bound of a second signal. Calls after the
// first do nothing.
void xInstallStopSignals(int secondSignalWaitMs = STOP_SECOND_SIGNAL_WAIT_MS);
// The bound of a second signal, as installed (STOP_SECOND_SIGNAL_WAIT_MS before).
[[nodiscard]] int xStopBoundMs() noexcept;
// When a second signal's bound will end the program; none while no second signal came.
[[nodiscard]] std::optional<std::chrono::steady_clock::time_point> xStopBoundEnd() noexcept;
// Writes `text` to standard error as the stop's notices are written: never waiting for it (what
// a stalled standard error does not take at once is dropped) and never changing its flags; a
// failed write (standard error a pipe nobody reads) is ignored and never ends the program.
// Async-signal-safe.
void xWriteNotice(std::string_view text) noexcept;
// The end of the pipe to read from: readable once a stop signal came; -1 before
// xInstallStopSignals.
[[nodiscard]] int xStopSignalPipe() noexcept;
// Empties the pipe (it never blocks).
void xDrainStopSignalPipe() noexcept;
// The stop signal waiting to be served; 0 when none.
[[nodiscard]] int xPendingStopSignal() noexcept;
// Serves a waiting stop signal through the service, once: nothing when none waits or one is
// being served already (in this process or in the one it was copied from).
void xServeStopSignal();

} // namespace qv
