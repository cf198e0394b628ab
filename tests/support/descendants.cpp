/*
 * Makes this process a subreaper, so orphaned descendants become its children, then polls waitpid
 * without blocking until none is left or the deadline passes. The destructor reaps before it gives
 * up the role, and so can take up to the default 60 seconds.
 */
#include "support/descendants.h"

#include <cerrno>
#include <chrono>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace qv::test {

DescendantReaper::DescendantReaper() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

DescendantReaper::~DescendantReaper() {
    (void)waitForAll();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

DescendantReaper::Result DescendantReaper::waitForAll(int seconds) {
    Result result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            result.statuses.push_back(status);
            continue;
        }
        if (pid < 0 && errno != EINTR) {
            // ECHILD means no child is left; another error ends the wait with allEnded false.
            result.allEnded = errno == ECHILD;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return result;
}

} // namespace qv::test
