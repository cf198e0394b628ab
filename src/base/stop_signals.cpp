#include "base/stop_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv {
namespace {

// Written inside the signal handler, read outside it.
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t serving = 0;
// The pipe that wakes the event loop: read end, write end.
std::array<int, 2> wakePipe{-1, -1};

// Only async-signal-safe calls: the interrupted code may hold any lock.
void stopSignalHandler(int sig) noexcept {
    if (pendingSignal != 0 || serving != 0) {
        // A hangup that follows another stop signal only says the session or terminal is
        // gone, which the first one announced (a session manager sends one right behind its
        // request to end); any other second stop means it: the program ends at once.
        if (sig != SIGHUP) {
            _exit(sig);
        }
        return;
    }
    pendingSignal = sig;
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        const char wake = 's';
        (void)!write(wakePipe[1], &wake, 1);
    }
    errno = saved;
}

} // namespace

void xInstallStopSignals() {
    if (wakePipe[0] >= 0) {
        return;
    }
    if (pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signal is still served at the next abort poll.
        wakePipe = {-1, -1};
    }
    struct sigaction action {};
    action.sa_handler = stopSignalHandler;
    // Interrupted system calls carry on; the pipe wakes a loop that waits for events.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int s : STOP_SIGNALS) {
        sigaddset(&action.sa_mask, s);
    }
    for (const int s : STOP_SIGNALS) {
        sigaction(s, &action, nullptr);
    }
}

int xStopSignalPipe() noexcept {
    return wakePipe[0];
}

void xDrainStopSignalPipe() noexcept {
    constexpr size_t DRAIN_BYTES = 64;
    std::array<char, DRAIN_BYTES> bytes{};
    while (wakePipe[0] >= 0 && read(wakePipe[0], bytes.data(), bytes.size()) > 0) {
    }
}

int xPendingStopSignal() noexcept {
    return pendingSignal;
}

void xServeStopSignal() {
    if (pendingSignal == 0 || serving != 0) {
        return;
    }
    serving = 1;
    seam<StopSignalService>().stop(pendingSignal);
}

} // namespace qv
