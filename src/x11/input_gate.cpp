#include "x11/input_gate.h"

#include <X11/Intrinsic.h>

#include "x11/accelerator_keys.h"
#include "x11/gone_window_keys.h"
#include "x11/new_window_keys.h"
#include "x11/question_hold.h"
#include "x11/readdressed_keys.h"

namespace qv {
namespace {

constexpr int GATED_TYPES[] = {KeyPress, KeyRelease, ButtonPress, ButtonRelease, FocusIn};

// The dispatchers the toolkit had for presses and keys, by event type; null until the gate is
// installed.
XtEventDispatchProc toolkitDispatchers[LASTEvent] = {};
Display* gatedDisplay = nullptr;
unsigned long passed = 0;

Boolean DispatchInput(XEvent* event) noexcept {
    if (event->type == FocusIn) {
        xNoteFocusArrived(*event);
        return toolkitDispatchers[FocusIn](event);
    }
    // A key sent on to a window just opened that went before it was read goes back; one typed
    // at the file dialog after a notebook's file was chosen goes to the notebook behind.
    xReturnKeyWhereWindowGone(*event);
    // One whose window went (or typed into no window as one went) goes to the notebook that
    // takes the keys now.
    (void)xAimKeyOfGoneWindow(*event);
    xAimChoiceKeyAtOrigin(*event);
    if (xQuestionTakes(*event) || xNewWindowTakes(*event)) {
        return True;
    }
    xAimEarlyKeyAtAccelerators(*event);
    ++passed;
    return toolkitDispatchers[event->type](event);
}

} // namespace

void xInstallInputGate(Display* display) {
    if (display == nullptr || display == gatedDisplay) {
        return;
    }
    gatedDisplay = display;
    xListenForKeysAtRoot(display);
    for (int type : GATED_TYPES) {
        toolkitDispatchers[type] = XtSetEventDispatcher(display, type, &DispatchInput);
    }
}

unsigned long xInputGatePassed() {
    return passed;
}

} // namespace qv
