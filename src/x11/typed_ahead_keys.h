#pragma once

// Keys typed ahead of a question. While a command works towards a question, the keys the user
// types wait in the connection's queue addressed to the window that had the focus then, a
// notebook window; the question's modal loop reads them once it runs. None of them may reach
// that window while the question is up: a Return there made a row behind the question, and
// the command then went on with a selection it had not chosen. A key the question can use
// goes to it, as if it had been up already: every key when it has a text field, else Return
// and Enter, which press its default button. Every other key waits, in the order typed, and
// is handled after the question, by the next question or by the window it was typed at.
//
// A question of buttons has no use for letters, and it takes the focus the moment it shows
// (a window manager gives it, as the program does without one), often while the user is
// still typing what the menu choice was for: the keys typed at it that it does not use
// (Return, Enter, Tab, the arrows and space move between and press its buttons) wait too,
// for the notebook that was in front when it was asked. No question binds Escape: it waits
// like any other key.

#include <vector>

#include <X11/Xlib.h>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// The first text field of a dialog, in the order its items were made; null when none.
[[nodiscard]] _WidgetRec* xFirstTextField(_WidgetRec* w);

// The keys typed ahead of one run of a dialog.
class TypedAheadKeys {
public:
    explicit TypedAheadKeys(_WidgetRec* dialog);
    // The keys held back go to the head of the queue, in the order they were typed.
    ~TypedAheadKeys();
    TypedAheadKeys(const TypedAheadKeys&) = delete;
    TypedAheadKeys& operator=(const TypedAheadKeys&) = delete;
    TypedAheadKeys(TypedAheadKeys&&) = delete;
    TypedAheadKeys& operator=(TypedAheadKeys&&) = delete;

    // Looks at an event about to be dispatched: a key addressed to another top-level window
    // is sent to the dialog's focus item, or held back (true: not to be dispatched). Every
    // key dispatched while the object lives passes the innermost one.
    [[nodiscard]] bool route(XEvent& event);

    // The keys of the question asked last, null while none runs.
    static TypedAheadKeys* innermost;

private:
    // Holds the key back: it is not to be dispatched now.
    bool hold(const XEvent& event);
    // A key typed with the focus in the question's own window.
    bool typedAtQuestion(XEvent& event);
    // Sends the key to the question's focus item.
    bool toFocusItem(XEvent& event);

    _WidgetRec* dialog = nullptr;
    bool takesText = false;
    // The drawing area of the notebook in front when the question was asked; 0 for none.
    Window frontArea = 0;
    std::vector<XEvent> held;
    TypedAheadKeys* outer = nullptr;
};

} // namespace qv
