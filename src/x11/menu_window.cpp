#include "x11/menu_window.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>

#include "base/assert_log.h"
#include "x11/dialog.h"
#include "x11/port_base.h"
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

MenuWindowScope::MenuWindowScope(Widget item) {
    InternalWindowPort* port = xWindowPortOfWidget(item);
    oWindow* window = port != nullptr ? port->window() : nullptr;
    if (window == nullptr || window == _frontWindow || window->ready == 0 || window->isFloater()) {
        return;
    }
    if (!_inModalDialog) {
        window->focus();
        window->activate();
        return;
    }
    restore = _frontWindow != nullptr ? _frontWindow->port() : nullptr;
    window->activate();
}

MenuWindowScope::~MenuWindowScope() {
    // The command may have closed the asking window (Quit) or the one it ran in.
    if (restore == nullptr || !xIsLivePort(static_cast<InternalPortBase*>(restore))) {
        return;
    }
    try {
        oWindow* window = restore->window();
        if (window != nullptr && window != _frontWindow) {
            window->activate();
        }
    } catch (...) {
        xAssertFailed(__FILE__, __LINE__, "MenuWindowScope restore");
    }
}

} // namespace qv
