#pragma once

// The signals that ask the program to end (a session ending, a terminal closed, Ctrl+C, a
// system shutdown). Inside the signal the program only notes it and wakes its event loop
// through a pipe; the work (keeping the unsaved notebooks, saying so, ending with the signal's
// number) runs at the next safe point: the event loop, any modal dialog's loop, or the abort
// poll of a long computation. It is done by the application layer, which provides
// SeamDefault<StopSignalService>. A second signal meanwhile ends the program at once, but
// for a hangup, which a session manager sends right behind its request to end.

#include <array>
#include <csignal>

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

// Installs the handler for STOP_SIGNALS and makes the pipe it writes to. Calls after the
// first do nothing.
void xInstallStopSignals();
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
