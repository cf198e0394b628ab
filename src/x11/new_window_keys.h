#pragma once

// Keys typed on at a notebook after a command that opens another one (New, a starter, Open from
// the moment its file is chosen). Until the new window is on the screen with the focus, the
// server sends every key to the window that had the focus, the notebook behind (or the file
// dialog still going), however long the new one takes to show; they were typed for the new
// one. From then until the notice that it has the focus, a key aimed at another notebook's
// window (or at the file dialog) is held (typed_ahead_keys.h); once the focus notice is read,
// the keys held go to the new window, in the order typed, before any typed after. The notice
// comes in the server's order among the keys, so a key the server sent to the notebook behind
// is told from one it sent to the new window by its place in the queue, not by any time.
//
// The hold ends at a named event, and at each the keys held go where the user can see them:
// the new window's first focus (to it); otherwise back to the notebooks they were typed at
// (those typed at the file dialog to the notebook the command came from), in the order typed:
// no notebook comes (the file could not be read, a question after the choice was cancelled),
// the new window goes, it is minimized or withdrawn before it had the focus, the user clicks
// into another notebook, or it stays on the screen hidden by other windows for a while without
// the focus. No key is held after it. Keys already sent on to the new window go back too
// should it go before they are read (readdressed_keys.h).

#include <X11/Xlib.h>

namespace qv {

class InternalWindowPort;

// Called as the window of a notebook just opened is about to be mapped: keys typed at the other
// notebooks wait for it from now on. A later call hands the keys held to the later window.
void xHoldKeysForNewWindow(InternalWindowPort* port);

// Called once a file to open as a notebook is chosen in the file dialog whose shell's window is
// `dialog`, at the server's time `chosenAt`: keys stamped from then on, at the dialog or at a
// notebook, wait for the notebook that is to come.
void xHoldKeysFromFileChoice(Time chosenAt, Window dialog);

// Called once the command that chose the file is done: where no notebook came, the keys held
// go back.
void xEndKeysHeldFromFileChoice();

// Keys held from a file's choice for the scope of the command that opens it.
class KeysHeldFromFileChoice {
public:
    // From the choice the last file dialog ended with; none when no dialog of the program's
    // made it.
    KeysHeldFromFileChoice();
    ~KeysHeldFromFileChoice() { xEndKeysHeldFromFileChoice(); }
    KeysHeldFromFileChoice(const KeysHeldFromFileChoice&) = delete;
    KeysHeldFromFileChoice& operator=(const KeysHeldFromFileChoice&) = delete;
    KeysHeldFromFileChoice(KeysHeldFromFileChoice&&) = delete;
    KeysHeldFromFileChoice& operator=(KeysHeldFromFileChoice&&) = delete;
};

// Called for every key about to be dispatched, before any other look at it: one typed at the
// file dialog after a file was chosen there goes to the notebook the command came from.
void xAimChoiceKeyAtOrigin(XEvent& event);

// Passes a key or press about to be dispatched: true when it is held for the window being
// opened (or, for a press, put back behind the keys held). A key typed after a click into
// another notebook that ended the hold is readdressed to that notebook.
[[nodiscard]] bool xNewWindowTakes(XEvent& event);

// Called for every focus notice read: where the focus goes after a click into a notebook.
void xNoteFocusArrived(const XEvent& event);

// Whether keys wait for a window being opened (for the tests).
[[nodiscard]] bool xKeysWaitForNewWindow();

// How long a new window may stay on the screen hidden by others without the focus before the
// keys held for it go back, in milliseconds.
inline constexpr unsigned long NEW_WINDOW_HIDDEN_BOUND = 1500;

// How long after a new window's first focus a click elsewhere still counts as typed in the same
// burst as the command that opened it, by the server's clock, in milliseconds: the window
// manager may give the new window the focus once more after such a click.
inline constexpr Time JUST_OPENED_SETTLE_BOUND = 250;

} // namespace qv
