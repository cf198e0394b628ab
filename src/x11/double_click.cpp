/*
 * Decides whether a button press completes a double click by comparing it with a single remembered
 * press that all widgets share, so a press on another widget in between breaks the pair.
 */
#include "x11/double_click.h"

#include <cstdlib>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

namespace qv {
namespace {

struct LastPress {
    const void* window = nullptr;
    uint32_t time = 0;
    int32_t x = 0;
    int32_t y = 0;
};

LastPress lastPress;

} // namespace

bool xIsDoubleClickAt(const void* window, uint32_t time, int32_t x, int32_t y) {
    if (window == nullptr) {
        return false;
    }
    // The unsigned subtraction stays right when the time wraps: 5 - 0xFFFFFFFB gives 10.
    if (window != lastPress.window) {
        lastPress.window = window;
    } else if (time - lastPress.time < DOUBLE_CLICK_MS &&
               std::abs(x - lastPress.x) <= DOUBLE_CLICK_SLOP &&
               std::abs(y - lastPress.y) <= DOUBLE_CLICK_SLOP) {
        lastPress.window = nullptr;
        return true;
    }
    // A press that completes no pair becomes the first half of the next one.
    lastPress.time = time;
    lastPress.x = x;
    lastPress.y = y;
    return false;
}

bool xIsDoubleClick(_WidgetRec* widget, const _XEvent* event) {
    if (widget == nullptr || event == nullptr) {
        return false;
    }
    const XButtonEvent& press = event->xbutton;
    // Server times are 32-bit milliseconds carried in an unsigned long.
    return xIsDoubleClickAt(widget, static_cast<uint32_t>(press.time), press.x, press.y);
}

} // namespace qv
