// The engine's menu items, as the front window's menus and the interface file's popup tables
// hold them.

#include "math/menu_items.h"
#include "x11/dialog.h"
#include "x11/menus.h"

namespace qv {
namespace {

class InterfaceMenuItems final : public MenuItems {
public:
    void checkItem(int32_t rid, bool on) override { (void)xCheckMenuItem(rid, on); }
    int32_t popupItemForValue(int32_t menuRid, int32_t value) override {
        return xPopupItemForValue(menuRid, value);
    }
};

} // namespace

MenuItems& SeamDefault<MenuItems>::instance() {
    static InterfaceMenuItems items;
    return items;
}

} // namespace qv
