#include "x11/typed_ahead_keys.h"

#include <X11/Intrinsic.h>
#include <X11/keysym.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// The top-level shell a window belongs to; null for a window that is not the program's.
Widget ShellOfWindow(Display* display, Window window) {
    Widget shell = XtWindowToWidget(display, window);
    while (shell != nullptr && !XtIsShell(shell)) {
        shell = XtParent(shell);
    }
    return shell;
}

// Return and Enter press a question's default button.
bool AnswersQuestion(XKeyEvent& key) {
    const KeySym symbol = XLookupKeysym(&key, 0);
    return symbol == XK_Return || symbol == XK_KP_Enter;
}

// The keys a question of buttons uses: those that answer it, and those that move between its
// buttons and press the one that has the focus.
bool UsedByButtons(XKeyEvent& key) {
    const KeySym symbol = XLookupKeysym(&key, 0);
    switch (symbol) {
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_Left:
    case XK_Right:
    case XK_Up:
    case XK_Down:
    case XK_space:
        return true;
    default:
        return AnswersQuestion(key);
    }
}

// The drawing area of the front notebook window.
Window FrontArea() {
    InternalWindowPort* port = _frontWindow != nullptr ? _frontWindow->port() : nullptr;
    Widget area = port != nullptr ? port->drawArea() : nullptr;
    return area != nullptr ? XtWindow(area) : 0;
}

// The dialog's widgets may be destroyed while it runs; the keys then let go of it.
void DialogDestroyedCB(Widget /*dialog*/, XtPointer client, XtPointer /*call*/) noexcept {
    *static_cast<Widget*>(client) = nullptr;
}

// The dispatchers the toolkit had for keys; null until ours are installed.
XtEventDispatchProc toolkitDispatchers[2] = {nullptr, nullptr};

// Every key the program dispatches passes the running question first, whichever loop reads
// it: the question's own, or one nested in a callback (a menu's, a drag's).
Boolean DispatchKey(XEvent* event) noexcept {
    if (TypedAheadKeys::innermost != nullptr && TypedAheadKeys::innermost->route(*event)) {
        return True;
    }
    return toolkitDispatchers[event->type == KeyPress ? 0 : 1](event);
}

void InstallDispatchers(Display* display) {
    if (toolkitDispatchers[0] == nullptr) {
        toolkitDispatchers[0] = XtSetEventDispatcher(display, KeyPress, &DispatchKey);
        toolkitDispatchers[1] = XtSetEventDispatcher(display, KeyRelease, &DispatchKey);
    }
}

} // namespace

TypedAheadKeys* TypedAheadKeys::innermost = nullptr;

Widget xFirstTextField(Widget w) {
    if (w == nullptr) {
        return nullptr;
    }
    if (XmIsText(w) || XmIsTextField(w)) {
        return w;
    }
    if (!XtIsComposite(w)) {
        return nullptr;
    }
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        if (Widget field = xFirstTextField(children[i])) {
            return field;
        }
    }
    return nullptr;
}

TypedAheadKeys::TypedAheadKeys(Widget dialog)
    : dialog(dialog)
    , takesText(xFirstTextField(dialog) != nullptr)
    , frontArea(FrontArea())
    , outer(innermost) {
    innermost = this;
    XtAddCallback(dialog, XtNdestroyCallback, &DialogDestroyedCB, &this->dialog);
    InstallDispatchers(XtDisplay(dialog));
}

TypedAheadKeys::~TypedAheadKeys() {
    innermost = outer;
    if (dialog != nullptr) {
        XtRemoveCallback(dialog, XtNdestroyCallback, &DialogDestroyedCB, &dialog);
    }
    for (auto key = held.rbegin(); key != held.rend(); ++key) {
        XPutBackEvent(key->xkey.display, &*key);
    }
}

bool TypedAheadKeys::hold(const XEvent& event) {
    held.push_back(event);
    return true;
}

bool TypedAheadKeys::route(XEvent& event) {
    // A question taken down (by another one, or closed) keeps no keys any more.
    if ((event.type != KeyPress && event.type != KeyRelease) || dialog == nullptr ||
        !XtIsManaged(dialog)) {
        return false;
    }
    Widget shell = ShellOfWindow(event.xkey.display, event.xkey.window);
    // Menus keep their keys: a posted menu grabs the keyboard, and its keys are meant for it.
    if (shell == nullptr || XtIsOverrideShell(shell)) {
        return false;
    }
    if (shell == XtParent(dialog)) {
        return typedAtQuestion(event);
    }
    if (!takesText && !AnswersQuestion(event.xkey)) {
        return hold(event);
    }
    return toFocusItem(event);
}

bool TypedAheadKeys::typedAtQuestion(XEvent& event) {
    if (!takesText && frontArea != 0 && !UsedByButtons(event.xkey)) {
        event.xkey.window = frontArea;
        event.xkey.subwindow = 0;
        return hold(event);
    }
    // With the focus on the question's shell itself, its keys go to its focus item; a key
    // the pointer put into one of its items stays there.
    if (event.xkey.window == XtWindow(XtParent(dialog))) {
        return toFocusItem(event);
    }
    return false;
}

bool TypedAheadKeys::toFocusItem(XEvent& event) {
    Widget focus = XmGetFocusWidget(dialog);
    // A gadget takes its keys through the window of the manager that holds it.
    const Window window = XtWindowOfObject(focus != nullptr ? focus : dialog);
    if (window == 0) {
        return hold(event);
    }
    event.xkey.window = window;
    event.xkey.subwindow = 0;
    event.xkey.x = 0;
    event.xkey.y = 0;
    return false;
}

} // namespace qv
