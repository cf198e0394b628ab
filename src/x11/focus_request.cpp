/*
 * Requests focus under an XErrorTrap and syncs before the trap leaves scope.
 */
#include "x11/focus_request.h"

#include "x11/x_errors.h"

namespace qv {

void xGiveFocus(Display* display, Window window) {
    XErrorTrap trap;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    (void)trap.sync();
}

} // namespace qv
