// The program's windows once it has ended: the server drops them only when it has seen the
// program's connection close, which on a loaded machine can come well after the process was
// reaped, and which a child still holding the connection puts off until it too has ended.
// A test that then looks for a window by its name would find the ended program's and type
// into a window that is about to go.

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "support/child_processes.h"
#include "support/running_program.h"
#include "support/temp_folder.h"

namespace qv {
// Named, so that the unity build keeps these helpers apart from other files' own.
namespace program_end {
namespace {

// Whether the window still stands on the server.
bool windowStands(const std::string& window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    const auto id = static_cast<xcb_window_t>(std::stoul(window));
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(connection.get(),
                                        xcb_get_window_attributes(connection.get(), id), nullptr),
        &std::free);
    return reply != nullptr;
}

// A request to end has the program write a recovery copy in a child, which holds the
// program's connection to the server while it waits; the program is killed meanwhile. Its
// window stands until the child has ended too: the program counts as ended only once the
// window is gone.
TEST(ProgramEnd, TheWindowsOfAnEndedProgramAreGoneOnceItIsSeenToEnd) {
    const test::TempFolder folder("qv-program-end");
    folder.writeFile("ended.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    test::ProgramStart start;
    start.environment = {{"QV_RECOVERY_WRITER_DELAY_MS", "3000"}};
    test::RunningProgram program({"-nosplash", folder.path() + "/ended.pld"}, start);
    const std::string window = test::WaitForWindow("--name", "^ended.pld$");
    ASSERT_FALSE(window.empty()) << "the program did not start";
    ASSERT_TRUE(test::TypeHandled(window, "y plus 1 Return")) << "the row was not typed";
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    ASSERT_NE(test::WaitForChildOf(program.pid), 0) << "no copy was begun";
    ASSERT_EQ(kill(program.pid, SIGKILL), 0);
    const int status = program.waitExit(60);
    ASSERT_NE(status, -1) << "the program was not reaped";
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_FALSE(windowStands(window)) << "the ended program's window " << window << " stood";
}

} // namespace
} // namespace program_end
} // namespace qv
