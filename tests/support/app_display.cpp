#include "support/app_display.h"

#include <array>
#include <chrono>
#include <unistd.h>

#include <gtest/gtest.h>

// X comes after the test framework: its None macro would rename one of the framework's types
// in the files compiled after this one in a unity build.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "app/run_loop.h"
#include "app/start_up.h"
#include "support/x_display.h"
#include "x11/app_context.h"
#include "x11/colour_manager.h"
#include "x11/cursor.h"
#include "x11/graphics.h"
#include "x11/key_table.h"
#include "x11/pane.h"
#include "x11/press_watch.h"
#include "x11/resources.h"
#include "x11/window_port.h"

namespace qv::test {

bool openAppDisplay() {
    static bool opened = false;
    if (opened) {
        return true;
    }
    if (!openTestDisplay()) {
        return false;
    }
    std::array<char*, 2> argv{const_cast<char*>("quorvane-test"), nullptr};
    int argc = 1;
    Widget shell = xInitToolkit(argc, argv.data());
    if (shell == nullptr) {
        return false;
    }
    xTopShell = shell;
    xFetchAppResources(shell);
    (void)xInitKeyTable();
    oInitRootPane();
    xInitCursors();
    xResMgrOpenUID(xgGraph.xoDisplay);
    opened = true;
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int NAP_US = 2000;

// Handles the events that wait until none does or `until` has passed; true when any was
// handled. Timers are left to their own time: one that a turn finds due again (a timer of the
// program's own, re-added while a loaded turn ran) would never let the queue be idle.
bool HandleWaiting(Clock::time_point until) {
    bool handled = false;
    while ((XtAppPending(xAppContext()) & XtIMXEvent) != 0 && Clock::now() < until) {
        XtAppProcessEvent(xAppContext(), XtIMXEvent);
        handled = true;
    }
    return handled;
}

} // namespace

void pumpEvents(int milliseconds) {
    XSync(xgGraph.xoDisplay, False);
    const auto start = Clock::now();
    const auto until = start + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < until) {
        if (XtAppPending(xAppContext()) != 0) {
            XtAppProcessEvent(xAppContext(), XtIMAll);
        } else {
            XSync(xgGraph.xoDisplay, False);
            if (XtAppPending(xAppContext()) == 0) {
                usleep(NAP_US);
            }
        }
    }
    // What came meanwhile is handled too, however long that takes.
    (void)WaitUntilIdle(0, 0, IDLE_BOUND_MS);
}

uint64_t KeysRead() {
    // Counting starts with the first look (the program starts it at its first abort poll).
    WatchPresses(xgGraph.xoDisplay);
    return KeyPressesRead();
}

bool WaitUntilIdle(uint64_t from, uint64_t keys, int boundMs) {
    Display* display = xgGraph.xoDisplay;
    WatchPresses(display);
    const auto until = Clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        // The round trip brings whatever the server had for the program into its queue.
        XSync(display, False);
        const bool handled = HandleWaiting(until);
        if (!handled && KeyPressesRead() >= from + keys) {
            return true;
        }
        if (Clock::now() >= until) {
            return false;
        }
        if (!handled) {
            // The keys are not all here yet: the server still holds some (a grab froze them).
            usleep(NAP_US);
        }
    }
}

bool HandleUntil(const std::function<bool()>& holds) {
    const auto until = Clock::now() + WAIT_BOUND;
    while (!holds()) {
        if (Clock::now() >= until) {
            return false;
        }
        xIdleUpdate(true);
        pumpEvents(20);
    }
    return true;
}

} // namespace qv::test
