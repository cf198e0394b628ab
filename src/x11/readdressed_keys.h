#pragma once

// Keys held while a notebook was being opened and sent on to its window once it had the focus
// wait in the connection's queue like any other; the window may go before they are read (a
// Control+W typed among them closes it at once). Each such key keeps the place it was typed
// at, and goes back there should the window it was sent to be gone when it is read, in the
// order typed: no key typed is lost with a window that was only just opened.

#include <X11/Xlib.h>

namespace qv {

// Where a key goes back to.
struct KeyAddress {
    Window window = 0;
    Window subwindow = 0;
    int x = 0;
    int y = 0;
};

// The address `key` carries now.
[[nodiscard]] KeyAddress xKeyAddress(const XKeyEvent& key);

// Gives `key` an address.
void xAddressKey(XKeyEvent& key, const KeyAddress& address);

// Notes that `key`, as now addressed, goes back to `back` should its window go first.
void xNoteReaddressedKey(const XKeyEvent& key, const KeyAddress& back);

// Called for every key about to be dispatched: one noted above whose window is gone (or going)
// is given back the address it was typed at.
void xReturnKeyWhereWindowGone(XEvent& event);

// Whether `window` is gone from the program or about to go: no widget, or one being destroyed.
[[nodiscard]] bool xWindowGoing(Display* display, Window window);

} // namespace qv
