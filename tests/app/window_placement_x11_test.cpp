// A notebook opened from the command line is placed, with the palette beside it, before either
// window is shown: each top-level window is mapped once and never moved after its map. Watched
// from a connection of the test's own, through the root window's structure events.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// clang-format off
// Xlib comes after the test framework, whose own type None its macro None would replace.
#include <X11/Xlib.h>
// clang-format on

#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

const std::string PLACED_PROGRAM = qv::test::ProgramFolder() + "/quorvane";
constexpr auto WATCH_LIMIT = std::chrono::seconds(60);
// Once both windows are up, this long without a structure event ends the watch.
constexpr auto WATCH_QUIET = std::chrono::milliseconds(1500);
constexpr int WATCH_POLL_MS = 50;

struct TopLevelSeen {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool overrideRedirect = false;
    int maps = 0;
    int movesAfterMap = 0;
};

class StructureWatch {
public:
    explicit StructureWatch(Display* display)
        : display(display) {}

    // Takes the structure events queued; true when there were any.
    bool take() {
        bool any = false;
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            any = true;
            note(event);
        }
        return any;
    }

    // The mapped windows of the program (no override-redirect menus or drag windows).
    [[nodiscard]] std::vector<TopLevelSeen> shown() const {
        std::vector<TopLevelSeen> windows;
        for (const auto& [id, w] : all) {
            if (w.maps > 0 && !w.overrideRedirect) {
                windows.push_back(w);
            }
        }
        return windows;
    }

private:
    void note(const XEvent& event) {
        switch (event.type) {
        case CreateNotify: {
            const XCreateWindowEvent& e = event.xcreatewindow;
            all[e.window] = {e.x, e.y, e.width, e.height, e.override_redirect != 0, 0, 0};
            break;
        }
        case MapNotify:
            ++all[event.xmap.window].maps;
            break;
        case ConfigureNotify: {
            const XConfigureEvent& e = event.xconfigure;
            TopLevelSeen& w = all[e.window];
            if (w.maps > 0 && (e.x != w.x || e.y != w.y)) {
                ++w.movesAfterMap;
            }
            w.x = e.x;
            w.y = e.y;
            w.width = e.width;
            w.height = e.height;
            break;
        }
        default:
            break;
        }
    }

    Display* display;
    std::map<Window, TopLevelSeen> all;
};

TEST(WindowPlacement, TheNotebookAndThePaletteAreMappedOnceAndNeverMoved) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const test::TempFolder folder("qv-placement");
    // The window's place in the file is where the palette opens (the top left corner).
    folder.writeFile("one.pld", "~v356 200\n~w40 40 600 700 0 0 0 0 ~A(x+1=1*y)~p0\n0 ~e\n");
    const test::TempFolder home("qv-placement-home");
    const std::string path = folder.path() + "/one.pld";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", home.path().c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(PLACED_PROGRAM.c_str()),
                                const_cast<char*>("-nosplash"), const_cast<char*>(path.c_str()),
                                nullptr};
        execv(PLACED_PROGRAM.c_str(), argv.data());
        _exit(127);
    }

    StructureWatch watch(display);
    const auto start = std::chrono::steady_clock::now();
    auto lastEvent = start;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (watch.take()) {
            lastEvent = now;
        } else if ((watch.shown().size() >= 2 && now - lastEvent > WATCH_QUIET) ||
                   now - start > WATCH_LIMIT) {
            break;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        (void)poll(&fd, 1, WATCH_POLL_MS);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);

    const std::vector<TopLevelSeen> windows = watch.shown();
    ASSERT_EQ(windows.size(), 2u) << "the notebook and the palette";
    for (const TopLevelSeen& w : windows) {
        EXPECT_EQ(w.maps, 1);
        EXPECT_EQ(w.movesAfterMap, 0);
    }
    // The notebook made room for the palette above it before it was shown.
    const TopLevelSeen& palette = windows[0].height < windows[1].height ? windows[0] : windows[1];
    const TopLevelSeen& notebook = windows[0].height < windows[1].height ? windows[1] : windows[0];
    EXPECT_GE(notebook.y, palette.y + palette.height);
}

} // namespace
} // namespace qv
