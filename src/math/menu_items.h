#pragma once

// The interface's menu items as the engine names them by resource id: a menu item's check
// mark, and the entry of a popup menu that shows a value. The menus sit in a higher layer,
// which provides them (SeamDefault<MenuItems>).

#include <cstdint>

#include "base/seam.h"

namespace qv {

class MenuItems {
public:
    MenuItems() = default;
    virtual ~MenuItems() = default;
    MenuItems(const MenuItems&) = delete;
    MenuItems& operator=(const MenuItems&) = delete;
    MenuItems(MenuItems&&) = delete;
    MenuItems& operator=(MenuItems&&) = delete;

    // Checks or unchecks the item in the front window's menus; nothing without a window.
    virtual void checkItem(int32_t rid, bool on) = 0;
    // The entry of the popup menu `menuRid` that shows `value`; 0 when no entry does.
    [[nodiscard]] virtual int32_t popupItemForValue(int32_t menuRid, int32_t value) = 0;
};

template <>
struct SeamDefault<MenuItems> {
    static MenuItems& instance();
};

} // namespace qv
