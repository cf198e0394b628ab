#include "x11/typed_ahead_keys.h"

#include <X11/Intrinsic.h>
#include <X11/keysym.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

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

// Return and Enter press a question's default button and Escape cancels it.
bool AnswersQuestion(XKeyEvent& key) {
    const KeySym symbol = XLookupKeysym(&key, 0);
    return symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_Escape;
}

} // namespace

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
    , takesText(xFirstTextField(dialog) != nullptr) {
}

TypedAheadKeys::~TypedAheadKeys() {
    for (auto key = held.rbegin(); key != held.rend(); ++key) {
        XPutBackEvent(key->xkey.display, &*key);
    }
}

bool TypedAheadKeys::route(XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) {
        return false;
    }
    Widget shell = ShellOfWindow(event.xkey.display, event.xkey.window);
    // Menus keep their keys: a posted menu grabs the keyboard, and its keys are meant for it.
    if (shell == nullptr || shell == XtParent(dialog) || XtIsOverrideShell(shell)) {
        return false;
    }
    if (!takesText && !AnswersQuestion(event.xkey)) {
        held.push_back(event);
        return true;
    }
    Widget focus = XmGetFocusWidget(dialog);
    // A gadget takes its keys through the window of the manager that holds it.
    const Window window = XtWindowOfObject(focus != nullptr ? focus : dialog);
    if (window == 0) {
        held.push_back(event);
        return true;
    }
    event.xkey.window = window;
    event.xkey.subwindow = 0;
    event.xkey.x = 0;
    event.xkey.y = 0;
    return false;
}

} // namespace qv
