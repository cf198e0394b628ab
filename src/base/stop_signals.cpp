#include "base/stop_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

// Written inside the signal handler, read outside it.
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t serving = 0;
volatile sig_atomic_t secondSignal = 0;
// The process that installed the handler: a copy of it made while a stop is served (a
// recovery copy's writer) is bounded by that process and ignores further signals.
pid_t ownerPid = 0;
// The pipe that wakes the event loop: read end, write end.
std::array<int, 2> wakePipe{-1, -1};
// The pipe that starts the bound on a second signal: read end, write end.
std::array<int, 2> boundPipe{-1, -1};
int boundMs = STOP_SECOND_SIGNAL_WAIT_MS;
// When the bound ends the program, in nanoseconds of the monotonic clock; 0 while no second
// signal has started it.
std::atomic<int64_t> boundEndNs{0};
// Made before any signal can come: the handler only writes it.
std::string secondSignalNotice;

constexpr const char* BOUND_PASSED_NOTICE =
    "The program ends without waiting longer for its unsaved notebooks to be kept.\n";
constexpr int MS_PER_SECOND = 1000;
constexpr long NS_PER_MS = 1000000;

// The most written at once to `fd`. A descriptor that polls writable takes this much without
// waiting: a pipe or a socket has room for an atomic write then, and a terminal (whose
// end-of-line may double) has at least a few hundred bytes of room.
size_t pieceSize(int fd) noexcept {
    constexpr size_t TERMINAL_PIECE = 128;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return TERMINAL_PIECE;
    }
    if (S_ISREG(info.st_mode)) {
        return SIZE_MAX;
    }
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ? size_t{PIPE_BUF} : TERMINAL_PIECE;
}

// Writes what `fd` takes without waiting: each piece only once the descriptor is ready for it,
// the rest dropped as soon as it is not (a terminal stopped with Ctrl+S, a pipe whose reader
// stalled). The descriptor's own flags stay as they are: they are shared with every process
// that writes to it. (Only another process filling the same pipe between the poll and the
// write could still make a piece wait; the second signal's bound is started before it.)
void writeSome(int fd, const char* text, size_t size) noexcept {
    const size_t piece = pieceSize(fd);
    while (size > 0) {
        pollfd ready{fd, POLLOUT, 0};
        const int polled = poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled != 1 || (ready.revents & POLLOUT) == 0) {
            return;
        }
        const ssize_t n = write(fd, text, std::min(size, piece));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        size -= static_cast<size_t>(n);
    }
}

void writeAll(int fd, const char* text, size_t size) noexcept {
    // Standard error may be a pipe nobody reads any more (a terminal's pager closed, a
    // session's log gone): the write then fails, and the SIGPIPE it raises, whose default
    // action would end the program before its notebooks are kept, is held back in this thread
    // and taken off again unless one was pending already.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    (void)pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigemptyset(&pending);
    const bool pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    writeSome(fd, text, size);
    if (!pendingBefore && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec now{};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// A second stop signal. The first is waiting to be served or is being served: ending now
// would lose the notebooks its recovery copies are about to keep (or leave a copy half
// written). The program says so, and a thread of its own ends it after the bound should the
// first never be served to its end.
void noteSecondSignal(int sig) noexcept {
    // A hangup only says the session or terminal is gone, which the first signal announced.
    if (sig == SIGHUP || secondSignal != 0 || getpid() != ownerPid) {
        return;
    }
    secondSignal = sig;
    // The bound starts first: nothing said on standard error may hold it back.
    if (boundPipe[1] >= 0) {
        const char start = 'b';
        (void)!write(boundPipe[1], &start, 1);
    }
    writeAll(STDERR_FILENO, secondSignalNotice.data(), secondSignalNotice.size());
}

// Only async-signal-safe calls: the interrupted code may hold any lock.
void stopSignalHandler(int sig) noexcept {
    const int saved = errno;
    if (pendingSignal != 0 || serving != 0) {
        noteSecondSignal(sig);
        errno = saved;
        return;
    }
    pendingSignal = sig;
    if (wakePipe[1] >= 0) {
        const char wake = 's';
        (void)!write(wakePipe[1], &wake, 1);
    }
    errno = saved;
}

// Waits for a second signal, then for the bound, then ends the program with the second
// signal's number. Runs with the stop signals blocked, so they reach the program's own thread.
void* boundWatch(void* /*unused*/) {
    char start = 0;
    for (;;) {
        const ssize_t n = read(boundPipe[0], &start, 1);
        if (n == 1) {
            break;
        }
        if (n == 0 || errno != EINTR) {
            return nullptr;
        }
    }
    timespec until{};
    (void)clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += boundMs / MS_PER_SECOND;
    until.tv_nsec += static_cast<long>(boundMs % MS_PER_SECOND) * NS_PER_MS;
    constexpr long NS_PER_SECOND = 1000000000;
    if (until.tv_nsec >= NS_PER_SECOND) {
        until.tv_nsec -= NS_PER_SECOND;
        ++until.tv_sec;
    }
    boundEndNs = static_cast<int64_t>(until.tv_sec) * NS_PER_SECOND + until.tv_nsec;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    writeAll(STDERR_FILENO, BOUND_PASSED_NOTICE, std::strlen(BOUND_PASSED_NOTICE));
    _exit(secondSignal != 0 ? secondSignal : SIGTERM);
}

// Starts the thread of the bound with the stop signals blocked in it.
void startBoundWatch() {
    if (pipe2(boundPipe.data(), O_CLOEXEC) != 0) {
        boundPipe = {-1, -1};
        return;
    }
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    for (const int s : STOP_SIGNALS) {
        sigaddset(&stops, s);
    }
    (void)pthread_sigmask(SIG_BLOCK, &stops, &previous);
    pthread_t watch{};
    if (pthread_create(&watch, nullptr, boundWatch, nullptr) == 0) {
        (void)pthread_detach(watch);
    }
    (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

void xInstallStopSignals(int secondSignalWaitMs) {
    if (wakePipe[0] >= 0 || ownerPid != 0) {
        return;
    }
    ownerPid = getpid();
    boundMs = secondSignalWaitMs;
    secondSignalNotice =
        "Asked again to end: the program first keeps its unsaved notebooks, for at most " +
        std::to_string((secondSignalWaitMs + MS_PER_SECOND - 1) / MS_PER_SECOND) + " seconds.\n";
    if (pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signal is still served at the next abort poll.
        wakePipe = {-1, -1};
    }
    startBoundWatch();
    struct sigaction action {};
    action.sa_handler = stopSignalHandler;
    // Interrupted system calls carry on; the pipe wakes a loop that waits for events.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int s : STOP_SIGNALS) {
        sigaddset(&action.sa_mask, s);
    }
    for (const int s : STOP_SIGNALS) {
        struct sigaction inherited {};
        // A signal the program was started with ignored (nohup, a background job of a script)
        // was meant not to end it: it stays ignored.
        if (sigaction(s, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(s, &action, nullptr);
    }
}

int xStopBoundMs() noexcept {
    return boundMs;
}

std::optional<std::chrono::steady_clock::time_point> xStopBoundEnd() noexcept {
    const int64_t end = boundEndNs;
    if (end == 0) {
        return std::nullopt;
    }
    // The steady clock is the monotonic one the bound's thread sleeps on.
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(end));
}

void xWriteNotice(std::string_view text) noexcept {
    writeAll(STDERR_FILENO, text.data(), text.size());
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
