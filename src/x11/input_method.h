#pragma once

// The toolkit's input method, opened in two steps so that start-up does not wait for it: the
// toolkit opens one when it realizes the first shell, and in the user's character type that
// means reading the locale's whole compose table (a fifth of the start-up's work) before the
// first window shows. The program's own windows read keys without it; only text fields use it.

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Before any shell is realized: the toolkit's input method is opened in the plain "C"
// character type, whose compose table is short, and the user's character type comes back.
void xOpenStartUpInputMethod(_WidgetRec* shell);

// The start-up input method is closed and the one of the user's character type opened, which
// every text field then uses. Later calls do nothing.
void xOpenUserInputMethod();

// Once the first window is up: xOpenUserInputMethod when the program next has nothing else to
// do, after the window's first drawing. Later calls do nothing.
void xOpenUserInputMethodWhenIdle();

} // namespace qv
