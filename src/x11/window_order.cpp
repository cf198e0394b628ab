/*
 * Asks the X server which of the program's windows lies highest and gives that window, or the
 * current front one, the keyboard focus. xTopShownWindow looks up the frame of each port's shell
 * among the root's children, and xFrontAfterClose activates the window it finds. No stacking order
 * is kept between calls, so an answer holds only for the moment it was asked.
 */
#include "x11/window_order.h"

#include <vector>

#include <X11/Intrinsic.h>

#include "x11/app_context.h"
#include "x11/gone_window_keys.h"
#include "x11/graphics.h"
#include "x11/port_base.h"
#include "x11/question_hold.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

bool xShellViewable(Widget shell) {
    // The tests run in this order because XtWindow needs a non-null shell and the server query
    // needs a realized one. IsViewable also requires every ancestor to be mapped.
    XWindowAttributes attributes{};
    return shell != nullptr && XtWindow(shell) != 0 &&
           XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

Window xFrameOf(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Climbs one parent per round: a shell inside a wrapper inside a frame takes three rounds and
    // yields the frame, while a shell directly under the root yields itself at once.
    while (window != 0 && XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root) {
            return window;
        }
        window = parent;
    }
    return 0;
}

std::vector<Window> xStackingOrder(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> order;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        order.assign(children, children + count);
        if (children != nullptr) {
            XFree(children);
        }
    }
    return order;
}

oWindow* xTopShownWindow() {
    Display* display = xDisplay();
    if (display == nullptr) {
        return nullptr;
    }
    const std::vector<Window> order = xStackingOrder(display);
    oWindow* top = nullptr;
    // Starts below index 0 so that the bottommost child can win too; with frames at 4, 9 and 6 it
    // goes to 4, then 9, and stays there.
    std::ptrdiff_t topIndex = -1;
    xForEachPort(
        [&](InternalPortBase& half) {
            // The cast relies on the kind mask passed at the end of this call.
            auto& port = static_cast<InternalWindowPort&>(half);
            oWindow* window = port.window();
            // A window another client destroyed is asked nothing.
            if (window == nullptr || window->ready == 0 || window->isFloater() ||
                port.shell == nullptr || XtWindow(port.shell) == 0 ||
                xWindowGoneForKeys(display, XtWindow(port.shell)) || !xShellViewable(port.shell)) {
                return true;
            }
            const Window frame = xFrameOf(display, XtWindow(port.shell));
            for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(order.size()); ++i) {
                if (order[static_cast<size_t>(i)] == frame && i > topIndex) {
                    topIndex = i;
                    top = window;
                }
            }
            return true;
        },
        iWINDOW_PORT | iSCROLLWINDOW_PORT);
    return top;
}

void xFrontAfterClose() {
    // A front window still set is left alone, so _frontWindow must be cleared before this call.
    if (_frontWindow != nullptr || xPluginMode()) {
        return;
    }
    oWindow* top = xTopShownWindow();
    if (top == nullptr) {
        return;
    }
    // Nothing closes while a question runs; should it still, the question keeps the focus.
    if (!xQuestionHolds()) {
        top->focus();
    }
    top->activate();
}

void xFocusFrontWindow() {
    if (_frontWindow == nullptr || xPluginMode() || xQuestionHolds()) {
        return;
    }
    // Asked of the port, not the window: the window takes its focus as kept already when the
    // program last saw it arrive there, before the question took it.
    if (InternalWindowPort* port = _frontWindow->port()) {
        // Does nothing when the shell is unrealized or not viewable.
        port->raise(true);
    }
}

} // namespace qv
