/*
 * Starts browsers for real, with stub programs in their place, and checks which one ran, with what
 * argument, what the user was told and which processes were left. The stubs, and where a failure
 * is expected the alert log and the scripted dialog answer, are in place before the launch that
 * meets them. A started program runs in a process of its own, so a test that reads what a stub
 * recorded first waits for the descendants to end. The last test starts nothing and checks the
 * notice's box by its numbers.
 */
#include "x11/browser_launcher.h"

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/alert_log.h"
#include "support/descendants.h"
#include "support/scripted_answers.h"
#include "support/stub_browser.h"
#include "x11/app_dialogs.h"

namespace qv {
namespace {

TEST(BrowserLauncher, StartsTheFirstBrowserThatRuns) {
    struct Case {
        const char* name;
        std::vector<std::string> installed;
        std::vector<std::string> broken;
        const char* expected; // null: none starts
    };
    const Case cases[] = {
        {"first of the list", {"x-www-browser", "firefox"}, {}, "x-www-browser"},
        {"later one when earlier are missing", {"konqueror", "mozilla"}, {}, "mozilla"},
        {"past one that cannot be executed", {"htmlview"}, {"x-www-browser"}, "htmlview"},
        {"last of the list", {"konqueror"}, {}, "konqueror"},
        {"none at all", {}, {"firefox"}, nullptr},
    };
    // The stubs, logs and reaper are made anew for each case, so that nothing from one case is
    // counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DescendantReaper reaper;
        test::StubBrowsers browsers(c.installed);
        for (const std::string& name : c.broken) {
            browsers.addBroken(name);
        }
        test::AlertLog alerts;
        test::ScriptedAnswers answers;
        std::string shownAddress;
        if (c.expected == nullptr) {
            // The address is copied while the dialog is answered, so the check after the launch
            // does not depend on how long the record lives.
            answers.expect("RunWebSurfErrorDialog", 1, [&](void* record) {
                shownAddress = static_cast<WebSurfErrorRecord*>(record)->url;
            });
        }
        // The result is 0 even when no browser starts: the failure shows in the alert and the
        // dialog, not in the return value.
        EXPECT_EQ(xLaunchBrowser("http://example.org/a b?c=1&d=2"), 0);
        // The program itself, never the browser's process, tells the user.
        EXPECT_EQ(alerts.entries().size(), c.expected == nullptr ? 1U : 0U);
        EXPECT_EQ(answers.calls().size(), c.expected == nullptr ? 1U : 0U);
        if (c.expected == nullptr) {
            EXPECT_EQ(alerts.entries()[0].text, "Internal Error.");
            EXPECT_EQ(shownAddress, "http://example.org/a b?c=1&d=2");
        }
        // The wait comes before started() and startOf(): until the browser's process has ended,
        // its record may still be missing.
        const test::DescendantReaper::Result ended = reaper.waitForAll();
        ASSERT_TRUE(ended.allEnded);
        // The browser's process: exec'd stand-in ends with 0, a failed search with 1.
        ASSERT_EQ(ended.statuses.size(), 1U);
        // WEXITSTATUS has a meaning only for a process that exited, not for one ended by a signal.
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
        // The address holds a space, ? and &, yet arrives as one argument, neither split nor
        // changed by a shell.
        EXPECT_EQ(start->argumentCount, 1);
        EXPECT_EQ(start->firstArgument, "http://example.org/a b?c=1&d=2");
    }
}

TEST(BrowserLauncher, LeavesNoChildToReap) {
    test::StubBrowsers browsers({});
    test::AlertLog alerts;
    test::ScriptedAnswers answers;
    answers.expect("RunWebSurfErrorDialog", 1);
    EXPECT_EQ(xLaunchBrowser("http://example.org/"), 0);
    // The intermediate process was reaped and the browser's belongs to init: no zombie can
    // pile up, and nothing relies on ignoring SIGCHLD.
    errno = 0;
    // With WNOHANG, 0 would mean a child still running and a positive number one just reaped; -1
    // with ECHILD means no child at all.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(BrowserLauncher, OpenFileURLAddsTheSchemeAndBoundsTheLength) {
    struct Case {
        const char* name;
        std::string path;
        std::string expected;
    };
    // 601 characters: after the 5 of "file:" only 506 of them fit in 511.
    const std::string longPath = "/" + std::string(600, 'p');
    const Case cases[] = {
        {"plain path", "/tmp/page one.html", "file:/tmp/page one.html"},
        {"cut to 511 characters", longPath, "file:" + longPath.substr(0, 506)},
        // Written as they are they would end the path or start an escape: another file.
        {"characters with a meaning in an address", "/home/u #1/100%?/index.html",
         "file:/home/u %231/100%25%3F/index.html"},
        {"an escape is never cut", "/" + std::string(503, 'p') + "#x",
         "file:/" + std::string(503, 'p')},
    };
    // In the last case "file:" and the first 504 characters make 509; %23 would make 512, so it is
    // left out whole. The x behind it goes too, though it would fit by itself: the address ends at
    // the first character that does not.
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

TEST(BrowserLauncher, LongAddressIsShownCut) {
    test::StubBrowsers browsers({});
    test::AlertLog alerts;
    test::ScriptedAnswers answers;
    size_t shown = 0;
    answers.expect("RunWebSurfErrorDialog", 1, [&](void* record) {
        shown = std::string(static_cast<WebSurfErrorRecord*>(record)->url).size();
    });
    (void)xLaunchBrowser(("http://example.org/" + std::string(400, 'a')).c_str());
    // The address has 19 + 400 = 419 characters, of which the record carries 254 before the
    // terminating null.
    EXPECT_EQ(shown, 254U);
}

TEST(BrowserLauncher, NoticeIsCentredAcrossAndAThirdDown) {
    // Window 400 x 300, lines of 12, text 100 wide: free 280 x 256.
    const oZone box = xBrowserNoticeBox({0, 0, 400, 300, 0, 0}, 12, 100);
    // Half of the free 280 puts the left edge at 140, and a third of 256, cut to a whole number,
    // the top at 85. The box is 120 wide, 20 more than the text.
    EXPECT_EQ(box, (oZone{140, 85, 260, 130, 0, 0}));
}

} // namespace
} // namespace qv
