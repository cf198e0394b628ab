#include "app/browser_launcher.h"

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/descendants.h"
#include "support/stub_browser.h"

namespace qv {
namespace {

TEST(BrowserLauncher, StartsTheFirstBrowserThatRuns) {
    struct Case {
        const char* name;
        std::vector<std::string> installed;
        std::vector<std::string> broken;
        const char* expected; // null: none starts
    };
    // The launcher's own order decides, not the order of installation: with konqueror listed
    // before mozilla, mozilla is still expected.
    const Case cases[] = {
        {"first of the list", {"x-www-browser", "firefox"}, {}, "x-www-browser"},
        {"later one when earlier are missing", {"konqueror", "mozilla"}, {}, "mozilla"},
        {"past one that cannot be executed", {"htmlview"}, {"x-www-browser"}, "htmlview"},
        {"last of the list", {"konqueror"}, {}, "konqueror"},
        {"none at all", {}, {"firefox"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the statuses and starts counted belong to that case alone.
        test::DescendantReaper reaper;
        test::StubBrowsers browsers(c.installed);
        for (const std::string& name : c.broken) {
            browsers.addBroken(name);
        }
        // The result is 0 even in the case where no browser starts; that failure shows only in the
        // exit status checked below.
        EXPECT_EQ(xLaunchBrowser("http://example.org/a b?c=1&d=2"), 0);
        const test::DescendantReaper::Result ended = reaper.waitForAll();
        ASSERT_TRUE(ended.allEnded);
        // The browser's process: exec'd stand-in ends with 0, a failed search with 1.
        ASSERT_EQ(ended.statuses.size(), 1U);
        ASSERT_TRUE(WIFEXITED(ended.statuses[0]));
        EXPECT_EQ(WEXITSTATUS(ended.statuses[0]), c.expected != nullptr ? 0 : 1);
        const std::vector<std::string> ran = browsers.started();
        if (c.expected == nullptr) {
            EXPECT_TRUE(ran.empty());
            continue;
        }
        EXPECT_EQ(ran, std::vector<std::string>{c.expected});
        const auto start = browsers.startOf(c.expected);
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(start->argumentCount, 1);
        // The space, "?" and "&" must arrive untouched in a single argument; splitting at the
        // space or reading "&" as a shell would break this.
        EXPECT_EQ(start->firstArgument, "http://example.org/a b?c=1&d=2");
    }
}

TEST(BrowserLauncher, LeavesNoChildToReap) {
    test::StubBrowsers browsers({});
    EXPECT_EQ(xLaunchBrowser("http://example.org/"), 0);
    // The intermediate process was reaped and the browser's belongs to init: no zombie can
    // pile up, and nothing relies on ignoring SIGCHLD.
    errno = 0;
    // With no child at all waitpid gives -1 and ECHILD; a child still running would give 0 and a
    // zombie its process id.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(BrowserLauncher, OpenFileURLAddsTheSchemeAndBoundsTheLength) {
    struct Case {
        const char* name;
        std::string path;
        std::string expected;
    };
    // The path has 601 characters. "file:" takes 5 of the 511 allowed, which leaves the first 506
    // of the path.
    const std::string longPath = "/" + std::string(600, 'p');
    const Case cases[] = {
        {"plain path", "/tmp/page one.html", "file:/tmp/page one.html"},
        {"cut to 511 characters", longPath, "file:" + longPath.substr(0, 506)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DescendantReaper reaper;
        test::StubBrowsers browsers({"x-www-browser"});
        xOpenFileURL(c.path.c_str());
        ASSERT_TRUE(reaper.waitForAll().allEnded);
        const auto start = browsers.startOf("x-www-browser");
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(start->firstArgument, c.expected);
    }
}

} // namespace
} // namespace qv
