#include "base/assert_log.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"

namespace qv {
namespace {

TEST(AssertLog, AppendsOneFormattedLine) {
    test::expectAssertion("x");
    const size_t before = xLoggedInfo().size();
    xAssertFailed("f", 12, "x");
    EXPECT_EQ(xLoggedInfo().substr(before), "Assertion failure (x) on (f:12)\n");
}

TEST(AssertLog, CheckLogsOnlyWhenFalse) {
    test::expectAssertion("fires");
    const size_t before = xLoggedInfo().size();
    QV_CHECK(1 + 1 == 2, "quiet");
    EXPECT_EQ(xLoggedInfo().size(), before);
    QV_CHECK(1 + 1 == 3, "fires");
    EXPECT_NE(xLoggedInfo().find("(fires)", before), std::string::npos);
}

// In a child process, as the log never shrinks: lines from several threads all arrive
// whole, and past 1 MiB the log stops growing with a last line that says so.
TEST(AssertLogDeath, TakesLinesFromThreadsAndStopsAtItsLimit) {
    EXPECT_EXIT(
        {
            const size_t before = xLoggedInfo().size();
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([] {
                    for (int i = 0; i < 1000; ++i) {
                        xAssertFailed("f", 1, "threaded");
                    }
                });
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            const std::string log = xLoggedInfo().substr(before);
            const std::string line = "Assertion failure (threaded) on (f:1)\n";
            bool whole = log.size() == 4000 * line.size();
            for (size_t at = 0; whole && at < log.size(); at += line.size()) {
                whole = log.compare(at, line.size(), line) == 0;
            }
            for (int i = 0; i < 40000; ++i) {
                xAssertFailed("f", 1, "flood");
            }
            const std::string full = xLoggedInfo();
            const std::string last = "Assertion log full: later lines dropped\n";
            const bool capped = full.size() < (size_t{1} << 20U) + 200 && full.ends_with(last);
            std::exit(whole && capped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Run only by the test below, in a child process: it must fail.
TEST(AssertLogSelfCheck, DISABLED_LeavesAnUndeclaredLine) {
    xAssertFailed("f", 1, "undeclared");
}

TEST(AssertLog, UndeclaredLineFailsTheTest) {
    const std::string command = "/proc/self/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=AssertLogSelfCheck.* > /dev/null 2>&1";
    // /proc/self/exe inside the shell is the shell; name the test executable explicitly.
    std::string exe(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    ASSERT_GT(length, 0);
    exe.resize(static_cast<size_t>(length));
    const std::string run = exe + command.substr(std::string("/proc/self/exe").size());
    const int status = std::system(run.c_str());
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace qv
