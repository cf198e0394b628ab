#pragma once

// Keys typed ahead of a question. While a command works towards a question, the keys the user
// types wait in the connection's queue addressed to the window that had the focus then, a
// notebook window; the question's modal loop reads them once it runs. None of them may reach
// that window while the question is up: a Return there made a row behind the question, and
// the command then went on with a selection it had not chosen. A key the question can use
// goes to it, as if it had been up already: every key when it has a text field, else Return
// and Enter (its default button) and Escape. Every other key waits, in the order typed, and
// is handled after the question, by the next question or by the window it was typed at.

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

    // Looks at an event the loop is about to dispatch: a key addressed to another top-level
    // window is sent to the dialog's focus item, or held back (true: not to be dispatched).
    [[nodiscard]] bool route(XEvent& event);

private:
    _WidgetRec* dialog = nullptr;
    bool takesText = false;
    std::vector<XEvent> held;
};

} // namespace qv
