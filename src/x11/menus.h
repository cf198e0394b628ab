#pragma once

// Window menus. Every top-level window fetches its own menu bar and keeps a copy of the menus
// table, taken while the table holds that window's widgets, so menu operations on the front
// window never touch another window's menus. Widgets are X Widgets passed as void*.
//
// A window shows with its menu bar alone: the pulldowns behind the bar's cascades (most of the
// menus' widgets) are fetched once the window is up, at the first idle update or the first key
// or button press, whichever comes first. Until then the checks, sensitivities and run-time
// items the program sets are kept and given to the items as they are made.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "x11/resources.h"

namespace qv {

// The action of an item added at run time (the Windows menu's window list).
using MenuProc = void (*)(void* object);

// An item added at run time; owned by its window's record.
struct RunTimeMenuItem {
    int32_t pulldownRid = 0;
    MenuProc proc = nullptr;
    void* object = nullptr;
    // Null until the pulldown is made; the label and the check wait for it.
    void* toggle = nullptr;
    std::string label;
    bool checked = false;
};

class WindowMenus {
public:
    WindowMenus() = default;
    // Leaves the windows whose pulldowns are still to be made.
    ~WindowMenus();
    WindowMenus(const WindowMenus&) = delete;
    WindowMenus& operator=(const WindowMenus&) = delete;
    WindowMenus(WindowMenus&&) = delete;
    WindowMenus& operator=(WindowMenus&&) = delete;

    void* menuBar = nullptr;
    // This window's copy of the menus table, count record included.
    std::vector<ResRecord> table;
    // Newest first.
    std::list<RunTimeMenuItem> runTimeItems;
    // Whether the pulldowns are made; until then what they are to show, by rid.
    bool pulldownsMade = false;
    // The connection's number of the first request after the pulldowns were made (0 before):
    // the server holds the grabs of their items' accelerators only once it has read the
    // requests before it, and a key it took earlier came to the window as any other key.
    unsigned long acceleratorsFrom = 0;
    std::map<int32_t, bool> waitingChecks;
    std::map<int32_t, bool> waitingSensitivity;
};

// Fetches the menu bar under the window's form widget and takes this window's copy of the
// menus table; null when the bar cannot be fetched.
[[nodiscard]] std::unique_ptr<WindowMenus> xCreateWindowMenus(void* form);

// Fetches the pulldown of every cascade of `bar` that has none yet, named after the cascade
// with "_pd", and hangs it on its cascade.
void xFetchMenuBarPulldowns(void* bar);
// Makes the pulldowns of a window's menus, once: their items, what waited for them, and the
// window's copy of their records.
void xMakeWindowPulldowns(WindowMenus& menus);
// Makes the pulldowns of every window still without them. Cheap when there is none.
void xMakeWaitingPulldowns();

// The menus of the front window, which every operation below works on; null for none.
void xSetFrontWindowMenus(WindowMenus* menus);
[[nodiscard]] WindowMenus* xFrontWindowMenus();

// Each of these does nothing and returns 0 when there is no front window; otherwise 1.
int32_t xCheckMenuItem(int32_t rid, bool on);
// An item without an action (see xMenuItemInert) stays insensitive whatever `on` says.
int32_t xEnableMenuItem(int32_t rid, bool on);
// True for a menu item the program has no action for yet: it is made insensitive and stays
// so, since a command that silently does nothing must not look available. Generated from
// the interface description.
[[nodiscard]] bool xMenuItemInert(int32_t rid);
// Copies the label into `buffer` of MENU_TEXT_SIZE bytes.
constexpr int32_t MENU_TEXT_SIZE = 256;
int32_t xGetMenuItemText(int32_t rid, char* buffer);
int32_t xAppendWindowMenuItem(int32_t pulldownRid, const char* label, MenuProc proc, void* object);
int32_t xCheckWindowMenuItem(int32_t pulldownRid, MenuProc proc, void* object, bool on);
int32_t xRemoveWindowMenuItem(int32_t pulldownRid, void* object);

// Sets a menu toggle's check mark back from its userData: a click never changes a check mark
// by itself, only the program does. Every menu callback calls it first. A null widget (a
// callback run by a script or a test rather than a click) has nothing to set back.
void xMenuToggleSyncCB(void* widget);

} // namespace qv
