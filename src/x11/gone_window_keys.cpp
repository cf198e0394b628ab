#include "x11/gone_window_keys.h"

#include <algorithm>
#include <vector>

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>

#include "x11/accelerator_keys.h"
#include "x11/app_context.h"
#include "x11/port_base.h"
#include "x11/typed_ahead_keys.h"
#include "x11/window.h"
#include "x11/window_order.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// The windows of shells another client destroyed; their widgets stay until the program closes
// them.
std::vector<Window>& destroyedShells() {
    static std::vector<Window> windows;
    return windows;
}

// A window of the program that may have had the focus went, and no key has reached a window
// of the program since.
bool focusMayHaveGone = false;
Display* listening = nullptr;

Widget ShellOf(Widget widget) {
    while (widget != nullptr && !XtIsShell(widget)) {
        widget = XtParent(widget);
    }
    return widget;
}

// A dialog's shell whose dialog is down: nothing in it takes keys any more.
bool DialogDown(Widget shell) {
    if (!XtIsTransientShell(shell) || !XtIsComposite(shell)) {
        return false;
    }
    const auto* composite = reinterpret_cast<CompositeWidget>(shell);
    const Cardinal count = composite->composite.num_children;
    return std::none_of(composite->composite.children, composite->composite.children + count,
                        [](Widget child) { return XtIsManaged(child) != 0; });
}

bool IsTypedKey(const XEvent& event) {
    return (event.type == KeyPress || event.type == KeyRelease) && event.xkey.send_event == False &&
           event.xkey.keycode != 0;
}

// A notebook window that can take keys: on the program's side and on the server's.
InternalWindowPort* Alive(InternalWindowPort* port) {
    if (port == nullptr || port->shell == nullptr || XtWindow(port->shell) == 0) {
        return nullptr;
    }
    const oWindow* window = port->window();
    if (window == nullptr || window->ready == 0 || window->isFloater() ||
        xWindowGoneForKeys(XtDisplay(port->shell), XtWindow(port->shell))) {
        return nullptr;
    }
    return port;
}

// Whether the notice that `window` was destroyed waits in the queue: a key sent to it before
// then is read before the notice.
Bool IsDestroyOf(Display* /*display*/, XEvent* event, XPointer window) noexcept {
    if (event->type == DestroyNotify &&
        event->xdestroywindow.window == *reinterpret_cast<const Window*>(window)) {
        *reinterpret_cast<Window*>(window) = 0;
    }
    return False;
}

bool DestroyQueued(Display* display, Window window) {
    XEvent event{};
    // Looks through the queue and takes nothing off it.
    (void)XCheckIfEvent(display, &event, &IsDestroyOf, reinterpret_cast<XPointer>(&window));
    return window == 0;
}

void ShellDestroyedEH(Widget shell, XtPointer /*client*/, XEvent* event, Boolean* /*go*/) noexcept {
    if (event->type != DestroyNotify || event->xdestroywindow.window != XtWindow(shell)) {
        return;
    }
    xNoteShellDestroyed(shell);
    // Nobody else makes another notebook the front one, and without a window manager nobody
    // gives it the focus.
    InternalWindowPort* front = _frontWindow != nullptr ? _frontWindow->port() : nullptr;
    if (front == nullptr || front->shell == shell || _focusPort == nullptr ||
        _focusPort->shell == shell) {
        if (oWindow* top = xTopShownWindow()) {
            top->focus();
            top->activate();
        }
    }
}

} // namespace

void xWatchShellDestroyed(Widget shell) {
    if (shell != nullptr) {
        XtAddEventHandler(shell, StructureNotifyMask, False, ShellDestroyedEH, nullptr);
    }
}

void xListenForKeysAtRoot(Display* display) {
    if (display == nullptr || display == listening) {
        return;
    }
    listening = display;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root, &attributes) == 0) {
        return;
    }
    XSelectInput(display, root, attributes.your_event_mask | KeyPressMask | KeyReleaseMask);
}

void xNoteFocusMayHaveGone() {
    focusMayHaveGone = true;
}

void xNoteShellDestroyed(Widget shell) {
    if (shell == nullptr || XtWindow(shell) == 0) {
        return;
    }
    auto& windows = destroyedShells();
    if (std::find(windows.begin(), windows.end(), XtWindow(shell)) == windows.end()) {
        windows.push_back(XtWindow(shell));
    }
    focusMayHaveGone = true;
}

bool xWindowGoneForKeys(Display* display, Window window) {
    Widget widget = XtWindowToWidget(display, window);
    if (widget == nullptr) {
        return true;
    }
    for (Widget w = widget; w != nullptr; w = XtParent(w)) {
        if (w->core.being_destroyed != 0) {
            return true;
        }
    }
    Widget shell = ShellOf(widget);
    if (shell == nullptr) {
        return true;
    }
    const auto& windows = destroyedShells();
    return std::find(windows.begin(), windows.end(), XtWindow(shell)) != windows.end() ||
           DialogDown(shell) || DestroyQueued(display, XtWindow(shell));
}

InternalWindowPort* xNotebookTakingKeys(Widget besides) {
    for (InternalWindowPort* port :
         {_focusPort, _frontWindow != nullptr ? _frontWindow->port() : nullptr}) {
        if (Alive(port) != nullptr && port->shell != besides) {
            return port;
        }
    }
    oWindow* top = xTopShownWindow();
    InternalWindowPort* port = Alive(top != nullptr ? top->port() : nullptr);
    return port != nullptr && port->shell != besides ? port : nullptr;
}

bool xAimKeyOfGoneWindow(XEvent& event) {
    if (!IsTypedKey(event) || xPluginMode()) {
        return false;
    }
    // Typed ahead of a question whose answer closed their window: dropped with it.
    if (xPutBackAfterQuestion(event.xkey)) {
        return false;
    }
    Display* display = event.xany.display;
    if (event.xkey.window == DefaultRootWindow(display)) {
        // Typed into no window: the program's, only while one of its windows has just gone.
        if (!focusMayHaveGone) {
            return false;
        }
    } else if (!xWindowGoneForKeys(display, event.xkey.window)) {
        // A window of the program has the keys again.
        Widget shell = ShellOf(XtWindowToWidget(display, event.xkey.window));
        if (shell != nullptr && !XtIsOverrideShell(shell)) {
            focusMayHaveGone = false;
        }
        return false;
    }
    InternalWindowPort* port =
        xNotebookTakingKeys(ShellOf(XtWindowToWidget(display, event.xkey.window)));
    if (port == nullptr) {
        return false;
    }
    xAimKeyAtWindowShell(event, *port);
    return true;
}

} // namespace qv
