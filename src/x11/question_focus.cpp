#include "x11/question_focus.h"

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>

namespace qv {
namespace {

// The shell's window becomes visible once it is mapped (and framed, under a window
// manager); the focus can only be set on a viewable window. Only its first showing counts:
// a menu posted later over the question must stay above it.
void ShownEH(Widget shell, XtPointer /*client*/, XEvent* event, Boolean* /*go*/) noexcept {
    if (event->type == VisibilityNotify && event->xvisibility.state != VisibilityFullyObscured) {
        XtRemoveEventHandler(shell, VisibilityChangeMask, False, ShownEH, nullptr);
        (void)xFocusQuestion(shell);
    }
}

// The question's widgets may be destroyed while it runs (another question asked under another
// window makes its dialog again); the scope then lets go of them.
void ShellDestroyedCB(Widget /*shell*/, XtPointer client, XtPointer /*call*/) noexcept {
    *static_cast<Widget*>(client) = nullptr;
}

// Only makes the server send the keys typed with the focus on the shell itself: a shell
// selects none, and those keys were lost (the modal loop looks at them before dispatching).
void KeysEH(Widget /*shell*/, XtPointer /*client*/, XEvent* /*event*/, Boolean* /*go*/) noexcept {
}

} // namespace

bool xFocusQuestion(Widget shell) {
    if (shell == nullptr || XtWindow(shell) == 0) {
        return false;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return false;
    }
    XRaiseWindow(XtDisplay(shell), XtWindow(shell));
    // Reverting to the parent (the root) keeps keys going to a window should the question's
    // own go away before another takes the focus.
    XSetInputFocus(XtDisplay(shell), XtWindow(shell), RevertToParent, CurrentTime);
    return true;
}

QuestionFocus::QuestionFocus(Widget dialog)
    : shell(dialog != nullptr ? XtParent(dialog) : nullptr) {
    if (shell == nullptr) {
        return;
    }
    XtAddCallback(shell, XtNdestroyCallback, &ShellDestroyedCB, &shell);
    XtAddEventHandler(shell, KeyPressMask | KeyReleaseMask, False, KeysEH, nullptr);
    // A dialog asked again may be shown already.
    if (!xFocusQuestion(shell)) {
        XtAddEventHandler(shell, VisibilityChangeMask, False, ShownEH, nullptr);
    }
}

QuestionFocus::~QuestionFocus() {
    if (shell != nullptr) {
        XtRemoveEventHandler(shell, VisibilityChangeMask, False, ShownEH, nullptr);
        XtRemoveEventHandler(shell, KeyPressMask | KeyReleaseMask, False, KeysEH, nullptr);
        XtRemoveCallback(shell, XtNdestroyCallback, &ShellDestroyedCB, &shell);
    }
}

} // namespace qv
