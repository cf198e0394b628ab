#pragma once

// The input focus asked for a window of the program's own.

#include <X11/Xlib.h>

namespace qv {

// Gives window the focus, reverting to its parent should it go. The window may stop being
// viewable between the program's look and the server's reading of the request (a window
// manager minimizes it, the user closes it): the server then refuses the request, which is no
// fault of the program's and must not end it; the focus then stays where it was.
void xGiveFocus(Display* display, Window window);

} // namespace qv
