// Start-up waits for the server as little as it can: the requests that wait for a reply, from
// the program's start to its first timer turn with a one-row notebook open, are counted by a
// library preloaded into it.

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

const std::string PROGRAM = qv::test::ProgramFolder() + "/quorvane";
const std::string COUNTER = qv::test::ProgramFolder() + "/tests/libqv_reply_counter.so";
// Most of the count is the toolkit's own: a bare Motif main window with a menu bar makes 74
// (opening the display and its 34 virtual key bindings). The pulldowns, whose cascade buttons
// each ask the server for their arrow picture's size, are made after the first timer turn;
// the scroll bars register no drop site (some twenty waits for the display's drag tables);
// atoms are interned in one batch; pixmaps are made without waiting; making room for the
// palette asks the server once (the move itself).
constexpr long REPLY_LIMIT = 100;

TEST(StartupReplies, AOneRowNotebookOpensWithFewRoundTrips) {
    const test::TempFolder folder("qv-replies");
    folder.writeFile("one.pld", "~v356 200\n~w40 40 600 700 0 0 0 0 ~A(x+1=1*y)~p0\n0 ~e\n");
    const test::TempFolder home("qv-replies-home");
    const std::string path = folder.path() + "/one.pld";
    int out[2] = {-1, -1};
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDERR_FILENO);
        setenv("HOME", home.path().c_str(), 1);
        // The counter is no sanitized library: it may come before the sanitizer's runtime.
        setenv("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0", 1);
        setenv("LD_PRELOAD", COUNTER.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(PROGRAM.c_str()), const_cast<char*>("-nosplash"),
                                const_cast<char*>(path.c_str()), nullptr};
        execv(PROGRAM.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* errors = fdopen(out[0], "r");
    ASSERT_NE(errors, nullptr);
    long replies = -1;
    char line[512] = {};
    // The line comes at the first timer turn; the program then runs on until killed.
    while (replies < 0 && std::fgets(line, sizeof line, errors) != nullptr) {
        std::sscanf(line, "replies before the first timer turn: %ld", &replies);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::fclose(errors);
    ASSERT_GE(replies, 0) << "the program reached no timer turn";
    EXPECT_GT(replies, 10);
    EXPECT_LE(replies, REPLY_LIMIT);
}

} // namespace
} // namespace qv
