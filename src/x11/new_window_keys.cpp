#include "x11/new_window_keys.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "x11/accelerator_keys.h"
#include "x11/app_context.h"
#include "x11/file_dialog.h"
#include "x11/focus_request.h"
#include "x11/gone_window_keys.h"
#include "x11/graphics.h"
#include "x11/menu_window.h"
#include "x11/port_base.h"
#include "x11/question_hold.h"
#include "x11/readdressed_keys.h"
#include "x11/typed_ahead_keys.h"
#include "x11/window.h"
#include "x11/window_order.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// The hold, from the command that opens a notebook until it ends; `holding` false while none.
struct Waiting {
    bool holding = false;
    // The window being opened; null while its file is still being read.
    InternalWindowPort* port = nullptr;
    Widget shell = nullptr;
    // Put into a frame by a window manager: on the screen only once its frame is.
    bool framed = false;
    bool mapped = false;
    // Keys stamped before this were typed before the file was chosen (0: every key is held).
    Time from = 0;
    // Held from a file's choice, before any window came.
    bool fromChoice = false;
    XtIntervalId hidden = 0;
};
Waiting waiting;

// The window last opened, from its first focus until a key typed reaches it: a window manager
// may still give it the focus again as it settles, after a click elsewhere the user made in
// the same burst.
struct JustOpened {
    Widget shell = nullptr;
    Window window = 0;
    // The server's time of the last input read as it had its first focus.
    Time at = 0;
};
JustOpened justOpened;

// The window just opened while it is still the program's.
Widget JustOpenedShell(Display* display) {
    if (justOpened.shell == nullptr ||
        XtWindowToWidget(display, justOpened.window) != justOpened.shell ||
        justOpened.shell->core.being_destroyed != 0) {
        justOpened = {};
    }
    return justOpened.shell;
}
// The hold from a file's choice ended before its notebook came: none is held for it.
bool choiceHoldEnded = false;

// The file dialog a file was last chosen in, which goes as the choice is taken: a key typed at
// it after the choice goes to the notebook the command came from, the window that had the keys
// before it, whenever it is read.
struct ChosenIn {
    Time from = 0;
    std::vector<Window> windows;
    Window origin = 0;
};
ChosenIn chosenIn;

// The shell's own notices: the focus, when it comes on the screen or goes, its state.
constexpr EventMask SHELL_EVENTS =
    FocusChangeMask | StructureNotifyMask | VisibilityChangeMask | PropertyChangeMask;

void ShellEH(Widget shell, XtPointer client, XEvent* event, Boolean* go) noexcept;
void ShellDestroyedCB(Widget shell, XtPointer client, XtPointer call) noexcept;

void StopWatchingShell() {
    if (waiting.hidden != 0) {
        XtRemoveTimeOut(waiting.hidden);
        waiting.hidden = 0;
    }
    if (waiting.shell != nullptr) {
        XtRemoveEventHandler(waiting.shell, SHELL_EVENTS, False, ShellEH, nullptr);
        XtRemoveCallback(waiting.shell, XtNdestroyCallback, ShellDestroyedCB, nullptr);
    }
    waiting.port = nullptr;
    waiting.shell = nullptr;
    waiting.framed = false;
    waiting.mapped = false;
}

// The keys held go on, in the order typed; while a question runs they wait for its end, which
// puts them back itself.
void LetKeysGo() {
    if (!xQuestionHolds()) {
        xPutBackTypedKeys();
    }
}

// The top-level shell holding a window of the program; null for another program's window.
Widget TopShellOf(Widget widget) {
    while (widget != nullptr && !XtIsShell(widget)) {
        widget = XtParent(widget);
    }
    return widget;
}

// The hold ends without the new window: every key goes back where it was typed.
void GoBack() {
    choiceHoldEnded = waiting.fromChoice && waiting.shell == nullptr;
    StopWatchingShell();
    waiting = {};
    LetKeysGo();
}

// The window has the focus: every key held was typed for it. Each keeps where it goes back to
// should the window go before it is read.
void Arrived() {
    InternalWindowPort* port = waiting.port;
    justOpened = {waiting.shell, XtWindow(waiting.shell),
                  XtLastTimestampProcessed(XtDisplay(waiting.shell))};
    xReaddressTypedKeys([port](XEvent& key) {
        const KeyAddress back = xKeyAddress(key.xkey);
        xAimKeyAtWindowShell(key, *port);
        xNoteReaddressedKey(key.xkey, back);
    });
    StopWatchingShell();
    waiting = {};
    LetKeysGo();
}

// On the screen without the focus: nobody may give it (no window manager, or one that does
// not focus new windows), so the window takes it, as it does when opened without one.
void TakeFocus(Widget shell) {
    xGiveFocus(XtDisplay(shell), XtWindow(shell));
}

bool FocusCameIn(const XFocusChangeEvent& focus) {
    // Pointer notices tell where keys go with the focus on the root, not on this window.
    return focus.detail != NotifyPointer && focus.detail != NotifyPointerRoot &&
           focus.detail != NotifyDetailNone;
}

// Whether the window manager has minimized or withdrawn the window: its WM_STATE says so.
bool MinimizedOrWithdrawn(Widget shell) {
    Display* display = XtDisplay(shell);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, XtWindow(shell), wmState, 0, 1, False, wmState, &type, &format,
                           &count, &after, &data) != Success) {
        return false;
    }
    const bool gone = data != nullptr && format == 32 && count == 1 &&
                      (*reinterpret_cast<const long*>(data) == IconicState ||
                       *reinterpret_cast<const long*>(data) == WithdrawnState);
    if (data != nullptr) {
        XFree(data);
    }
    return gone;
}

// Whether the notice of the shell's focus waits in the queue already.
Bool IsFocusOf(Display* /*display*/, XEvent* event, XPointer shell) noexcept {
    return event->type == FocusIn &&
                   event->xfocus.window == *reinterpret_cast<const Window*>(shell) &&
                   FocusCameIn(event->xfocus)
               ? True
               : False;
}

// Hidden on the screen for the bound of time: unless its focus notice waits to be read, it
// will not get the focus soon; the keys go back where the user can see them.
void HiddenTooLongTO(XtPointer /*client*/, XtIntervalId* /*id*/) noexcept {
    waiting.hidden = 0;
    if (waiting.shell == nullptr) {
        return;
    }
    Display* display = XtDisplay(waiting.shell);
    XSync(display, False);
    Window window = XtWindow(waiting.shell);
    XEvent event{};
    if (XCheckIfEvent(display, &event, &IsFocusOf, reinterpret_cast<XPointer>(&window)) != 0) {
        XPutBackEvent(display, &event);
        return;
    }
    GoBack();
}

void NoteVisibility(Widget shell, int state) {
    if (!waiting.framed) {
        return;
    }
    if (state != VisibilityFullyObscured) {
        if (waiting.hidden != 0) {
            XtRemoveTimeOut(waiting.hidden);
            waiting.hidden = 0;
        }
        TakeFocus(shell);
    } else if (waiting.hidden == 0) {
        waiting.hidden =
            XtAppAddTimeOut(xAppContext(), NEW_WINDOW_HIDDEN_BOUND, HiddenTooLongTO, nullptr);
    }
}

// The window went on the server's side before it had the focus: the keys go back, and the
// notebook behind is in front again.
void DestroyedByAnother(Widget shell) {
    xNoteShellDestroyed(shell);
    const oWindow* gone = waiting.port != nullptr ? waiting.port->window() : nullptr;
    GoBack();
    if (_frontWindow != nullptr && _frontWindow == gone) {
        if (oWindow* top = xTopShownWindow()) {
            top->focus();
            top->activate();
        }
    }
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
        waiting.mapped = true;
        if (!waiting.framed) {
            TakeFocus(shell);
        }
        return;
    case DestroyNotify:
        // Another client destroyed its window (the program's own close destroys the widget,
        // which stops the watch first).
        if (event->xdestroywindow.window == XtWindow(shell)) {
            DestroyedByAnother(shell);
        }
        return;
    case UnmapNotify:
        // Taken off the screen before it had the focus: minimized, or withdrawn.
        if (waiting.mapped) {
            GoBack();
        }
        return;
    case VisibilityNotify:
        NoteVisibility(shell, event->xvisibility.state);
        return;
    case PropertyNotify:
        if (event->xproperty.atom == XInternAtom(XtDisplay(shell), "WM_STATE", False) &&
            MinimizedOrWithdrawn(shell)) {
            GoBack();
        }
        return;
    default:
        return;
    }
}

// Gone before it had the focus: the keys go back to the windows they were typed at.
void ShellDestroyedCB(Widget /*shell*/, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    GoBack();
}

// The drawing area of the notebook in front, where a command that opens another comes from.
Window FrontNotebookArea() {
    InternalWindowPort* port = _frontWindow != nullptr ? _frontWindow->port() : nullptr;
    Widget area = port != nullptr ? port->drawArea() : nullptr;
    return area != nullptr ? XtWindow(area) : 0;
}

// Whether `a` was stamped before `b` by the server's 32-bit clock, which wraps around.
bool StampedBefore(Time a, Time b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) -
                                     static_cast<std::uint32_t>(b)) < 0;
}

// The notebook window (not the palette) an event is aimed at; null for any other.
const oWindow* NotebookAimedAt(const XEvent& event, Widget& shell) {
    Widget widget = XtWindowToWidget(event.xany.display, event.xany.window);
    shell = TopShellOf(widget);
    if (shell == nullptr || shell == waiting.shell || XtIsOverrideShell(shell)) {
        return nullptr;
    }
    InternalWindowPort* port = xWindowPortOfWidget(widget);
    const oWindow* window = port != nullptr && port->shell == shell ? port->window() : nullptr;
    return window != nullptr && !window->isFloater() ? window : nullptr;
}

// Whether a key is addressed to the window being opened itself.
bool ToWindowBeingOpened(const XEvent& event) {
    return waiting.shell != nullptr &&
           TopShellOf(XtWindowToWidget(event.xany.display, event.xkey.window)) == waiting.shell;
}

// After a click into a notebook (one that ends a hold among them), the keys typed after the
// click are that notebook's, wherever the server sent them before it had the focus there: to
// the notebook that had it, to a window being opened (which a window manager may still give the
// focus once it maps). Until the next click.
struct ClickedAway {
    // The click, put back to act after the keys typed before it: read again, it is no next one.
    Time at = 0;
    Window pressedIn = 0;
    // The clicked notebook's shell, and its window to tell it is still the same.
    Widget clicked = nullptr;
    Window clickedWindow = 0;
    // The window that was being opened; null once it went.
    Widget opened = nullptr;
    // The notebook that had the focus as the user clicked: the keys the server sent there
    // after the click are the ones the click is for.
    Widget focused = nullptr;
    // A key typed after the click reached the clicked notebook itself: the server sends the
    // keys there now.
    bool reached = false;
    // The clicked notebook has had the focus since.
    bool focusCame = false;
    // The window opened had had its first focus before the click: a window manager may give it
    // the focus once more as it settles, but once the user's keys reached the clicked notebook
    // there, the focus going back to it is the user's own move.
    bool openedHadFocus = false;
};
std::optional<ClickedAway> clickedAway;

void OpenedFocusEH(Widget shell, XtPointer client, XEvent* event, Boolean* go) noexcept;
void OpenedDestroyedCB(Widget shell, XtPointer client, XtPointer call) noexcept;

void StopClickedAway() {
    if (clickedAway && clickedAway->opened != nullptr) {
        XtRemoveEventHandler(clickedAway->opened, FocusChangeMask, False, OpenedFocusEH, nullptr);
        XtRemoveCallback(clickedAway->opened, XtNdestroyCallback, OpenedDestroyedCB, nullptr);
    }
    clickedAway.reset();
}

// The clicked notebook's port while it is still open.
InternalWindowPort* ClickedPort() {
    if (!clickedAway || clickedAway->clicked == nullptr ||
        XtWindowToWidget(xgGraph.xoDisplay, clickedAway->clickedWindow) != clickedAway->clicked ||
        xWindowGoneForKeys(xgGraph.xoDisplay, clickedAway->clickedWindow)) {
        return nullptr;
    }
    InternalWindowPort* port = xWindowPortOfWidget(clickedAway->clicked);
    return port != nullptr && port->shell == clickedAway->clicked ? port : nullptr;
}

// The window being opened gets the focus after the click (from a window manager that focuses
// every window it maps): the user clicked elsewhere after the command, so it goes back there.
void OpenedFocusEH(Widget shell, XtPointer /*client*/, XEvent* event, Boolean* /*go*/) noexcept {
    if (event->type != FocusIn || !FocusCameIn(event->xfocus) || !clickedAway ||
        shell != clickedAway->opened) {
        return;
    }
    if (InternalWindowPort* port = ClickedPort()) {
        port->raise(true);
    }
}

void OpenedDestroyedCB(Widget shell, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    if (clickedAway && shell == clickedAway->opened) {
        XtRemoveEventHandler(shell, FocusChangeMask, False, OpenedFocusEH, nullptr);
        clickedAway->opened = nullptr;
    }
}

// The window just opened, when the click came in the same burst as the command: a click
// typed well after it was settled leaves it to the user.
Widget JustOpenedBefore(const XEvent& press) {
    Widget shell = JustOpenedShell(press.xany.display);
    return shell != nullptr &&
                   StampedBefore(press.xbutton.time, justOpened.at + JUST_OPENED_SETTLE_BOUND)
               ? shell
               : nullptr;
}

void StartClickedAway(const XEvent& press, Widget clicked) {
    StopClickedAway();
    Widget opened = waiting.shell != nullptr ? waiting.shell : JustOpenedBefore(press);
    if (opened == clicked) {
        opened = nullptr;
    }
    clickedAway = ClickedAway{press.xbutton.time,
                              press.xbutton.window,
                              clicked,
                              XtWindow(clicked),
                              opened,
                              _focusPort != nullptr ? _focusPort->shell : nullptr};
    clickedAway->openedHadFocus = opened != nullptr && opened != waiting.shell;
    if (opened != nullptr) {
        XtAddEventHandler(opened, FocusChangeMask, False, OpenedFocusEH, nullptr);
        XtAddCallback(opened, XtNdestroyCallback, OpenedDestroyedCB, nullptr);
    }
}

bool IsPaletteShell(Widget shell) {
    InternalWindowPort* port = shell != nullptr ? xWindowPortOfWidget(shell) : nullptr;
    const oWindow* window = port != nullptr && port->shell == shell ? port->window() : nullptr;
    return window != nullptr && window->isFloater();
}

// A key typed after the click goes to the clicked notebook.
void AimKeyAfterClickAway(XEvent& event) {
    if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.send_event != False ||
        StampedBefore(event.xkey.time, clickedAway->at)) {
        return;
    }
    InternalWindowPort* port = ClickedPort();
    if (port == nullptr) {
        StopClickedAway();
        return;
    }
    Widget shell = TopShellOf(XtWindowToWidget(event.xany.display, event.xkey.window));
    if (shell == clickedAway->clicked) {
        clickedAway->reached = true;
        return;
    }
    // A posted menu, a dialog: where the user put the keys.
    const bool toOpened = shell != nullptr && shell == clickedAway->opened;
    const bool toFocused =
        !clickedAway->reached && shell != nullptr && shell == clickedAway->focused;
    // A window manager may pass the focus through the palette on its way to the clicked
    // notebook; the palette hands its keys to the notebook in front, which may still be the
    // one just opened.
    const bool toPalette = !clickedAway->reached && IsPaletteShell(shell);
    if (toOpened || toFocused || toPalette) {
        xAimKeyAtWindowShell(event, *port);
    }
}

// A click into another notebook: the user works there; the keys held go back before it.
bool ClickedElsewhere(const XEvent& event) {
    Widget shell = nullptr;
    if (NotebookAimedAt(event, shell) == nullptr) {
        return false;
    }
    XEvent press = event;
    XPutBackEvent(event.xany.display, &press);
    StartClickedAway(event, shell);
    GoBack();
    return true;
}

// Every window of a widget tree, popups included.
void NoteWindowsOf(Widget widget, std::vector<Window>& windows) {
    // A gadget draws in its parent's window and holds no popups.
    if (widget == nullptr || !XtIsWidget(widget)) {
        return;
    }
    if (XtWindow(widget) != 0) {
        windows.push_back(XtWindow(widget));
    }
    if (XtIsComposite(widget)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(widget, XtNchildren, &children, XtNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) {
            NoteWindowsOf(children[i], windows);
        }
    }
    for (Cardinal i = 0; i < widget->core.num_popups; ++i) {
        NoteWindowsOf(widget->core.popup_list[i], windows);
    }
}

} // namespace

void xHoldKeysForNewWindow(InternalWindowPort* port) {
    // A window inside a browser's takes the browser's keys, not the focus of its own.
    if (port == nullptr || port->shell == nullptr || port == waiting.port || xPluginMode() ||
        choiceHoldEnded) {
        return;
    }
    // Keys held for an earlier window still being opened, or since the file was chosen, go to
    // this one: they were typed after the command that opened it too.
    const Waiting before = waiting;
    StopWatchingShell();
    waiting.holding = true;
    waiting.from = before.holding ? before.from : 0;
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
        waiting.mapped = true;
        TakeFocus(waiting.shell);
    }
}

void xHoldKeysFromFileChoice(Time chosenAt, Window dialog) {
    if (xPluginMode() || waiting.holding) {
        return;
    }
    waiting.holding = true;
    waiting.fromChoice = true;
    waiting.from = chosenAt;
    chosenIn.from = chosenAt;
    chosenIn.origin = FrontNotebookArea();
    chosenIn.windows.clear();
    NoteWindowsOf(XtWindowToWidget(xgGraph.xoDisplay, dialog), chosenIn.windows);
}

void xAimChoiceKeyAtOrigin(XEvent& event) {
    // Only keys typed: the toolkit makes key events of its own for the dialog (with no key).
    if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.send_event != False ||
        event.xkey.keycode == 0 || chosenIn.windows.empty() ||
        StampedBefore(event.xkey.time, chosenIn.from) ||
        std::find(chosenIn.windows.begin(), chosenIn.windows.end(), event.xkey.window) ==
            chosenIn.windows.end()) {
        return;
    }
    if (chosenIn.origin == 0 || xWindowGoing(event.xany.display, chosenIn.origin)) {
        return;
    }
    xAddressKey(event.xkey, {chosenIn.origin, 0, 0, 0});
}

KeysHeldFromFileChoice::KeysHeldFromFileChoice() {
    const FileChoice choice = xLastFileChoice();
    if (choice.dialog != 0) {
        xHoldKeysFromFileChoice(choice.time, choice.dialog);
    }
}

void xEndKeysHeldFromFileChoice() {
    if (waiting.holding && waiting.shell == nullptr && waiting.fromChoice) {
        GoBack();
    }
    choiceHoldEnded = false;
}

bool xNewWindowTakes(XEvent& event) {
    if (event.type == ButtonPress) {
        const bool again = clickedAway && event.xbutton.time == clickedAway->at &&
                           event.xbutton.window == clickedAway->pressedIn;
        Widget shell = nullptr;
        if (!again) {
            StopClickedAway();
        }
        // Without a window manager the focus follows the click only once the program has read
        // it: keys typed after it still went to the window that had the focus.
        if (!again && !waiting.holding && NotebookAimedAt(event, shell) != nullptr) {
            StartClickedAway(event, shell);
        }
    } else if (clickedAway) {
        AimKeyAfterClickAway(event);
    }
    if (event.type == KeyPress && justOpened.shell != nullptr &&
        !IsModifierKey(XLookupKeysym(&event.xkey, 0)) &&
        TopShellOf(XtWindowToWidget(event.xany.display, event.xkey.window)) ==
            JustOpenedShell(event.xany.display)) {
        // Typed at: the user works there.
        justOpened = {};
    }
    if (!waiting.holding) {
        return false;
    }
    if (event.type == ButtonPress) {
        return ClickedElsewhere(event);
    }
    if ((event.type != KeyPress && event.type != KeyRelease) ||
        (waiting.from != 0 && StampedBefore(event.xkey.time, waiting.from))) {
        return false;
    }
    // A key sent on to the window being opened before its first focus (one typed into no
    // window, or at a notebook that went, as it came) waits with the others: the toolkit drops a
    // key dispatched to a window that has not had the focus yet. The window's keys the server
    // sends come after its focus notice; a dialog's, a posted menu's go where they are sent.
    Widget shell = nullptr;
    if (!ToWindowBeingOpened(event) && NotebookAimedAt(event, shell) == nullptr) {
        return false;
    }
    xHoldTypedKey(event);
    return true;
}

void xNoteFocusArrived(const XEvent& event) {
    if (!clickedAway || event.type != FocusIn || !FocusCameIn(event.xfocus)) {
        return;
    }
    Widget shell = TopShellOf(XtWindowToWidget(event.xany.display, event.xfocus.window));
    if (shell == clickedAway->clicked) {
        clickedAway->focusCame = true;
        return;
    }
    const bool settling =
        shell == clickedAway->opened && !(clickedAway->openedHadFocus && clickedAway->reached);
    if (shell != nullptr && !settling && clickedAway->focusCame && !XtIsOverrideShell(shell)) {
        // The focus went on from the clicked notebook (by the keyboard, or the program's own
        // choice): keys typed after it are where it went.
        StopClickedAway();
    }
}

bool xKeysWaitForNewWindow() {
    return waiting.holding;
}

} // namespace qv
