#include "base/stop_signals.h"

#include <array>
#include <csignal>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include "base/abort_poll.h"
#include "support/stalled_output.h"

namespace qv {
namespace {

// Ends the process with 100 plus the signal it was asked to stop for, after `during` ran (a
// second signal sent while the first is served). The death tests read the exit status.
// With a `notice`, that is said first, as the program's own service says what it kept.
class ExitingStop final : public StopSignalService {
public:
    explicit ExitingStop(int during = 0, std::string notice = "")
        : during(during)
        , notice(std::move(notice)) {}
    void stop(int sig) override {
        if (!notice.empty()) {
            xWriteNotice(notice);
        }
        if (during != 0) {
            raise(during);
        }
        _exit(100 + sig);
    }

private:
    int during = 0;
    std::string notice;
};

// Whether the stop signal's pipe has something to read.
bool pipeReadable() {
    pollfd wake{xStopSignalPipe(), POLLIN, 0};
    return poll(&wake, 1, 0) == 1 && (wake.revents & POLLIN) != 0;
}

// Each signal is only noted where it arrives; the event loop's pipe is woken, and the next
// abort poll (a long computation's) serves it, once.
TEST(StopSignalsDeath, TheNextAbortPollServesTheSignal) {
    for (const int sig : STOP_SIGNALS) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                xInstallStopSignals();
                ExitingStop stop;
                const ScopedSeam<StopSignalService> installed(stop);
                for (int i = 0; i < ABORT_POLL_PERIOD; ++i) {
                    xCheckAbort();
                }
                const bool quietBefore = xPendingStopSignal() == 0 && !pipeReadable();
                raise(sig);
                if (!quietBefore || xPendingStopSignal() != sig || !pipeReadable()) {
                    _exit(1);
                }
                xDrainStopSignalPipe();
                if (pipeReadable()) {
                    _exit(2);
                }
                xCheckAbort();
                _exit(3);
            },
            ::testing::ExitedWithCode(100 + sig), "");
    }
}

// A second stop signal while the first is served (its recovery copies being written) waits
// for it: the program ends with the first one's number, having said on standard error that it
// was asked again. A hangup, which only says the session is gone, is not even said.
TEST(StopSignalsDeath, ASecondSignalWaitsForTheFirstToBeServed) {
    struct Case {
        int first;
        int second;
        const char* said;
    };
    const Case cases[] = {
        {SIGTERM, SIGINT, "Asked again to end: the program first keeps its unsaved notebooks"},
        {SIGINT, SIGINT, "Asked again to end"},
        {SIGHUP, SIGQUIT, "Asked again to end"},
        {SIGTERM, SIGHUP, "^$"},
        {SIGHUP, SIGHUP, "^$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        EXPECT_EXIT(
            {
                xInstallStopSignals();
                ExitingStop stop(c.second);
                const ScopedSeam<StopSignalService> installed(stop);
                raise(c.first);
                xServeStopSignal();
                _exit(3);
            },
            ::testing::ExitedWithCode(100 + c.first), c.said);
    }
}

// A first signal that is never served (the program stuck where it does not look) does not
// hold a second one for ever: after the bound the program ends with the second's number, and
// says why.
TEST(StopSignalsDeath, ASecondSignalEndsTheProgramAfterItsBound) {
    constexpr int SHORT_BOUND_MS = 200;
    EXPECT_EXIT(
        {
            xInstallStopSignals(SHORT_BOUND_MS);
            ExitingStop stop;
            const ScopedSeam<StopSignalService> installed(stop);
            raise(SIGTERM);
            raise(SIGINT);
            // Stuck: never served. The bound ends the process long before this does.
            for (int i = 0; i < 600; ++i) {
                usleep(100000);
            }
            _exit(3);
        },
        ::testing::ExitedWithCode(SIGINT),
        "Asked again to end.*without waiting longer for its unsaved notebooks");
}

// Makes standard error a pipe whose reading end is closed: every write to it fails, raising
// SIGPIPE.
void StandardErrorToAClosedPipe() {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0 || dup2(ends[1], STDERR_FILENO) < 0) {
        _exit(1);
    }
    close(ends[0]);
    close(ends[1]);
}

// Standard error a pipe nobody reads (a pager quit, a session's log gone): saying that the
// program was asked again, or that its bound has passed, fails, and the program still ends as
// it would have, with the first signal's number once served, or the second's at the bound;
// never by the failed write's own signal.
TEST(StopSignalsDeath, ANoticeToAClosedPipeNeverEndsTheProgram) {
    constexpr int SHORT_BOUND_MS = 200;
    struct Case {
        const char* name;
        bool served;
        int status;
    };
    const Case cases[] = {
        {"served", true, 100 + SIGTERM},
        {"never served", false, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                StandardErrorToAClosedPipe();
                xInstallStopSignals(c.served ? STOP_SECOND_SIGNAL_WAIT_MS : SHORT_BOUND_MS);
                ExitingStop stop(SIGINT);
                const ScopedSeam<StopSignalService> installed(stop);
                raise(SIGTERM);
                if (c.served) {
                    xServeStopSignal();
                }
                raise(SIGINT);
                for (int i = 0; i < 600; ++i) {
                    usleep(100000);
                }
                _exit(3);
            },
            ::testing::ExitedWithCode(c.status), "");
    }
}

// Standard error takes nothing (a pipe whose reader stalled, a terminal stopped with Ctrl+S):
// the stop's notices, and the second signal's inside its handler, are dropped at once, and the
// process ends as it would have, with the first signal's number once served, or the second's
// at the bound; a notice that waited for standard error would hold it until the alarm.
TEST(StopSignalsDeath, ANoticeToAStalledStandardErrorNeverWaits) {
    constexpr int SHORT_BOUND_MS = 200;
    // Far beyond the bound: a failure limit, not a measure.
    constexpr unsigned HANG_SECONDS = 30;
    using Kind = test::StalledOutput::Kind;
    struct Case {
        const char* name;
        Kind kind;
        bool served;
        int status;
    };
    const Case cases[] = {
        {"pipe, served", Kind::PIPE, true, 100 + SIGTERM},
        {"pipe, never served", Kind::PIPE, false, SIGINT},
        {"terminal, served", Kind::TERMINAL, true, 100 + SIGTERM},
        {"terminal, never served", Kind::TERMINAL, false, SIGINT},
    };
    // Longer than any piece a ready descriptor takes at once.
    const std::string notice(10000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::StalledOutput errors(c.kind);
        ASSERT_TRUE(errors.stall());
        EXPECT_EXIT(
            {
                alarm(HANG_SECONDS);
                if (dup2(errors.programEnd(), STDERR_FILENO) < 0) {
                    _exit(1);
                }
                xInstallStopSignals(c.served ? STOP_SECOND_SIGNAL_WAIT_MS : SHORT_BOUND_MS);
                ExitingStop stop(SIGINT, notice);
                const ScopedSeam<StopSignalService> installed(stop);
                raise(SIGTERM);
                if (c.served) {
                    xServeStopSignal();
                }
                raise(SIGINT);
                for (int i = 0; i < 600; ++i) {
                    usleep(100000);
                }
                _exit(3);
            },
            ::testing::ExitedWithCode(c.status), "");
    }
}

// A signal the process was started with ignored (nohup, a script's background job) stays
// ignored: it is neither noted nor served; the others are handled as ever.
TEST(StopSignalsDeath, ASignalIgnoredAtStartStaysIgnored) {
    EXPECT_EXIT(
        {
            (void)signal(SIGHUP, SIG_IGN);
            xInstallStopSignals();
            ExitingStop stop;
            const ScopedSeam<StopSignalService> installed(stop);
            raise(SIGHUP);
            if (xPendingStopSignal() != 0 || pipeReadable()) {
                _exit(1);
            }
            raise(SIGTERM);
            xServeStopSignal();
            _exit(3);
        },
        ::testing::ExitedWithCode(100 + SIGTERM), "");
}

} // namespace
} // namespace qv
