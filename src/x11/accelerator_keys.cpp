#include "x11/accelerator_keys.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>

#include "x11/menu_window.h"
#include "x11/menus.h"
#include "x11/window_port.h"

namespace qv {

void xAimEarlyKeyAtAccelerators(XEvent& event) {
    if (event.type != KeyPress) {
        return;
    }
    Widget widget = XtWindowToWidget(event.xany.display, event.xkey.window);
    Widget shell = widget;
    while (shell != nullptr && !XtIsShell(shell)) {
        shell = XtParent(shell);
    }
    // One in a posted menu is the menu's.
    if (shell == nullptr || XtIsOverrideShell(shell)) {
        return;
    }
    InternalWindowPort* port = xWindowPortOfWidget(widget);
    if (port == nullptr || port->shell != shell || !port->menus) {
        return;
    }
    // Read by a loop that makes no pulldowns (a drag's, a paste's wait), or read as the window
    // just came with nothing typed at it before: the key is still a press that may be meant for
    // a menu. One that came to the shell itself finds the accelerators through the toolkit, once
    // they are made; a window that has the focus before its pulldowns took Ctrl+W as a key of
    // its notebook, which has no command for it.
    xMakeWindowPulldowns(*port->menus);
    // The event's number is that of the last request the server had read when it took the key.
    if (shell != widget && event.xany.serial < port->menus->acceleratorsFrom) {
        xAimKeyAtWindowShell(event, *port);
    }
}

void xAimKeyAtWindowShell(XEvent& event, InternalWindowPort& port) {
    if (port.shell == nullptr || XtWindow(port.shell) == 0) {
        return;
    }
    if (port.menus) {
        xMakeWindowPulldowns(*port.menus);
    }
    Position left = 0;
    Position top = 0;
    XtTranslateCoords(port.shell, 0, 0, &left, &top);
    event.xkey.window = XtWindow(port.shell);
    event.xkey.subwindow = port.form != nullptr ? XtWindow(port.form) : 0;
    event.xkey.x = event.xkey.x_root - left;
    event.xkey.y = event.xkey.y_root - top;
}

} // namespace qv
