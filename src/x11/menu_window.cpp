#include "x11/menu_window.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>

#include "x11/port_base.h"
#include "x11/question_hold.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

InternalWindowPort* xWindowPortOfWidget(Widget widget) {
    // A posted menu lives in an override shell whose parent is the menu bar or the menu it was
    // posted from; the window's own shell is the first shell that is not one.
    Widget shell = widget;
    while (shell != nullptr && (!XtIsShell(shell) || XtIsOverrideShell(shell))) {
        shell = XtParent(shell);
    }
    if (shell == nullptr) {
        return nullptr;
    }
    InternalWindowPort* found = nullptr;
    xForEachPort(
        [shell, &found](InternalPortBase& half) {
            auto& port = static_cast<InternalWindowPort&>(half);
            if (port.shell == shell) {
                found = &port;
            }
            return found == nullptr;
        },
        iWINDOW_PORT | iSCROLLWINDOW_PORT);
    return found;
}

bool xMenuChoiceMayAct(Widget item) {
    if (xRefuseDuringQuestion()) {
        return false;
    }
    InternalWindowPort* port = xWindowPortOfWidget(item);
    oWindow* window = port != nullptr ? port->window() : nullptr;
    if (window == nullptr || window->ready == 0 || window->isFloater()) {
        return true;
    }
    if (window != _frontWindow || port != _focusPort) {
        window->focus();
        window->activate();
    }
    return true;
}

} // namespace qv
