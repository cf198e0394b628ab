// A notebook window opened from the command line carries the program's icon, as one opened
// from File > Open does.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

const std::string ICON_PROGRAM = qv::test::ProgramFolder() + "/quorvane";

// The whole output of a command.
std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[256] = {};
    // fgets takes at most 255 characters at a time, so a longer line arrives in pieces that the
    // loop joins.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    pclose(pipe);
    return text;
}

TEST(WindowIcon, ACommandLineNotebookWindowHasTheIcon) {
    const test::TempFolder folder("qv-icon");
    folder.writeFile("iconic.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    const test::TempFolder home("qv-icon-home");
    const std::string path = folder.path() + "/iconic.pld";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", home.path().c_str(), 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // execv wants an array of non-const pointers ended by a null one, hence the casts.
        std::vector<char*> argv{const_cast<char*>(ICON_PROGRAM.c_str()),
                                const_cast<char*>("-nosplash"), const_cast<char*>(path.c_str()),
                                nullptr};
        execv(ICON_PROGRAM.c_str(), argv.data());
        // Reached only when execv fails: the forked copy must end here, or it would run the rest
        // of the test a second time.
        _exit(127);
    }
    // With --sync the search waits for a visible window of that title, and timeout bounds the wait
    // to 20 seconds; if none comes, the output is empty.
    std::string window = Output("timeout 20 xdotool search --sync --onlyvisible --name "
                                "'^iconic.pld$' 2>/dev/null | head -1");
    // The id goes into the middle of the next shell command, where its newline would cut off
    // WM_HINTS.
    while (!window.empty() && window.back() == '\n') {
        window.pop_back();
    }
    const std::string hints = window.empty() ? "" : Output("xprop -id " + window + " WM_HINTS");
    // Killed and reaped before the assertions, because a failing ASSERT_FALSE returns at once and
    // would leave the program running.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_FALSE(window.empty()) << "no notebook window";
    EXPECT_NE(hints.find("bitmap id # to use for icon"), std::string::npos) << hints;
}

} // namespace
} // namespace qv
