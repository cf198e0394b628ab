/*
 * Turns the server's key repeat off for a scope and restores it only if it was on before.
 */
#include "support/no_key_repeat.h"

namespace qv::test {
namespace {

void SetRepeat(Display* display, int mode) {
    XKeyboardControl control{};
    control.auto_repeat_mode = mode;
    XChangeKeyboardControl(display, KBAutoRepeatMode, &control);
    // Xlib buffers requests; waiting here makes the setting take effect before the test presses a
    // key.
    XSync(display, False);
}

} // namespace

NoKeyRepeat::NoKeyRepeat(Display* display)
    : display(display) {
    if (display == nullptr) {
        return;
    }
    XKeyboardState state{};
    XGetKeyboardControl(display, &state);
    repeated = state.global_auto_repeat == AutoRepeatModeOn;
    SetRepeat(display, AutoRepeatModeOff);
}

NoKeyRepeat::~NoKeyRepeat() {
    if (display != nullptr && repeated) {
        SetRepeat(display, AutoRepeatModeOn);
    }
}

} // namespace qv::test
