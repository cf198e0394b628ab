#pragma once

// A question takes the keyboard focus as soon as it is on the screen, and comes above every
// notebook. A window manager would move the focus to it; without one nobody does, and keys
// then went on to the notebook behind it, or nowhere once the window that had the focus had
// closed.

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class QuestionFocus {
public:
    // `dialog`: the question's top widget, inside its dialog shell.
    explicit QuestionFocus(_WidgetRec* dialog);
    ~QuestionFocus();
    QuestionFocus(const QuestionFocus&) = delete;
    QuestionFocus& operator=(const QuestionFocus&) = delete;
    QuestionFocus(QuestionFocus&&) = delete;
    QuestionFocus& operator=(QuestionFocus&&) = delete;

private:
    _WidgetRec* shell = nullptr;
};

// Raises the question's shell and gives it the focus; false (nothing done) while its window is
// not shown.
bool xFocusQuestion(_WidgetRec* shell);

} // namespace qv
