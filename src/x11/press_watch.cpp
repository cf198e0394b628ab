#include "x11/press_watch.h"

#include <array>
#include <cstddef>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

// Xlibint.h defines min and max as macros; in a unity build they would reach the standard
// headers of the files compiled after this one.
#undef min
#undef max

namespace qv {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

Display* _watched = nullptr;
std::array<WireToEvent, 2> _convert{};
// Presses read by the connection (keys, buttons), and per kind the count when it was last
// found absent.
std::array<uint64_t, 2> _read{};
std::array<uint64_t, 3> _seen{};
std::array<bool, 3> _mayBeQueued{true, true, true};
uint64_t _walks = 0;

size_t Slot(PressKind kind) {
    return static_cast<size_t>(kind);
}

// The wire count a kind follows.
size_t ReadSlot(PressKind kind) {
    return kind == PressKind::BUTTON ? 1 : 0;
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
    _mayBeQueued = {true, true, true};
}

namespace {

// Whether the counter still sees every press: another converter may have taken its place
// since (an input method may install its own). It is left in place, as it may hand presses
// on to the counter; the queue is then walked on every poll, as without the counter.
bool StillCounting(Display* display, int type, WireToEvent counter) {
    const WireToEvent current = XESetWireToEvent(display, type, counter);
    if (current != counter) {
        (void)XESetWireToEvent(display, type, current);
        return false;
    }
    return true;
}

} // namespace

bool PressMayBeQueued(Display* display, PressKind kind) {
    WatchPresses(display);
    const size_t k = Slot(kind);
    const size_t r = ReadSlot(kind);
    if (!StillCounting(display, r == 0 ? KeyPress : ButtonPress,
                       r == 0 ? ReadKeyPress : ReadButtonPress)) {
        return true;
    }
    // Whatever the server has sent is read, also while other events wait in the queue (a
    // flush-and-read would read nothing then): under load the queue is never empty, and an
    // Escape still in the connection would wait there until the command ended.
    XFlush(display);
    (void)XEventsQueued(display, QueuedAfterReading);
    if (_read[r] != _seen[k]) {
        _seen[k] = _read[r];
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

uint64_t KeyPressesRead() noexcept {
    return _read[0];
}

} // namespace qv
