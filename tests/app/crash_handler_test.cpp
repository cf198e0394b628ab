#include "app/crash_handler.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/assert_log.h"
#include "support/descendants.h"
#include "support/stub_browser.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

// Full paths of the crash logs present now. Report pages are not picked up, since "QVCrashReport-"
// does not begin with "QVCrash-".
std::set<std::string> crashLogsInTmp() {
    std::set<std::string> logs;
    for (const auto& entry : std::filesystem::directory_iterator(CRASH_FOLDER)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("QVCrash-") && name.ends_with(".cr")) {
            logs.insert(entry.path().string());
        }
    }
    return logs;
}

// Whether a backtrace line "file(+0xOFFSET)[0xADDRESS]" of `log` places this executable
// where this process has it: crash logs of other test runs, which may crash at the same
// time, place it elsewhere.
bool writtenByThisImage(const std::string& log) {
    // Any function of this executable serves to find its load address. A forked child keeps the
    // parent's memory layout, so the base found here also holds for the crashed child.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&crashLogsInTmp), &info) == 0) {
        return false;
    }
    const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    size_t at = 0;
    while ((at = log.find("(+0x", at)) != std::string::npos) {
        const size_t close = log.find(")[0x", at);
        if (close == std::string::npos) {
            return false;
        }
        // Both substrings begin at their "0x", and stoull stops at the closing bracket. For
        // "(+0x1234)[0x555555555234]" the difference is 0x555555554000, the base of the image that
        // wrote the line.
        const uintptr_t offset = std::stoull(log.substr(at + 2, close - at - 2), nullptr, 16);
        const uintptr_t address = std::stoull(log.substr(close + 2), nullptr, 16);
        if (address - offset == base) {
            return true;
        }
        // Moving on to the end of this match makes the next search find a later line, so the loop
        // ends.
        at = close;
    }
    return false;
}

// What a crashing program left behind.
struct Crash {
    // The raw value from waitpid, to be read with WIFEXITED and WEXITSTATUS.
    int status = 0;
    // Crash logs that appeared in /tmp and were written from this process image.
    std::vector<std::string> newLogs;
    std::optional<test::StubBrowsers::Start> browserStart;
};

// Removes the crash files a test found.
class CrashFiles {
public:
    CrashFiles() = default;
    // Deleting in the destructor also covers a test that a failed ASSERT leaves early.
    ~CrashFiles() {
        for (const std::string& path : paths) {
            std::remove(path.c_str());
        }
    }
    CrashFiles(const CrashFiles&) = delete;
    CrashFiles& operator=(const CrashFiles&) = delete;
    CrashFiles(CrashFiles&&) = delete;
    CrashFiles& operator=(CrashFiles&&) = delete;

    void add(const std::string& path) { paths.push_back(path); }

private:
    std::vector<std::string> paths;
};

// Runs a program in a child process that sets up crash reporting with `programFolder`,
// logs an assertion with `logged` and raises `sig`; waits for it and everything it started.
Crash crashChild(int sig, const std::string& programFolder, const std::string& logged,
                 CrashFiles& files) {
    test::DescendantReaper reaper;
    // The first browser of the list is a stand-in; the platform commands still run.
    test::StubBrowsers browsers({"x-www-browser"}, test::StubBrowsers::SearchPath::STAND_INS_FIRST);
    // Taken before the fork, so that a log the child writes cannot be mistaken for an old one.
    const std::set<std::string> before = crashLogsInTmp();
    Crash crash;
    const pid_t child = fork();
    if (child == 0) {
        // productVersion is set only after the context was handed over, yet the page is expected
        // to show it, so the context must stay alive until the crash.
        static CrashReportContext context;
        xInitCrashReporter(context, programFolder);
        context.productVersion = "Quorvane under test";
        xAssertFailed("crash_handler_test", 1, logged.c_str());
        raise(sig);
        // An exit status of 99 would show that raise came back.
        _exit(99); // the handler never returns
    }
    EXPECT_GT(child, 0);
    EXPECT_EQ(waitpid(child, &crash.status, 0), child);
    // The child may have started further processes; the log, the page and the browser's record are
    // read only after these have ended too.
    EXPECT_TRUE(reaper.waitForAll().allEnded);
    for (const std::string& log : crashLogsInTmp()) {
        // Being new is not enough, because another test run may crash between the two listings.
        if (!before.contains(log) && writtenByThisImage(test::readWholeFile(log).text)) {
            crash.newLogs.push_back(log);
            files.add(log);
        }
    }
    crash.browserStart = browsers.startOf("x-www-browser");
    // The page is listed for removal by its path, which is the address without the 5 characters of
    // "file:".
    if (crash.browserStart && crash.browserStart->firstArgument.starts_with("file:")) {
        files.add(crash.browserStart->firstArgument.substr(5));
    }
    return crash;
}

TEST(CrashHandler, WritesLogAndPageAndExitsWithTheSignal) {
    struct Case {
        const char* name;
        int sig;
        const char* firstLine;
    };
    // The numbers in the first lines are Linux's signal numbers; SIGBUS, for one, is not 7 on
    // every system.
    const Case cases[] = {
        {"floating-point exception", SIGFPE, "Signal Intercepted: 8\n"},
        {"segment violation", SIGSEGV, "Fatal Error: Segment Violation:\n"},
        {"abort", SIGABRT, "Program Terminating.\n"},
        {"bus error", SIGBUS, "Signal Intercepted: 7\n"},
        {"illegal instruction", SIGILL, "Signal Intercepted: 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashFiles files;
        // The process id and case name tie the text to this crash, and the "<b>" shows whether the
        // page escapes markup.
        const std::string marker = "<b>crash-" + std::to_string(getpid()) + "-" + c.name;
        const Crash crash = crashChild(c.sig, qv::test::ProgramFolder() + "/", marker, files);
        // The handler has to end the child by a normal exit whose code is the signal number; a
        // child killed by the signal itself fails here.
        ASSERT_TRUE(WIFEXITED(crash.status)) << "wait status " << crash.status;
        EXPECT_EQ(WEXITSTATUS(crash.status), c.sig);

        ASSERT_TRUE(crash.browserStart.has_value()) << "no browser was started";
        EXPECT_EQ(crash.browserStart->argumentCount, 1);
        const std::string address = crash.browserStart->firstArgument;
        ASSERT_TRUE(address.starts_with("file:/tmp/QVCrashReport-")) << address;
        const test::FileText page = test::readWholeFile(address.substr(5));
        ASSERT_TRUE(page.ok) << address;

        const std::string escaped = "&lt;b&gt;crash-" + std::to_string(getpid()) + "-" + c.name;
        EXPECT_NE(page.text.find(escaped), std::string::npos) << page.text;
        // The raw marker must be absent, as finding the escaped form alone would not rule out a
        // second, unescaped copy.
        EXPECT_EQ(page.text.find(marker), std::string::npos);
        EXPECT_NE(page.text.find("Quorvane under test"), std::string::npos);
        EXPECT_NE(page.text.find("{uname:Linux "), std::string::npos);

        // Must be an ASSERT, since the next line reads element 0.
        ASSERT_EQ(crash.newLogs.size(), 1U);
        const std::string log = test::readWholeFile(crash.newLogs[0]).text;
        EXPECT_TRUE(log.starts_with(c.firstLine)) << log;
        // The backtrace follows, one symbolised return address a line.
        EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 3) << log;
        EXPECT_NE(page.text.find(log), std::string::npos) << "the page does not show the log";
    }
}

// The log does not depend on the page: with no template in the folder the child still exits with
// the signal's number and leaves one log, but no browser is started.
TEST(CrashHandler, MissingTemplateKeepsTheLogAndOpensNothing) {
    test::TempFolder emptyFolder;
    CrashFiles files;
    const Crash crash = crashChild(SIGFPE, emptyFolder.path() + "/", "no page", files);
    ASSERT_TRUE(WIFEXITED(crash.status)) << "wait status " << crash.status;
    EXPECT_EQ(WEXITSTATUS(crash.status), SIGFPE);
    EXPECT_FALSE(crash.browserStart.has_value());
    ASSERT_EQ(crash.newLogs.size(), 1U) << "the crash log was not kept";
    EXPECT_TRUE(test::readWholeFile(crash.newLogs[0]).text.starts_with("Signal Intercepted: 8\n"));
}

} // namespace
} // namespace qv
