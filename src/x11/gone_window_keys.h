#pragma once

// A key the server sent to a window of the program waits in the connection's queue; the window
// may go before the key is read: a notebook closed by a key typed before it (Control+W), by the
// window manager or by another client, a dialog taken down by its Escape. The toolkit drops a
// key whose window is gone, and the user loses what was typed on. Such a key goes instead, in
// its place in the queue, to the notebook the keys go to once that window is gone: the one
// with the focus, else the one in front, else the highest on the screen.
//
// While a window of the program that may have had the focus goes, the server may for a moment
// have no window of the program to send keys to (the focus reverts to the screen's root); the
// program listens at the root for that moment, and a key typed into it goes the same way.

#include <X11/Xlib.h>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class InternalWindowPort;

// Listens for keys typed at the screen's root of `display` (once).
void xListenForKeysAtRoot(Display* display);

// Called for every key about to be dispatched: one typed for a window that is gone or going,
// or at the root while a window of the program has just gone, is readdressed to the notebook
// that takes the keys now. True when it was.
bool xAimKeyOfGoneWindow(XEvent& event);

// A window of the program that may have had the focus goes: until a key reaches a window of
// the program again, one typed at the root was typed at it.
void xNoteFocusMayHaveGone();

// The window of a shell was destroyed by another client: the widget stays, its window is gone.
void xNoteShellDestroyed(_WidgetRec* shell);

// Follows a notebook's shell: should another client destroy its window, keys typed for it go
// elsewhere, and the notebook highest on the screen comes to the front with the focus.
void xWatchShellDestroyed(_WidgetRec* shell);

// The notebook window that takes keys now (not the palette, not one going, not the one of the
// shell `besides`); null when none.
[[nodiscard]] InternalWindowPort* xNotebookTakingKeys(_WidgetRec* besides = nullptr);

// Whether `window` is gone from the program or about to go: no widget, one being destroyed,
// one whose shell's window another client destroyed (as the queue tells already, beyond the
// key), or a dialog no longer up.
[[nodiscard]] bool xWindowGoneForKeys(Display* display, Window window);

} // namespace qv
