#include "support/window_manager.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "support/app_display.h"
#include "support/wait_bound.h"
#include "x11/graphics.h"

// Last: Xlib defines None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qv::test {
namespace {

// Whether a manager announces itself on the root window, as managers of the desktop
// conventions do once they manage the screen.
bool ManagerAnnounced(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    const bool announced = status == Success && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return announced;
}

} // namespace

WindowManager::WindowManager() {
    Display* display = xgGraph.xoDisplay;
    if (display == nullptr) {
        return;
    }
    // A manager stopped before leaves its announcement behind.
    XDeleteProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(display, False);
    pid = fork();
    if (pid == 0) {
        // Its own session: it never reads the user's settings or starts other programs.
        execlp("openbox", "openbox", "--sm-disable", nullptr);
        _exit(127);
    }
    // The program keeps handling its events while the manager frames its windows.
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (pid > 0 && std::chrono::steady_clock::now() < until) {
        pumpEvents(50);
        if (ManagerAnnounced(display)) {
            managing = true;
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
        }
    }
    pumpEvents(300);
}

WindowManager::~WindowManager() {
    if (pid <= 0) {
        return;
    }
    (void)kill(pid, SIGTERM);
    for (int turn = 0; turn < 100; ++turn) {
        pumpEvents(50);
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    if (pid > 0) {
        (void)kill(pid, SIGKILL);
        (void)waitpid(pid, nullptr, 0);
    }
    pumpEvents(200);
}

} // namespace qv::test
