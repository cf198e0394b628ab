// The platform information of the crash page, left for after start-up, is gathered on a thread
// of its own and reaches the context on a later timer turn with the same text as gathered at
// once.

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/crash_handler.h"
#include "app/crash_report.h"
#include "support/test_paths.h"

namespace qv {
namespace {

// In a child process: the crash reporter installs signal handlers for the whole process.
int GatherAfterStartInChild() {
    CrashReportContext context;
    xInitCrashReporter(context, qv::test::ProgramFolder() + "/", PlatformInfoTime::AFTER_START);
    if (!context.platformInfo.empty() || !xPlatformInfoGathering()) {
        return 2;
    }
    // Timer turns until it arrives; the commands take milliseconds, the guard 20 seconds.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (xPlatformInfoGathering() && std::chrono::steady_clock::now() < limit) {
        xGatherPendingPlatformInfo();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string direct;
    xGatherPlatformInfo(direct);
    if (xPlatformInfoGathering()) {
        return 3;
    }
    return context.platformInfo == direct && direct.starts_with("{uname:") ? 0 : 1;
}

TEST(PlatformInfo, GatheredOffTheTimerTurnWithTheSameText) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(GatherAfterStartInChild());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace qv
