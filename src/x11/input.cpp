#include "x11/input.h"

#include <algorithm>
#include <optional>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/trampoline.h"
#include "framework/scoped_value.h"
#include "x11/app_context.h"
#include "x11/app_dialogs.h"
#include "x11/cursor.h"
#include "x11/dialog.h"
#include "x11/double_click.h"
#include "x11/graphics.h"
#include "x11/key_codes.h"
#include "x11/port_base.h"
#include "x11/question_hold.h"
#include "x11/scroll_pane.h"
#include "x11/window.h"
#include "x11/window_port.h"
#include "x11/x_helpers.h"

namespace qv {

uint8_t _contextHelpMode = 0;
uint8_t _focusJustArrived = 0;
uint8_t _doubleClick = 0;
uint8_t _rightButtonClick = 0;
int32_t _helpTopicId = 0;
int32_t _lastCursorKind = 0;

namespace {

// The label of the context-help dialog that shows the text.
constexpr int32_t CONTEXT_HELP_TEXT_RID = 0x20015;
constexpr unsigned RIGHT_BUTTON = 3;
// The wheel turns as buttons 4 (up) and 5 (down); a notch scrolls three lines of about 16
// points, the arrows' step, as scrolled windows conventionally do.
constexpr unsigned WHEEL_UP_BUTTON = 4;
constexpr unsigned WHEEL_DOWN_BUTTON = 5;
constexpr int32_t LINES_PER_NOTCH = 3;
// Button 1 to 3 bits of a pointer state.
constexpr unsigned BUTTON_BITS = Button1Mask | Button2Mask | Button3Mask;

const XEvent* pressBeingHandled = nullptr;

// Where the pointer was at the last look, in which drawing area, and whether anything may
// have changed under it since: the look is repeated only when it may answer differently
// (the hit test walks the rows, and the idle timer asks many times a second).
struct CursorLook {
    Window area = 0;
    int x = 0;
    int y = 0;
    bool stale = true;
};
CursorLook _cursorLook;
// The help id of the last look, and the looks made (for tests).
int32_t _cursorHelpId = 0;
uint64_t _cursorTests = 0;
// The pointer was asked for since it last may have moved, and where it was then (in which
// drawing area, and whether it was on the screen of that area).
bool _pointerLookCurrent = false;
struct PointerSeen {
    Window area = 0;
    std::optional<PointerState> state;
};
PointerSeen _pointerSeen;

// Keeps the press in view for the click it starts, nested clicks included.
class PressScope {
public:
    explicit PressScope(const XEvent* press)
        : previous(pressBeingHandled) {
        pressBeingHandled = press;
    }
    ~PressScope() { pressBeingHandled = previous; }
    PressScope(const PressScope&) = delete;
    PressScope& operator=(const PressScope&) = delete;
    PressScope(PressScope&&) = delete;
    PressScope& operator=(PressScope&&) = delete;

private:
    const XEvent* previous = nullptr;
};

InternalWindowPort* windowPort(XtPointer client) {
    auto* half = static_cast<InternalPortBase*>(client);
    return half != nullptr && half->isPortType(iWINDOW_PORT)
               ? static_cast<InternalWindowPort*>(half)
               : nullptr;
}

void exposed(Widget /*widget*/, XtPointer client, XtPointer call) {
    auto* data = static_cast<XmDrawingAreaCallbackStruct*>(call);
    if (data == nullptr || data->reason != XmCR_EXPOSE || data->event == nullptr ||
        data->event->xexpose.count != 0) {
        return;
    }
    auto* port = static_cast<InternalWidgetPort*>(static_cast<InternalPortBase*>(client));
    // An expose the program sent itself names the invalid part; the server's name only the
    // last piece of what it uncovered, so those redraw everything.
    const XExposeEvent& e = data->event->xexpose;
    const oZone part{e.x, e.y, e.x + e.width, e.y + e.height, 0, 0};
    const ScopedValue<const oZone*> zone(_redrawZone, e.send_event != 0 ? &part : nullptr);
    // Redrawing everything draws whatever was invalidated before it too: the expose the idle
    // timer would send for that would only paint the same pixels again (as after an open,
    // whose invalidations come before the window is first exposed).
    if (e.send_event == 0) {
        if (InternalWindowPort* window = windowPort(client)) {
            window->invalidRegion.reset();
        }
    }
    port->redraw();
}

// A scroll's copy within the window could not take part of the picture (covered, or off the
// screen): the server names that part in a GraphicsExpose, which comes whenever it comes (the
// scroll does not wait for it), and the part is drawn again at idle time. When the window
// scrolled again after the copy it reports, the part has moved since: the whole window is.
void graphicsExposed(XtPointer client, const XGraphicsExposeEvent& e) {
    InternalWindowPort* port = windowPort(client);
    oWindow* window = port != nullptr ? port->window() : nullptr;
    if (window == nullptr) {
        return;
    }
    if (xScrolledSince(e.serial)) {
        window->invalidate(nullptr);
        return;
    }
    const oZone part{e.x, e.y, e.x + e.width, e.y + e.height, 0, 0};
    window->invalidate(&part);
}

void resizedArea(Widget widget, XtPointer client) {
    InternalWindowPort* port = windowPort(client);
    if (port == nullptr) {
        return;
    }
    Dimension w = 0;
    Dimension h = 0;
    XtVaGetValues(widget, XmNwidth, &w, XmNheight, &h, nullptr);
    port->resized(w, h);
}

void focused(XtPointer client) {
    // While a question runs, the focus goes back to it: nothing else takes input then.
    if (_inModalDialog || xQuestionHolds()) {
        if (QuestionHold::innermost != nullptr) {
            QuestionHold::innermost->bringForward();
        }
        _focusPort = nullptr;
        return;
    }
    _focusJustArrived = 1;
    InternalWindowPort* port = windowPort(client);
    if (port == nullptr || port == _focusPort) {
        return;
    }
    oWindow* window = port->window();
    if (window != nullptr && window->ready != 0) {
        if (window->isFloater()) {
            // The palette never keeps the focus: it goes back to the notebook that had it, or,
            // when none has had it since a question took it (a window manager handing it on as
            // the question went), to the notebook in front.
            if (_focusPort != nullptr) {
                _focusPort->raise(true);
            } else if (_frontWindow != nullptr && _frontWindow->port() != nullptr) {
                _frontWindow->port()->raise(true);
            }
        } else {
            if (_floaterPort != nullptr && _floaterPort != _focusPort) {
                _floaterPort->raise(false);
            }
            window->activate();
        }
    }
    _focusPort = port;
}

void keyPressed(XtPointer client, XEvent* event) {
    xSetModifierState(event->xkey.state);
    const int32_t code = xTranslateKeyEvent(event);
    InternalWindowPort* port = windowPort(client);
    if (code == 0 || port == nullptr) {
        return;
    }
    oWindow* window = port->window();
    if (window != nullptr && window->isFloater()) {
        window = _frontWindow;
        if (window == nullptr) {
            return;
        }
        if (InternalWindowPort* front = window->port()) {
            front->raise(true);
        }
    }
    if (window == nullptr || window->ready == 0 || window->content == nullptr) {
        return;
    }
    // A key belongs to the window it was typed at, also when that window is not the front
    // one (keys typed at it while a question was up reach it once the question is answered).
    if (window != _frontWindow) {
        window->activate();
    }
    (void)window->content->keyDown(code);
}

// The wheel scrolls a scrolled window as its bar's arrows do; elsewhere it does nothing (it
// is no click).
void wheelTurned(XtPointer client, bool down) {
    auto* port = dynamic_cast<InternalScrollWindowPort*>(static_cast<InternalPortBase*>(client));
    if (port == nullptr) {
        return;
    }
    // In pixels: the bar's own increment is in bar units, which shrink as the notebook grows.
    const int32_t step = WheelNotchPixels();
    (void)port->scrollToY(port->scrollY + (down ? step : -step), /*drawNow=*/true,
                          /*setBar=*/true);
}

void buttonPressed(Widget widget, XtPointer client, XEvent* event) {
    if (_focusJustArrived != 0) {
        _focusJustArrived = 0;
        XSync(xDisplay(), False);
        XEvent visibility{};
        if (XCheckTypedEvent(xDisplay(), VisibilityNotify, &visibility) != 0) {
            // This press raised the window; it does nothing inside it.
            return;
        }
    }
    xSetModifierState(event->xbutton.state);
    if (event->xbutton.button == WHEEL_UP_BUTTON || event->xbutton.button == WHEEL_DOWN_BUTTON) {
        wheelTurned(client, event->xbutton.button == WHEEL_DOWN_BUTTON);
        return;
    }
    _doubleClick = xIsDoubleClick(widget, event) ? 1 : 0;
    _rightButtonClick = event->xbutton.button == RIGHT_BUTTON ? 1 : 0;
    auto* port = static_cast<InternalWidgetPort*>(static_cast<InternalPortBase*>(client));
    if (port == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "iwp");
        return;
    }
    const PressScope scope(event);
    port->click(event->xbutton.x, event->xbutton.y);
}

void windowClosed(XtPointer client) {
    InternalWindowPort* port = windowPort(client);
    if (port == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "iwp && iwp->isPortType( iWINDOW_PORT )");
        return;
    }
    if (port->shell == xTopShell) {
        return;
    }
    // While a question runs, closing any notebook ends the question as cancelled and keeps the
    // window: the command asking may be that notebook's own.
    if (xCancelQuestion()) {
        return;
    }
    if (_inModalDialog) {
        _dialogResult = 0;
        return;
    }
    oWindow* window = port->window();
    if (window != nullptr) {
        (void)window->close();
    }
    if (_openWindowCount <= 0 && !xPluginMode()) {
        xRunQuit();
    }
}

// The trampolines handed to Xt. A port's widgets can outlive it in plug-in mode, so each
// first checks that its port still exists.
void xExposeCB(Widget widget, XtPointer client, XtPointer call) noexcept {
    if (!xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] { exposed(widget, client, call); });
}
void xResizeCB(Widget widget, XtPointer client, XtPointer /*call*/) noexcept {
    if (!xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] {
        if (XtIsRealized(widget)) {
            resizedArea(widget, client);
        }
    });
}
void xFocusCB(Widget widget, XtPointer client, XtPointer /*call*/) noexcept {
    if (!xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] {
        if (XtIsRealized(widget)) {
            focused(client);
        }
    });
}
void xKeyPressEH(Widget widget, XtPointer client, XEvent* event, Boolean* /*go*/) noexcept {
    if (!xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] {
        if (XtIsRealized(widget)) {
            keyPressed(client, event);
        }
    });
}
void xKeyReleaseEH(Widget /*widget*/, XtPointer /*client*/, XEvent* /*event*/,
                   Boolean* /*go*/) noexcept {
    xTrampoline([] { xSetModifierState(0); });
}
void xButtonReleaseEH(Widget /*widget*/, XtPointer /*client*/, XEvent* event,
                      Boolean* /*go*/) noexcept {
    xTrampoline([&] { xSetModifierState(event->xbutton.state); });
}
void xButtonPressEH(Widget widget, XtPointer client, XEvent* event, Boolean* /*go*/) noexcept {
    if (!xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] {
        if (XtIsRealized(widget)) {
            buttonPressed(widget, client, event);
        }
    });
}
// Only makes the server report visibility changes, which a raising click looks for.
void xVisibilityEH(Widget /*widget*/, XtPointer /*client*/, XEvent* /*event*/,
                   Boolean* /*go*/) noexcept {
}
// Only makes the server report that the pointer moved, once until the next look at it: the
// run loop takes any event as input, so a quiet program need not ask where the pointer is.
// A move sends one hint until the pointer is asked for again: whichever loop takes the hint
// (a dialog's included), the next look asks the server.
void xMotionHintEH(Widget /*widget*/, XtPointer /*client*/, XEvent* /*event*/,
                   Boolean* /*go*/) noexcept {
    xCursorMayHaveChanged();
}
void xGraphicsExposeEH(Widget /*widget*/, XtPointer client, XEvent* event,
                       Boolean* /*go*/) noexcept {
    if (event->type != GraphicsExpose || !xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] { graphicsExposed(client, event->xgraphicsexpose); });
}
void xDeleteWindowCB(Widget /*shell*/, XtPointer client, XtPointer /*call*/) noexcept {
    if (!xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] { windowClosed(client); });
}

} // namespace

int32_t WheelNotchPixels() {
    return std::max(_screenResolution, 1) * LINES_PER_NOTCH;
}

void xRegisterItemCallbacks(InternalWidgetPort* port) {
    Widget area = port->drawArea();
    if (area == nullptr) {
        return;
    }
    auto* client = static_cast<InternalPortBase*>(port);
    XtAddEventHandler(area, ButtonPressMask, False, xButtonPressEH, client);
    XtAddEventHandler(area, ButtonReleaseMask, False, xButtonReleaseEH, client);
    XtAddCallback(area, XmNexposeCallback, xExposeCB, client);
}

void xRegisterWindowCallbacks(InternalWindowPort* port) {
    Widget area = port->drawArea();
    if (area == nullptr) {
        return;
    }
    // A window's drawing area takes clicks and exposures as a dialog item does, and more.
    xRegisterItemCallbacks(port);
    auto* client = static_cast<InternalPortBase*>(port);
    if (!xPluginMode()) {
        XtAddCallback(area, XmNresizeCallback, xResizeCB, client);
    }
    if (port->form != nullptr) {
        XtAddCallback(port->form, XmNfocusCallback, xFocusCB, client);
    }
    XtAddEventHandler(area, KeyPressMask, False, xKeyPressEH, client);
    XtAddEventHandler(area, KeyReleaseMask, False, xKeyReleaseEH, client);
    XtAddEventHandler(area, VisibilityChangeMask, False, xVisibilityEH, client);
    XtAddEventHandler(area, PointerMotionMask | PointerMotionHintMask, False, xMotionHintEH,
                      client);
    XtAddEventHandler(area, NoEventMask, True, xGraphicsExposeEH, client);
}

const XEvent* xPressBeingHandled() {
    return pressBeingHandled;
}

void xAddDeleteWindowCallback(Widget shell, InternalWindowPort* port) {
    Atom deleteWindow = XInternAtom(xDisplay(), "WM_DELETE_WINDOW", False);
    (void)XInternAtom(xDisplay(), "WM_PROTOCOLS", False);
    XmAddWMProtocolCallback(shell, deleteWindow, xDeleteWindowCB,
                            static_cast<InternalPortBase*>(port));
}

int32_t oWidget::trackDrag(const DragCallback& move, const DragEndCallback& end,
                           const DragCallback& /*feedback*/) {
    auto* half = dynamic_cast<InternalWidgetPort*>(nativePort);
    Widget area = half != nullptr ? half->drawArea() : nullptr;
    std::optional<PointerState> pointer = xPointerIn(area);
    if (!pointer) {
        return end ? end({-originX, -originY}) : 0;
    }
    PointerState at = *pointer;
    const unsigned buttons = at.state & BUTTON_BITS;
    int32_t lastX = -1;
    int32_t lastY = -1;
    while (buttons != 0) {
        XEvent event{};
        XtAppNextEvent(xAppContext(), &event);
        // Through the input gate (input_gate.h), as every press and key the program reads.
        XtDispatchEvent(&event);
        pointer = xPointerIn(area);
        if (!pointer || (pointer->state & BUTTON_BITS) != buttons) {
            break;
        }
        at = *pointer;
        if (at.x != lastX || at.y != lastY) {
            lastX = at.x;
            lastY = at.y;
            xSetModifierState(at.state);
            if (move) {
                move({at.x - originX, at.y - originY});
            }
        }
    }
    return end ? end({at.x - originX, at.y - originY}) : 0;
}

void xSetContextHelp(bool on) {
    const uint8_t mode = on ? 1 : 0;
    if (_contextHelpMode == mode) {
        return;
    }
    _contextHelpMode = mode;
    _lastCursorKind = -1;
    _cursorLook.stale = true;
    _pointerLookCurrent = false;
    const unsigned long cursor = on ? xContextHelpCursor() : xNormalCursor();
    xForEachPort(
        [cursor](InternalPortBase& half) {
            static_cast<InternalWindowPort&>(half).setCursor(cursor, /*onShell=*/false);
            return true;
        },
        iWINDOW_PORT | iSCROLLWINDOW_PORT);
}

void xCursorMayHaveChanged() noexcept {
    _cursorLook.stale = true;
    _pointerLookCurrent = false;
}

void xCursorShapeMayHaveChanged() noexcept {
    _cursorLook.stale = true;
}

bool xCursorLookIsCurrent() noexcept {
    return _pointerLookCurrent;
}

uint64_t xCursorTests() noexcept {
    return _cursorTests;
}

void xDrawExposedWindows() {
    Display* display = xDisplay();
    if (display == nullptr) {
        return;
    }
    XSync(display, False);
    XEvent event{};
    while (XCheckMaskEvent(display, ExposureMask, &event) != 0) {
        (void)XtDispatchEvent(&event);
    }
}

int32_t xUpdateCursor(oWindow* window) {
    if (_contextHelpMode != 0 || window == nullptr || window->content == nullptr) {
        return 0;
    }
    oPane* content = window->content;
    auto* half = dynamic_cast<InternalWindowPort*>(content->nativePort);
    Widget area = half != nullptr ? half->drawArea() : nullptr;
    if (area == nullptr || XtWindow(area) == 0) {
        xAssertFailed(__FILE__, __LINE__, "iwp");
        return 0;
    }
    // Asking the server is a round trip: the pointer's place is asked for only when it may
    // have moved (a motion hint, a click, a window change), not after a key or a drawing.
    if (!_pointerLookCurrent || _pointerSeen.area != XtWindow(area)) {
        _pointerSeen = PointerSeen{XtWindow(area), xPointerIn(area)};
        _pointerLookCurrent = true;
    }
    const std::optional<PointerState> pointer = _pointerSeen.state;
    if (!pointer) {
        return 0;
    }
    const oPoint point{pointer->x - content->originX, pointer->y - content->originY};
    if (!oPtInZone(content->bounds, point)) {
        return 0;
    }
    if (!_cursorLook.stale && _lastCursorKind >= 0 && _cursorLook.area == XtWindow(area) &&
        _cursorLook.x == pointer->x && _cursorLook.y == pointer->y) {
        return _cursorHelpId;
    }
    _cursorLook = CursorLook{XtWindow(area), pointer->x, pointer->y, false};
    const CursorAnswer answer = content->adjustCursor(point);
    ++_cursorTests;
    _cursorHelpId = answer.helpId;
    if (answer.kind != _lastCursorKind) {
        _lastCursorKind = answer.kind;
        XDefineCursor(xDisplay(), XtWindow(area), xCursorForKind(answer.kind));
    }
    return answer.helpId;
}

void xContextHelpClick(oWindow* window, oPoint point) {
    if (_contextHelpMode == 0 || window == nullptr || window->content == nullptr) {
        return;
    }
    oPane* content = window->content;
    const CursorAnswer answer =
        content->adjustCursor({point.x - content->originX, point.y - content->originY});
    _helpTopicId = answer.helpId;
    if (_helpTopicId != 0) {
        (void)RunxoContextHelpDialog(nullptr);
    }
}

void xShowContextHelpText() {
    (void)xSetItemText(CONTEXT_HELP_TEXT_RID, xErrorMessageText(_helpTopicId));
}

} // namespace qv
