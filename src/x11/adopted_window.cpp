/*
 * Holds one pending browser window id that the next top-level shell takes, and tests whether a
 * window still exists.
 */
#include "x11/adopted_window.h"

#include <utility>

#include <X11/Xlib.h>

#include "x11/graphics.h"
#include "x11/x_errors.h"

namespace qv {
namespace {

unsigned long pendingWindow = 0;

} // namespace

void xSetAdoptedWindow(unsigned long window) {
    pendingWindow = window;
}

bool xAdoptionPending() {
    return pendingWindow != 0;
}

unsigned long xTakeAdoptedWindow() {
    return std::exchange(pendingWindow, 0);
}

bool xWindowAlive(unsigned long window) {
    Display* display = xgGraph.xoDisplay;
    if (window == 0 || display == nullptr) {
        return false;
    }
    // The trap must exist before the request: Xlib's default handler ends the program on
    // BadWindow, the error a destroyed window gives.
    XErrorTrap trap;
    XWindowAttributes attributes{};
    const int got = XGetWindowAttributes(display, window, &attributes);
    return trap.sync() == 0 && got != 0;
}

} // namespace qv
