#pragma once

// A choice from a window's own menu bar acts on that window. Without a question running, the
// window comes to the front with the focus, as if the user had clicked it first (without a
// window manager a click on a menu bar moves no focus). While another window's question runs,
// its notebook is made the front one for the command only and the asking window is front
// again afterwards: the asking command is still in progress below the question and goes on
// with its own notebook.

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class InternalWindowPort;

class MenuWindowScope {
public:
    // `item`: the menu item chosen, any widget inside a window's menus.
    explicit MenuWindowScope(_WidgetRec* item);
    ~MenuWindowScope();
    MenuWindowScope(const MenuWindowScope&) = delete;
    MenuWindowScope& operator=(const MenuWindowScope&) = delete;
    MenuWindowScope(MenuWindowScope&&) = delete;
    MenuWindowScope& operator=(MenuWindowScope&&) = delete;

    // Whether the window is front for the choice only, while another window's question runs.
    [[nodiscard]] bool borrowed() const { return restore != nullptr; }

private:
    // The window front again afterwards; null when the choice keeps the window it made front.
    InternalWindowPort* restore = nullptr;
};

// The window port whose shell holds `widget`, through the menus posted from it; null for a
// widget of no window (a dialog, a popup menu of the top shell).
[[nodiscard]] InternalWindowPort* xWindowPortOfWidget(_WidgetRec* widget);

} // namespace qv
