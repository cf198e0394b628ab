#pragma once

// Keys typed ahead of a question. While a command works towards a question, the keys the user
// types wait in the connection's queue addressed to the window that had the focus then; the
// question's loop reads them once it runs. None of them may reach that window while a question
// holds the program, and the toolkit's own dispatcher would drop them there: they are held
// here, in the order typed, and put back at the head of the queue once no question holds the
// program any more, so the window they were typed at handles them after the answer (or the
// next question of a chain holds them again). A key held for a window the answer closed finds
// no window and is dropped.

#include <functional>

#include <X11/Xlib.h>

namespace qv {

// Escape and the Control chords are never typed ahead: each acts at once (stop, a command) and
// is meant for what is on the screen when it is typed.
[[nodiscard]] bool xNeverTypedAhead(XKeyEvent& key);

// Holds a key or key release for later.
void xHoldTypedKey(const XEvent& key);

// Readdresses every key held, in place: they go to another window than the one typed at.
void xReaddressTypedKeys(const std::function<void(XEvent&)>& readdress);

// Puts every key held back at the head of the queue, in the order typed. Keys a question held
// keep its rule: one whose window the answer closed is dropped with it, not sent elsewhere.
void xPutBackTypedKeys(bool afterQuestion = false);

// Whether `key` was put back after a question (and forgets it): its window's going drops it.
[[nodiscard]] bool xPutBackAfterQuestion(const XKeyEvent& key);

} // namespace qv
