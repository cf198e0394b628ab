#include "app/press_watch.h"

#include <array>
#include <cstddef>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace qv {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

Display* _watched = nullptr;
std::array<WireToEvent, 2> _convert{};
// Presses read by the connection, and the count when each kind was last found absent.
std::array<uint64_t, 2> _read{};
std::array<uint64_t, 2> _seen{};
std::array<bool, 2> _mayBeQueued{true, true};
uint64_t _walks = 0;

size_t Slot(PressKind kind) {
    return kind == PressKind::KEY ? 0 : 1;
}

// Xlib calls these for each press it reads off the wire; they only count and hand on to the
// converter they replaced, so nothing can escape into Xlib.
Bool ReadKeyPress(Display* display, XEvent* event, xEvent* wire) noexcept {
    ++_read[0];
    return _convert[0](display, event, wire);
}

Bool ReadButtonPress(Display* display, XEvent* event, xEvent* wire) noexcept {
    ++_read[1];
    return _convert[1](display, event, wire);
}

} // namespace

void WatchPresses(Display* display) {
    if (display == nullptr || display == _watched) {
        return;
    }
    _watched = display;
    _convert[0] = XESetWireToEvent(display, KeyPress, ReadKeyPress);
    _convert[1] = XESetWireToEvent(display, ButtonPress, ReadButtonPress);
    _mayBeQueued = {true, true};
}

bool PressMayBeQueued(Display* display, PressKind kind) {
    WatchPresses(display);
    (void)XEventsQueued(display, QueuedAfterFlush);
    const size_t k = Slot(kind);
    if (_read[k] != _seen[k]) {
        _seen[k] = _read[k];
        _mayBeQueued[k] = true;
    }
    return _mayBeQueued[k];
}

void NotePressQueued(PressKind kind, bool queued) {
    _mayBeQueued[Slot(kind)] = queued;
}

uint64_t PressQueueWalks() noexcept {
    return _walks;
}

void CountPressQueueWalk() noexcept {
    ++_walks;
}

} // namespace qv
