/*
 * Plays a user's hand for the X tests, with positions in screen coordinates. Clicks and typing go
 * out through support helpers and xdotool, and the program's events are then pumped so that the
 * next step meets the result. Drags run in a separate shell process, because the program must
 * handle events while the button is still down; a marker file or the shell's exit tells when the
 * script is over.
 */
#include "support/pointer_actions.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/view_points.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/window.h"
#include "x11/window_port.h"

// Last: Xlib defines None and Bool.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

extern char** environ;

namespace qv::test {

std::string At(oPoint p) {
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

void ClickScreen(oPoint p) {
    ClickAt(p);
    Settle();
}

Widget MenuBarOf(FileView* view) {
    auto* menus = static_cast<WindowMenus*>(WindowOf(view)->menuBar);
    return menus != nullptr ? static_cast<Widget>(menus->menuBar) : nullptr;
}

void SetWindowHeight(FileView* view, int height) {
    Widget shell = MenuBarOf(view);
    // The menu bar lies somewhere below the window's shell, and the height has to be set on the
    // shell itself.
    while (shell != nullptr && XtIsShell(shell) == 0) {
        shell = XtParent(shell);
    }
    ASSERT_NE(shell, nullptr);
    XtVaSetValues(shell, XmNheight, static_cast<Dimension>(height), nullptr);
    Settle();
}

void ChooseMenu(FileView* view, std::initializer_list<const char*> path) {
    Widget bar = MenuBarOf(view);
    ASSERT_NE(bar, nullptr);
    for (const char* name : path) {
        // The asterisk is a loose binding: the item is found at any depth below the bar.
        Widget item = XtNameToWidget(bar, (std::string("*") + name).c_str());
        ASSERT_NE(item, nullptr) << name;
        ClickScreen(WidgetCentre(item));
    }
}

int ChooseShownMenu(Widget bar, std::initializer_list<const char*> path) {
    int clicked = 0;
    for (const char* name : path) {
        Widget item =
            bar != nullptr ? XtNameToWidget(bar, (std::string("*") + name).c_str()) : nullptr;
        EXPECT_NE(item, nullptr) << name;
        // A gadget shows in its manager's window. A menu posts a moment after the click on
        // its cascade (the toolkit may wait for the pointer to rest): it is given a second.
        bool shown = false;
        // Ten waits of 100 ms at most; an item that is missing or never viewable ends the walk
        // with the count so far.
        for (int wait = 0; wait < 10 && !shown; ++wait) {
            const ::Window window = item != nullptr ? XtWindowOfObject(item) : 0;
            XWindowAttributes attributes{};
            shown = window != 0 &&
                    XGetWindowAttributes(xgGraph.xoDisplay, window, &attributes) != 0 &&
                    attributes.map_state == IsViewable;
            if (!shown) {
                pumpEvents(100);
            }
        }
        if (!shown) {
            break;
        }
        ClickScreen(WidgetCentre(item));
        ++clicked;
    }
    return clicked;
}

void FocusNotebook(FileView* view) {
    XSetInputFocus(xgGraph.xoDisplay, XtWindow(WindowOf(view)->port()->drawArea()), RevertToParent,
                   CurrentTime);
    pumpEvents(50);
}

void TypeAtOnce(FileView* view, const std::string& keys) {
    XSetInputFocus(xgGraph.xoDisplay, XtWindow(WindowOf(view)->port()->drawArea()), RevertToParent,
                   CurrentTime);
    // Makes sure the server has the focus request before xdotool types, without dispatching any
    // event to the program.
    XSync(xgGraph.xoDisplay, False);
    Shell("xdotool type --delay 30 '" + keys + "'");
}

std::string PressAndMove(oPoint from, oPoint to, int steps) {
    std::string actions = "mousemove " + At(from) + " mousedown 1 sleep 0.3";
    for (int k = 1; k <= steps; ++k) {
        // Multiplied before dividing, so the last step lands on `to` exactly: x from 10 to 20 in 4
        // steps gives 12, 15, 17, 20.
        const oPoint p{from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps};
        actions += " mousemove " + At(p) + " sleep 0.15";
    }
    return actions;
}

void WhileHandling(const std::string& actions) {
    const std::string done = OutputPath("xdotool-done-" + std::to_string(getpid()));
    // A marker left by an earlier call would end the wait at once.
    std::filesystem::remove(done);
    // The shell goes to the background so that this thread can pump events; the semicolon makes
    // the marker even when xdotool fails.
    Shell("sh -c 'xdotool " + actions + "; touch " + done + "' &");
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < until) {
        pumpEvents(50);
    }
    EXPECT_TRUE(std::filesystem::exists(done));
    Settle();
}

void RunDrag(const std::string& script) {
    // The script's status is saved before the release, which would otherwise replace it. The
    // script sits in single quotes, so it can hold none itself.
    const std::string bounded =
        "timeout 30 sh -c '" + script + "'; s=$?; xdotool mouseup 1 keyup ctrl; exit $s";
    const char* argv[] = {"sh", "-c", bounded.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    pid_t done = 0;
    // Longer than the 30 seconds the shell gives the script, so that bound normally acts first and
    // the button is still released.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < limit) {
        pumpEvents(20);
    }
    if (done == 0) {
        (void)kill(pid, SIGKILL);
        (void)waitpid(pid, &status, 0);
        ADD_FAILURE() << "the pointer script did not finish: " << script;
        return;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
    Settle();
}

} // namespace qv::test
