#pragma once

// A choice from a window's own menu bar acts on that window: it comes to the front with the
// keyboard focus first, as if the user had clicked it (without a window manager a click on a
// menu bar moves no focus, and the window in front may not be the one with the focus). While a
// question runs no choice acts: the question is the only thing that takes input then.

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class InternalWindowPort;

// Makes the window whose menus hold `item` the front one with the focus. False (the bell rung
// and the question brought forward) while a question runs: the choice is not to act.
[[nodiscard]] bool xMenuChoiceMayAct(_WidgetRec* item);

// The window port whose shell holds `widget`, through the menus posted from it; null for a
// widget of no window (a dialog, a popup menu of the top shell).
[[nodiscard]] InternalWindowPort* xWindowPortOfWidget(_WidgetRec* widget);

} // namespace qv
