#pragma once

// Keys typed on at a notebook after a command that opens another one (New, a starter, Open once
// its file is chosen). Until the new window is on the screen with the focus, the server sends
// every key to the window that had the focus, the notebook behind, however long the new one
// takes to show; they were typed for the new one. From the request that maps it until the
// notice that it has the focus, a key aimed at another notebook's window is held
// (typed_ahead_keys.h); once the focus notice is read, the keys held go to the new window, in
// the order typed, before any typed after. The notice comes in the server's order among the
// keys, so a key the server sent to the notebook behind is told from one it sent to the new
// window by its place in the queue, not by any time. Should the new window go before it had the
// focus, the keys go back to the windows they were typed at.

#include <X11/Xlib.h>

namespace qv {

class InternalWindowPort;

// Called as the window of a notebook just opened is about to be mapped: keys typed at the other
// notebooks wait for it from now on. A later call hands the keys held to the later window.
void xHoldKeysForNewWindow(InternalWindowPort* port);

// Passes a key about to be dispatched: true when it is held for the window being opened.
[[nodiscard]] bool xNewWindowTakes(const XEvent& event);

// Whether keys wait for a window being opened (for the tests).
[[nodiscard]] bool xKeysWaitForNewWindow();

} // namespace qv
