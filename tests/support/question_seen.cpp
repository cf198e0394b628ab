/*
 * Pumps the program's events until its running question has been up long enough for a key to count
 * as an answer. The comparison needs the X server's time, so the test opens a connection of its
 * own and makes a clock of it.
 */
#include "support/question_seen.h"

#include <chrono>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/app_display.h"
#include "support/wait_bound.h"
#include "x11/question_hold.h"

namespace qv::test {

bool WaitUntilQuestionSeenLongEnough() {
    Display* own = XOpenDisplay(nullptr);
    if (own == nullptr) {
        return false;
    }
    const ::Window clock = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(own, clock, PropertyChangeMask);
    const Atom tick = XInternAtom(own, "_QV_TEST_CLOCK", False);
    // Appending nothing leaves the property as it is but still brings a notice, which carries the
    // server's time.
    const auto serverNow = [&] {
        unsigned char none = 0;
        XChangeProperty(own, clock, tick, XA_INTEGER, 8, PropModeAppend, &none, 0);
        XEvent event{};
        XWindowEvent(own, clock, PropertyChangeMask, &event);
        return event.xproperty.time;
    };
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < until) {
        pumpEvents(20);
        seen = xQuestionSeenAt() != 0 && !xTypedBeforeSeen(serverNow(), xQuestionSeenAt());
    }
    XDestroyWindow(own, clock);
    XCloseDisplay(own);
    return seen;
}

} // namespace qv::test
