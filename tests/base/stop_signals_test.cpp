#include "base/stop_signals.h"

#include <csignal>
#include <poll.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/abort_poll.h"

namespace qv {
namespace {

// Ends the process with 100 plus the signal it was asked to stop for, after `during` ran (a
// second signal sent while the first is served). The death tests read the exit status.
class ExitingStop final : public StopSignalService {
public:
    explicit ExitingStop(int during = 0)
        : during(during) {}
    void stop(int sig) override {
        if (during != 0) {
            raise(during);
        }
        _exit(100 + sig);
    }

private:
    int during = 0;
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

// A second stop signal while the first is served ends the program at once with its own
// number; a hangup, which a session manager sends right behind its request to end, does not.
TEST(StopSignalsDeath, ASecondSignalEndsAtOnceButAHangupDoesNot) {
    struct Case {
        int first;
        int second;
        int status;
    };
    const Case cases[] = {
        {SIGTERM, SIGINT, SIGINT},      {SIGINT, SIGINT, SIGINT},
        {SIGHUP, SIGQUIT, SIGQUIT},     {SIGTERM, SIGHUP, 100 + SIGTERM},
        {SIGHUP, SIGHUP, 100 + SIGHUP},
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
            ::testing::ExitedWithCode(c.status), "");
    }
}

} // namespace
} // namespace qv
