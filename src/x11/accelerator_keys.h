#pragma once

// Keys pressed at a notebook before the server knew its menus' accelerators. A window shows
// with its menu bar alone and makes its pulldowns once it is up (menus.h); the server sends a
// chord to an item's accelerator only from the moment it holds the grab the item asks for. A
// key it took before then came to the window under the pointer, and the toolkit hands a key
// that came to the drawing area with the focus to that drawing area, whatever accelerators the
// window has by the time the key is read: a Ctrl+O typed at a notebook as it showed, with the
// pointer over it, reached the notebook, which has no command for it, and was lost without a
// sound. Such a key is addressed to the window's shell instead, as the server addresses a key
// typed with the pointer outside the window: the toolkit then gives a chord to the accelerator
// the window has now, and any other key to the drawing area with the focus, as before.

#include <X11/Xlib.h>

namespace qv {

// Readdresses a key press to its window's shell when the server took it before it held the
// window's accelerators; makes the window's pulldowns first if they are still to be made.
// Anything else is left as it is.
void xAimEarlyKeyAtAccelerators(XEvent& event);

class InternalWindowPort;

// Addresses a key to the window's shell, as the server addresses a key typed with the pointer
// outside the window, so that a chord finds the window's accelerators and any other key its
// drawing area with the focus; makes the window's pulldowns first if they are still to be made.
void xAimKeyAtWindowShell(XEvent& event, InternalWindowPort& port);

} // namespace qv
