#include "x11/paste_wait.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "base/bell.h"
#include "base/trampoline.h"
#include "x11/app_context.h"
#include "x11/graphics.h"

namespace qv {
namespace {

// The events a waiting paste takes off the queue: the ones that draw and fit the windows, and
// the presses it answers itself. The predicate may call nothing of Xlib.
Bool IsTakenDuringPaste(Display* /*display*/, XEvent* event, XPointer /*unused*/) noexcept {
    switch (event->type) {
    case Expose:
    case GraphicsExpose:
    case NoExpose:
    case ConfigureNotify:
    case KeyPress:
    case ButtonPress:
        return True;
    default:
        return False;
    }
}

// Whether a press taken during a paste stops it. A modifier alone (the Control of the paste's
// own Ctrl+V, pressed again) says nothing; any other press rings the bell.
bool PressStopsPaste(XEvent& press) {
    if (press.type == KeyPress) {
        const KeySym key = XLookupKeysym(&press.xkey, 0);
        if (key == XK_Escape) {
            return true;
        }
        if (IsModifierKey(key)) {
            return false;
        }
    }
    xBeep();
    return false;
}

} // namespace

PasteWaitTurn xServePasteWait() {
    Display* d = xDisplay();
    if (d == nullptr) {
        return PasteWaitTurn::GOES_ON;
    }
    XEvent event{};
    while (XCheckIfEvent(d, &event, IsTakenDuringPaste, nullptr) != 0) {
        if (event.type == KeyPress || event.type == ButtonPress) {
            if (PressStopsPaste(event)) {
                return PasteWaitTurn::ESCAPE;
            }
            continue;
        }
        (void)XtDispatchEvent(&event);
    }
    // What the exposures and earlier changes left to redraw is drawn now, as the run loop's
    // timer would; the front window's idle work waits for the end of the paste.
    xTrampoline([] { xRunIdleUpdate(false); });
    return PasteWaitTurn::GOES_ON;
}

} // namespace qv
