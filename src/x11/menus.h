#pragma once

// Window menus. Every top-level window fetches its own menu bar and keeps a copy of the menus
// table, taken while the table holds that window's widgets, so menu operations on the front
// window never touch another window's menus. Widgets are X Widgets passed as void*.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "x11/resources.h"

namespace qv {

// The action of an item added at run time (the Windows menu's window list).
using MenuProc = void (*)(void* object);

// An item added at run time; owned by its window's record.
struct RunTimeMenuItem {
    void* pulldown = nullptr;
    MenuProc proc = nullptr;
    void* object = nullptr;
    void* toggle = nullptr;
};

class WindowMenus {
public:
    WindowMenus() = default;
    ~WindowMenus() = default;
    WindowMenus(const WindowMenus&) = delete;
    WindowMenus& operator=(const WindowMenus&) = delete;
    WindowMenus(WindowMenus&&) = delete;
    WindowMenus& operator=(WindowMenus&&) = delete;

    void* menuBar = nullptr;
    // This window's copy of the menus table, count record included.
    std::vector<ResRecord> table;
    // Newest first.
    std::list<RunTimeMenuItem> runTimeItems;
};

// Fetches the menu bar under the window's form widget and takes this window's copy of the
// menus table; null when the bar cannot be fetched.
[[nodiscard]] std::unique_ptr<WindowMenus> xCreateWindowMenus(void* form);

// The menus of the front window, which every operation below works on; null for none.
void xSetFrontWindowMenus(WindowMenus* menus);
[[nodiscard]] WindowMenus* xFrontWindowMenus();

// Each of these does nothing and returns 0 when there is no front window; otherwise 1.
int32_t xCheckMenuItem(int32_t rid, bool on);
int32_t xEnableMenuItem(int32_t rid, bool on);
// Copies the label into `buffer` of MENU_TEXT_SIZE bytes.
constexpr int32_t MENU_TEXT_SIZE = 256;
int32_t xGetMenuItemText(int32_t rid, char* buffer);
int32_t xAppendWindowMenuItem(int32_t pulldownRid, const char* label, MenuProc proc, void* object);
int32_t xCheckWindowMenuItem(int32_t pulldownRid, MenuProc proc, void* object, bool on);
int32_t xRemoveWindowMenuItem(int32_t pulldownRid, void* object);

// Sets a menu toggle's check mark back from its userData: a click never changes a check mark
// by itself, only the program does. Every menu callback calls it first.
void xMenuToggleSyncCB(void* widget);

} // namespace qv
