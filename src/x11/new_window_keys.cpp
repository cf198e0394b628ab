#include "x11/new_window_keys.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include "x11/accelerator_keys.h"
#include "x11/app_context.h"
#include "x11/menu_window.h"
#include "x11/port_base.h"
#include "x11/question_hold.h"
#include "x11/typed_ahead_keys.h"
#include "x11/window.h"
#include "x11/window_order.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// The window being opened, from its map until it has the focus; null while none is.
struct Waiting {
    InternalWindowPort* port = nullptr;
    Widget shell = nullptr;
    // Put into a frame by a window manager: on the screen only once its frame is.
    bool framed = false;
};
Waiting waiting;

// The shell's own notices: the focus, and when it comes on the screen.
constexpr EventMask SHELL_EVENTS = FocusChangeMask | StructureNotifyMask | VisibilityChangeMask;

void ShellEH(Widget shell, XtPointer client, XEvent* event, Boolean* go) noexcept;
void ShellDestroyedCB(Widget shell, XtPointer client, XtPointer call) noexcept;

void StopWaiting() {
    if (waiting.shell != nullptr) {
        XtRemoveEventHandler(waiting.shell, SHELL_EVENTS, False, ShellEH, nullptr);
        XtRemoveCallback(waiting.shell, XtNdestroyCallback, ShellDestroyedCB, nullptr);
    }
    waiting = {};
}

// The keys held go on, in the order typed; while a question runs they wait for its end, which
// puts them back itself.
void LetKeysGo() {
    if (!xQuestionHolds()) {
        xPutBackTypedKeys();
    }
}

// The window has the focus: every key held was typed for it.
void Arrived() {
    InternalWindowPort* port = waiting.port;
    StopWaiting();
    xReaddressTypedKeys([port](XEvent& key) { xAimKeyAtWindowShell(key, *port); });
    LetKeysGo();
}

// On the screen without the focus: nobody may give it (no window manager, or one that does
// not focus new windows), so the window takes it, as it does when opened without one.
void TakeFocus(Widget shell) {
    XSetInputFocus(XtDisplay(shell), XtWindow(shell), RevertToParent, CurrentTime);
}

bool FocusCameIn(const XFocusChangeEvent& focus) {
    // Pointer notices tell where keys go with the focus on the root, not on this window.
    return focus.detail != NotifyPointer && focus.detail != NotifyPointerRoot &&
           focus.detail != NotifyDetailNone;
}

void ShellEH(Widget shell, XtPointer /*client*/, XEvent* event, Boolean* /*go*/) noexcept {
    if (shell != waiting.shell) {
        return;
    }
    switch (event->type) {
    case FocusIn:
        if (FocusCameIn(event->xfocus)) {
            Arrived();
        }
        return;
    case ReparentNotify:
        waiting.framed = event->xreparent.parent != RootWindowOfScreen(XtScreen(shell));
        return;
    case MapNotify:
        if (!waiting.framed) {
            TakeFocus(shell);
        }
        return;
    case VisibilityNotify:
        if (waiting.framed && event->xvisibility.state != VisibilityFullyObscured) {
            TakeFocus(shell);
        }
        return;
    default:
        return;
    }
}

// Gone before it had the focus: the keys go back to the windows they were typed at.
void ShellDestroyedCB(Widget /*shell*/, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    StopWaiting();
    LetKeysGo();
}

// The top-level shell holding a window of the program; null for another program's window.
Widget TopShellOf(Widget widget) {
    while (widget != nullptr && !XtIsShell(widget)) {
        widget = XtParent(widget);
    }
    return widget;
}

} // namespace

void xHoldKeysForNewWindow(InternalWindowPort* port) {
    // A window inside a browser's takes the browser's keys, not the focus of its own.
    if (port == nullptr || port->shell == nullptr || port == waiting.port || xPluginMode()) {
        return;
    }
    // Keys held for an earlier window still being opened go to this one: they were typed after
    // the command that opened it too.
    StopWaiting();
    waiting.port = port;
    waiting.shell = port->shell;
    XtAddEventHandler(waiting.shell, SHELL_EVENTS, False, ShellEH, nullptr);
    XtAddCallback(waiting.shell, XtNdestroyCallback, ShellDestroyedCB, nullptr);
    if (_focusPort == port) {
        // Already told it has the focus (a window manager gave it at once).
        Arrived();
    } else if (xShellViewable(waiting.shell)) {
        // Already on the screen (mapped as it was made), its notices may have been read: it
        // asks for the focus, whose notice ends the wait.
        TakeFocus(waiting.shell);
    }
}

bool xNewWindowTakes(const XEvent& event) {
    if (waiting.shell == nullptr || (event.type != KeyPress && event.type != KeyRelease)) {
        return false;
    }
    Widget widget = XtWindowToWidget(event.xany.display, event.xkey.window);
    Widget shell = TopShellOf(widget);
    // The new window's own keys, a dialog's, a posted menu's go where they are sent.
    if (shell == nullptr || shell == waiting.shell || XtIsOverrideShell(shell)) {
        return false;
    }
    InternalWindowPort* port = xWindowPortOfWidget(widget);
    const oWindow* window = port != nullptr && port->shell == shell ? port->window() : nullptr;
    if (window == nullptr || window->isFloater()) {
        return false;
    }
    xHoldTypedKey(event);
    return true;
}

bool xKeysWaitForNewWindow() {
    return waiting.shell != nullptr;
}

} // namespace qv
