#include "x11/question_hold.h"

#include <cstdint>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "base/bell.h"
#include "x11/focus_request.h"
#include "x11/gone_window_keys.h"
#include "x11/port_base.h"
#include "x11/typed_ahead_keys.h"
#include "x11/window.h"
#include "x11/window_order.h"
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

bool IsKey(const XEvent& event) {
    return event.type == KeyPress || event.type == KeyRelease;
}

// The question's widgets may be destroyed while it runs (another question asked under another
// window makes its dialog again); the hold then lets go of them.
void ShellDestroyedCB(Widget /*shell*/, XtPointer client, XtPointer /*call*/) noexcept {
    static_cast<QuestionHold*>(client)->letGo();
}

void ShellEH(Widget /*shell*/, XtPointer client, XEvent* event, Boolean* /*go*/) noexcept {
    static_cast<QuestionHold*>(client)->noteShell(*event);
}

// The shell's own events the hold follows: whether it is mapped, and when it is first seen
// (the focus can only go to a viewable window, and under a window manager the frame is mapped
// after the window). Keys typed with the focus on the shell itself are selected too: a shell
// selects none, and those keys were lost.
constexpr EventMask SHELL_EVENTS =
    StructureNotifyMask | VisibilityChangeMask | KeyPressMask | KeyReleaseMask | PropertyChangeMask;

// The property changed to learn the server's time when a question is first on the screen.
Atom SeenAtom(Display* display) {
    static Atom atom = XInternAtom(display, "_QV_QUESTION_SEEN", False);
    return atom;
}

// A character with no Control or Alt: what a notebook takes as typing, a question of buttons
// only as nothing. A space presses the button with the focus.
bool IsCharacter(XKeyEvent& key) {
    if ((key.state & (ControlMask | Mod1Mask)) != 0) {
        return false;
    }
    char text[8] = {};
    KeySym keysym = 0;
    const int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
    return length == 1 && static_cast<unsigned char>(text[0]) > ' ' &&
           static_cast<unsigned char>(text[0]) != 0x7f;
}

// Whether a key would press one of a question's buttons: Return and keypad Enter its default
// button (from a text field too), a space the button with the focus.
bool PressesButton(XKeyEvent& key, Widget dialog) {
    if ((key.state & (ControlMask | Mod1Mask)) != 0) {
        return false;
    }
    const KeySym keysym = XLookupKeysym(&key, 0);
    if (keysym == XK_Return || keysym == XK_KP_Enter) {
        return true;
    }
    Widget focus = keysym == XK_space ? XmGetFocusWidget(dialog) : nullptr;
    return keysym == XK_space && (focus == nullptr || (!XmIsText(focus) && !XmIsTextField(focus)));
}

// The window of the notebook in front that takes its keys; 0 when none.
Window FrontKeysWindow() {
    InternalWindowPort* port = _frontWindow != nullptr ? _frontWindow->port() : nullptr;
    Widget area = port != nullptr ? port->drawArea() : nullptr;
    return area != nullptr ? XtWindow(area) : 0;
}

} // namespace

QuestionHold* QuestionHold::innermost = nullptr;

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

void xMakeQuestionModal(Widget dialog) {
    if (dialog != nullptr) {
        XtVaSetValues(dialog, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
    }
}

QuestionHold::QuestionHold(Widget dialog)
    : dialog(dialog)
    , shell(dialog != nullptr ? XtParent(dialog) : nullptr)
    , outer(innermost)
    , typedAt(FrontKeysWindow()) {
    innermost = this;
    if (shell == nullptr) {
        return;
    }
    XtAddCallback(shell, XtNdestroyCallback, &ShellDestroyedCB, this);
    // Whether it is shown is read from its own events, in the order of the keys around them:
    // asking the server now would answer for a map whose notice still waits behind keys typed
    // before it.
    XtAddEventHandler(shell, SHELL_EVENTS, False, ShellEH, this);
}

QuestionHold::~QuestionHold() {
    innermost = outer;
    if (shell != nullptr && stamped && XtWindow(shell) != 0) {
        // The stamp tells when this question came on the screen; the next shown in the same
        // window is stamped afresh.
        XDeleteProperty(XtDisplay(shell), XtWindow(shell), SeenAtom(XtDisplay(shell)));
    }
    if (shell != nullptr) {
        XtRemoveEventHandler(shell, SHELL_EVENTS, False, ShellEH, this);
        XtRemoveCallback(shell, XtNdestroyCallback, &ShellDestroyedCB, this);
    }
    if (innermost == nullptr) {
        // Until the notebook in front has the focus again the server may send keys to none.
        xNoteFocusMayHaveGone();
        xPutBackTypedKeys(true);
        xFocusFrontWindow();
    }
}

void QuestionHold::noteShell(const XEvent& event) {
    switch (event.type) {
    case ReparentNotify:
        framed = event.xreparent.parent != RootWindowOfScreen(XtScreen(shell));
        return;
    case MapNotify:
        shown = true;
        stampSeen();
        // A window of the root is on the screen once mapped; one a window manager framed only
        // once its frame is, which its first visibility notice tells. The server is asked
        // nothing.
        if (!framed) {
            seen = true;
            bringForward();
        }
        return;
    case VisibilityNotify:
        if (shown && !seen && event.xvisibility.state != VisibilityFullyObscured) {
            seen = true;
            bringForward();
        }
        return;
    case PropertyNotify:
        // Only its own stamp: the notice of an earlier question's stamp taken away may still
        // be on its way.
        if (seenAt == 0 && stamped && event.xproperty.state == PropertyNewValue &&
            event.xproperty.atom == SeenAtom(event.xany.display)) {
            seenAt = event.xproperty.time;
        }
        return;
    case UnmapNotify:
        shown = false;
        seen = false;
        return;
    default:
        return;
    }
}

void QuestionHold::bringForward() {
    // Only the question running now, while its dialog is up: a notice of an earlier map may
    // still come for a dialog another one has taken down.
    if (shell == nullptr || this != innermost || !shown || !XtIsManaged(dialog) ||
        XtWindow(shell) == 0) {
        return;
    }
    // A framed question not yet seen on the screen (its frame's visibility not told) is asked
    // about once, when something wants it forward.
    if (!seen && !xShellViewable(shell)) {
        return;
    }
    seen = true;
    Display* display = XtDisplay(shell);
    XRaiseWindow(display, XtWindow(shell));
    // Reverting to the parent (the root) keeps keys going to a window should the question's
    // own go away before another takes the focus.
    xGiveFocus(display, XtWindow(shell));
}

void QuestionHold::stampSeen() {
    // Under a window manager its frame comes on the screen right after the window.
    if (stamped || XtWindow(shell) == 0) {
        return;
    }
    stamped = true;
    unsigned char none = 0;
    XChangeProperty(XtDisplay(shell), XtWindow(shell), SeenAtom(XtDisplay(shell)), XA_INTEGER, 8,
                    PropModeAppend, &none, 0);
}

void QuestionHold::cancel() {
    if (dialog != nullptr && XtIsManaged(dialog)) {
        XtUnmanageChild(dialog);
    }
}

bool QuestionHold::inQuestion(Window window) const {
    if (shell == nullptr) {
        return false;
    }
    for (Widget w = XtWindowToWidget(XtDisplay(shell), window); w != nullptr; w = XtParent(w)) {
        if (w == shell) {
            return true;
        }
    }
    return false;
}

bool QuestionHold::gate(XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease && event.type != ButtonPress &&
        event.type != ButtonRelease) {
        return false;
    }
    // A question answered or taken down takes no input any more.
    if (dialog == nullptr || shell == nullptr || !XtIsManaged(dialog)) {
        return false;
    }
    if (inQuestion(event.xany.window)) {
        return IsKey(event) &&
               (typedOnAtQuestion(event) || answeredUnseen(event) || typedAtQuestion(event));
    }
    Widget target = ShellOfWindow(event.xany.display, event.xany.window);
    // A window not the program's is none of its business. A menu posted before the question
    // came keeps its input so that it can be taken down; a choice from it is refused.
    if (target == nullptr || XtIsOverrideShell(target)) {
        return false;
    }
    return aimedElsewhere(event);
}

bool QuestionHold::aimedElsewhere(XEvent& event) {
    if (IsKey(event) && (!shown || typedOnAtNotebook(event.xkey)) &&
        !xNeverTypedAhead(event.xkey)) {
        // Typed ahead of the question, at the window that had the focus: the user could not
        // have seen the question yet, so the key is that window's (a Return ends its row, a
        // letter goes on with what was being typed) and waits for it.
        xHoldTypedKey(event);
        return true;
    }
    // A press aimed at a menu bar or a popup's parent may have started a grab of the pointer or
    // the keyboard there (a menu's passive grab), freezing either until the toolkit, which
    // never sees the press, would let go: it is let go here.
    if (event.type == ButtonPress) {
        XAllowEvents(event.xany.display, AsyncPointer, event.xbutton.time);
        XUngrabPointer(event.xany.display, event.xbutton.time);
    } else if (event.type == KeyPress) {
        XAllowEvents(event.xany.display, AsyncKeyboard, event.xkey.time);
        XUngrabKeyboard(event.xany.display, event.xkey.time);
    }
    if (event.type == KeyPress || event.type == ButtonPress) {
        xBeep();
        bringForward();
    }
    return true;
}

bool QuestionHold::typedOnAtQuestion(XEvent& event) {
    if (!xTypedBeforeSeen(event.xkey.time, seenAt) || typedAt == 0 || !IsCharacter(event.xkey) ||
        xFirstTextField(dialog) != nullptr) {
        return false;
    }
    event.xkey.window = typedAt;
    event.xkey.subwindow = 0;
    xHoldTypedKey(event);
    return true;
}

bool QuestionHold::answeredUnseen(XEvent& event) {
    if (event.type != KeyPress || !xTypedBeforeSeen(event.xkey.time, seenAt) ||
        !PressesButton(event.xkey, dialog)) {
        return false;
    }
    // A key reaches the question only once it is on the screen: should its map have gone
    // unread, its time is asked for now, so that a later key answers.
    stampSeen();
    // Nobody can have read the question yet: the key was on its way before, and answering
    // with it would answer unseen.
    xBeep();
    bringForward();
    return true;
}

bool QuestionHold::typedOnAtNotebook(XKeyEvent& key) const {
    // Mapped, the question still takes a moment to get the focus (from the program, or from a
    // window manager once it has framed it): a character typed on at the notebook meanwhile
    // was typed before anyone could have seen the question, as one typed before its map was.
    return typedAt != 0 && xTypedBeforeSeen(key.time, seenAt) &&
           ShellOfWindow(key.display, key.window) == ShellOfWindow(key.display, typedAt) &&
           IsCharacter(key);
}

bool QuestionHold::typedAtQuestion(XEvent& event) {
    // With the focus on the question's shell itself, its keys go to its focus item; a key the
    // pointer put into one of its items stays there.
    return event.xkey.window == XtWindow(shell) && toFocusItem(event);
}

bool QuestionHold::toFocusItem(XEvent& event) {
    Widget focus = XmGetFocusWidget(dialog);
    // A gadget takes its keys through the window of the manager that holds it.
    const Window window = XtWindowOfObject(focus != nullptr ? focus : dialog);
    if (window == 0) {
        return true;
    }
    event.xkey.window = window;
    event.xkey.subwindow = 0;
    event.xkey.x = 0;
    event.xkey.y = 0;
    return false;
}

bool xTypedBeforeSeen(Time key, Time seenAt) {
    if (seenAt == 0) {
        return true;
    }
    // The server's times are 32-bit milliseconds that wrap around: their difference, taken as
    // signed, is the key's time after the question's, negative for a key stamped before it.
    const auto since = static_cast<std::int32_t>(static_cast<std::uint32_t>(key) -
                                                 static_cast<std::uint32_t>(seenAt));
    return since < static_cast<std::int32_t>(QUESTION_SOONEST_REACTION);
}

Time xQuestionSeenAt() {
    return QuestionHold::innermost != nullptr ? QuestionHold::innermost->seenTime() : 0;
}

bool xQuestionHolds() {
    return QuestionHold::innermost != nullptr;
}

bool xRefuseDuringQuestion() {
    if (QuestionHold::innermost == nullptr) {
        return false;
    }
    xBeep();
    QuestionHold::innermost->bringForward();
    return true;
}

bool xCancelQuestion() {
    if (QuestionHold::innermost == nullptr) {
        return false;
    }
    QuestionHold::innermost->cancel();
    return true;
}

bool xAimedAtQuestion(const XEvent& event) {
    return QuestionHold::innermost != nullptr &&
           QuestionHold::innermost->inQuestion(event.xany.window);
}

bool xQuestionTakes(XEvent& event) {
    return QuestionHold::innermost != nullptr && QuestionHold::innermost->gate(event);
}

} // namespace qv
