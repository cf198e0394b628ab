#include "support/app_display.h"

#include <array>
#include <chrono>
#include <unistd.h>

#include <gtest/gtest.h>

// X comes after the test framework: its None macro would rename one of the framework's types
// in the files compiled after this one in a unity build.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "app/start_up.h"
#include "support/x_display.h"
#include "x11/app_context.h"
#include "x11/colour_manager.h"
#include "x11/cursor.h"
#include "x11/graphics.h"
#include "x11/key_table.h"
#include "x11/pane.h"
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

void pumpEvents(int milliseconds) {
    XSync(xgGraph.xoDisplay, False);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        if (XtAppPending(xAppContext()) != 0) {
            XtAppProcessEvent(xAppContext(), XtIMAll);
        } else {
            XSync(xgGraph.xoDisplay, False);
            if (XtAppPending(xAppContext()) == 0) {
                constexpr int NAP_US = 2000;
                usleep(NAP_US);
            }
        }
    }
}

} // namespace qv::test
