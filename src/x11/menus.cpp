/*
 * Builds window menus in two steps and applies the program's checks, sensitivities and run-time
 * items to them. xCreateWindowMenus fetches the bar and copies the record table;
 * xMakeWindowPulldowns later fetches the rest and gives the new widgets what was stored for them.
 * The operations by rid work on frontMenus: they act at once if the widget exists, and otherwise
 * store the wish while the pulldowns are unmade. Check marks have their true state in
 * mirroredChecks, from which a click's own change is undone. Both frontMenus and the waiting list
 * hold plain pointers, so a WindowMenus takes itself out of them when it ends.
 */
#include "x11/menus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/CascadeB.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/trampoline.h"
#include "framework/scoped_value.h"
#include "x11/context_help.h"
#include "x11/resources_internal.h"

namespace qv {

void xHelpMenuMapCB(Widget menu, XtPointer tag, XtPointer call) noexcept;
void xContextHelpCB(Widget toggle, XtPointer tag, XtPointer call) noexcept;

namespace {

// Not owned. While it is null, the menu operations change nothing and return 0.
WindowMenus* frontMenus = nullptr;

// The windows whose pulldowns are still to be made, oldest first.
std::vector<WindowMenus*>& waitingMenus() {
    // Holds windows whose pulldownsMade is still false. A window leaves when its pulldowns are
    // made, when its bar is destroyed or when its WindowMenus ends.
    static std::vector<WindowMenus*> waiting;
    return waiting;
}

void reportFalse() {
    xAssertFailed("xmenus", 0, "FALSE");
}

// The widget of `rid` in the front window's copy (types 13 to 15) or in the global popups
// table (11, 12); other types are reported.
Widget menuWidget(WindowMenus& menus, int32_t rid) {
    const int32_t type = extractType(rid);
    ResRecord* record = nullptr;
    if (type == RT_Popup || type == RT_PopupItem) {
        record = xResTableEntry(rid);
    } else if (type >= RT_Cascade && type <= RT_Pulldown) {
        record = xResTableEntry(rid, menus.table.data());
    } else {
        xResMgrBadId();
    }
    // A null widget does not have to be an error: before the pulldowns are made, callers take it
    // as a reason to store the request.
    return record != nullptr ? static_cast<Widget>(record->internal) : nullptr;
}

// A toggle of the window's copy, any menu type.
Widget windowToggle(WindowMenus& menus, int32_t rid) {
    // Applies no type test, so it also serves to find the pulldown widgets that run-time items go
    // into.
    ResRecord* record = xResTableEntry(rid, menus.table.data());
    return record != nullptr ? static_cast<Widget>(record->internal) : nullptr;
}

// The check each toggle mirrors, kept beside the widget: setting it as a resource of the
// widget cost a round trip to the server for every item.
std::unordered_map<Widget, bool>& mirroredChecks() {
    static std::unordered_map<Widget, bool> checks;
    return checks;
}

// Without this, a later widget created at the same address would inherit the check of the
// destroyed one.
void forgetCheckCB(Widget widget, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    mirroredChecks().erase(widget);
}

void setToggle(Widget toggle, bool on) {
    // Insertion succeeds the first time a toggle is seen, so the destroy callback is added once
    // per widget. For a known toggle the old value stays in the map until the assignment below.
    auto [at, added] = mirroredChecks().try_emplace(toggle, on);
    if (added) {
        XtAddCallback(toggle, XmNdestroyCallback, forgetCheckCB, nullptr);
    }
    at->second = on;
    // The last False keeps Motif from running the value-changed callbacks; a check set by the
    // program must not carry out the command.
    XmToggleButtonSetState(toggle, on ? True : False, False);
}

// A null proc or object matches anything. Since new items go to the front, a loose search finds
// the newest match in that pulldown.
bool matches(const RunTimeMenuItem& item, int32_t pulldownRid, MenuProc proc, void* object) {
    return item.pulldownRid == pulldownRid && (proc == nullptr || item.proc == proc) &&
           (object == nullptr || item.object == object);
}

std::list<RunTimeMenuItem>::iterator findItem(WindowMenus& menus, int32_t pulldownRid,
                                              MenuProc proc, void* object) {
    return std::find_if(
        menus.runTimeItems.begin(), menus.runTimeItems.end(),
        [&](const RunTimeMenuItem& item) { return matches(item, pulldownRid, proc, object); });
}

void syncToggle(Widget widget) {
    // A toggle without an entry has never been set by the program, so it counts as unchecked.
    const auto at = mirroredChecks().find(widget);
    XmToggleButtonSetState(widget, at != mirroredChecks().end() && at->second ? True : False,
                           False);
}

void runTimeItemCB(Widget widget, XtPointer clientData, XtPointer /*call*/) noexcept {
    // An error of the item's procedure is shown as any command's error is.
    xTrampoline([&] {
        // The procedure may remove its own item, so the item is not touched after the call. The
        // widget can still be synced below: Xt puts off destroying widgets until the current event
        // has been dispatched.
        const auto* item = static_cast<const RunTimeMenuItem*>(clientData);
        if (item->proc != nullptr) {
            item->proc(item->object);
        }
    });
    // The click never changes the check, whatever the procedure did.
    xTrampoline([&] { syncToggle(widget); });
}

void makeToggle(RunTimeMenuItem& item, Widget pulldown) {
    XmString text = XmStringCreateLocalized(const_cast<char*>(item.label.c_str()));
    Widget toggle =
        XtVaCreateManagedWidget("RunTimeItem", xmToggleButtonWidgetClass, pulldown, XmNlabelString,
                                text, XmNvisibleWhenOff, False, nullptr);
    // The widget made its own copy of the label, so this one has to be freed here.
    XmStringFree(text);
    item.toggle = toggle;
    // The callback keeps the item's address. This works because std::list does not move its
    // elements; a vector would leave it dangling as it grew.
    XtAddCallback(toggle, XmNvalueChangedCallback, &runTimeItemCB, &item);
    if (item.checked) {
        setToggle(toggle, true);
    }
}

// The window's copy takes the widgets a fetch made for it. Other records keep what the copy
// had: the global table may still name widgets of windows closed since, which are gone.
void takeMade(WindowMenus& menus, const std::vector<int32_t>& made) {
    // Has to run straight after the fetch, while the global records still name this window's
    // widgets.
    const ResRecord* global = xResTable(RT_MenuBar);
    for (const int32_t rid : made) {
        const auto index = static_cast<size_t>(extractIndex(rid));
        // A fetch may note rids of other types, whose index would refer to some other table.
        if (extractType(rid) >= RT_Cascade && extractType(rid) <= RT_MenuBar &&
            index < menus.table.size()) {
            menus.table[index].internal = global[index].internal;
        }
    }
}

void setSensitive(Widget widget, bool on) {
    // Setting the state it has already would still cost a round trip to the server.
    Boolean sensitive = False;
    // Reads the widget's state within the client, so an unchanged item sends nothing to the
    // server.
    XtVaGetValues(widget, XmNsensitive, &sensitive, nullptr);
    if ((sensitive != False) != on) {
        XtSetSensitive(widget, on ? True : False);
    }
}

// A bar destroyed before its pulldowns were made (its window closed at once) leaves the
// waiting windows: only a window still waiting is alive to be told.
void forgetBarCB(Widget /*bar*/, XtPointer client, XtPointer /*call*/) noexcept {
    std::vector<WindowMenus*>& waiting = waitingMenus();
    // The pointer may be that of a WindowMenus already deleted, so it is just compared here and is
    // followed only once found in the list.
    const auto at = std::find(waiting.begin(), waiting.end(), static_cast<WindowMenus*>(client));
    if (at != waiting.end()) {
        (*at)->menuBar = nullptr;
        waiting.erase(at);
    }
}

} // namespace

WindowMenus::~WindowMenus() {
    std::vector<WindowMenus*>& waiting = waitingMenus();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
    if (frontMenus == this) {
        frontMenus = nullptr;
    }
}

std::unique_ptr<WindowMenus> xCreateWindowMenus(void* form) {
    std::vector<int32_t> made;
    void* bar = xFetchWidgetNoting("QuorvaneMenu", form, made);
    if (bar == nullptr) {
        return nullptr;
    }
    auto menus = std::make_unique<WindowMenus>();
    menus->menuBar = bar;
    ResRecord* global = xResTable(RT_MenuBar);
    // Record 0 keeps the number of records in its type field. A count of 120 thus copies 121
    // records, and a rid's index can be used directly.
    menus->table.assign(global, global + global[0].type + 1);
    // Widgets in the fresh copy may belong to other windows, so all are cleared before takeMade()
    // puts in the ones just fetched. Index 0 is the count record and is left as it is.
    for (size_t index = 1; index < menus->table.size(); ++index) {
        menus->table[index].internal = nullptr;
    }
    takeMade(*menus, made);
    // The plain pointer stays good when the unique_ptr is moved to its owner, as the object itself
    // does not move.
    waitingMenus().push_back(menus.get());
    XtAddCallback(static_cast<Widget>(bar), XmNdestroyCallback, forgetBarCB, menus.get());
    return menus;
}

void xFetchMenuBarPulldowns(void* bar) {
    auto* menuBar = static_cast<Widget>(bar);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menuBar, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    // Fetching adds no child to the bar itself, but the list is the bar's own: copied first.
    const std::vector<Widget> cascades(children, children + count);
    for (Widget cascade : cascades) {
        if (!XmIsCascadeButton(cascade)) {
            continue;
        }
        Widget pulldown = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &pulldown, nullptr);
        // Cascades that have a pulldown are skipped, so calling this again fills only the gaps.
        if (pulldown != nullptr) {
            continue;
        }
        // A cascade named Edit would fetch Edit_pd. If the fetch fails, the cascade simply stays
        // without a pulldown.
        const std::string name = std::string(XtName(cascade)) + "_pd";
        pulldown = static_cast<Widget>(xFetchWidget(name.c_str(), menuBar));
        if (pulldown != nullptr) {
            XtVaSetValues(cascade, XmNsubMenuId, pulldown, nullptr);
        }
    }
}

void xMakeWindowPulldowns(WindowMenus& menus) {
    if (menus.pulldownsMade) {
        return;
    }
    // Set before the work starts, so a call that comes back here during the fetch returns at once.
    menus.pulldownsMade = true;
    std::vector<WindowMenus*>& waiting = waitingMenus();
    // Done before the early return below, because xMakeWaitingPulldowns() loops until this list is
    // empty.
    waiting.erase(std::remove(waiting.begin(), waiting.end(), &menus), waiting.end());
    if (menus.menuBar == nullptr) {
        return;
    }
    std::vector<int32_t> made;
    {
        // Rids are noted into made for this block only; the previous target is back in place
        // before anything else is fetched.
        const ScopedValue<std::vector<int32_t>*> noting(_notedRids, &made);
        xFetchMenuBarPulldowns(menus.menuBar);
    }
    takeMade(menus, made);
    // NextRequest just reads Xlib's counter and sends nothing.
    menus.acceleratorsFrom = NextRequest(XtDisplay(static_cast<Widget>(menus.menuBar)));
    // Lookups go through the window's copy, so takeMade() must have run. A rid that still has no
    // widget is dropped with the rest when the maps are cleared.
    for (const auto& [rid, on] : menus.waitingSensitivity) {
        if (Widget widget = menuWidget(menus, rid)) {
            setSensitive(widget, on);
        }
    }
    for (const auto& [rid, on] : menus.waitingChecks) {
        if (Widget toggle = windowToggle(menus, rid)) {
            setToggle(toggle, on);
        }
    }
    menus.waitingSensitivity.clear();
    menus.waitingChecks.clear();
    // Oldest first, as they were added.
    for (auto item = menus.runTimeItems.rbegin(); item != menus.runTimeItems.rend(); ++item) {
        if (Widget pulldown = windowToggle(menus, item->pulldownRid)) {
            makeToggle(*item, pulldown);
        }
    }
}

void xMakeWaitingPulldowns() {
    // Takes the front anew each time, since every call removes that window from the list. An
    // iterator would be invalid after the first round.
    while (!waitingMenus().empty()) {
        xMakeWindowPulldowns(*waitingMenus().front());
    }
}

void xSetFrontWindowMenus(WindowMenus* menus) {
    frontMenus = menus;
}

WindowMenus* xFrontWindowMenus() {
    return frontMenus;
}

int32_t xCheckMenuItem(int32_t rid, bool on) {
    if (frontMenus == nullptr) {
        return 0;
    }
    if (Widget toggle = windowToggle(*frontMenus, rid)) {
        setToggle(toggle, on);
    } else if (!frontMenus->pulldownsMade) {
        // A later call for the same rid replaces the stored value, so the last one wins. Once the
        // pulldowns are made, an unknown rid is ignored, though 1 is still returned.
        frontMenus->waitingChecks[rid] = on;
    }
    return 1;
}

int32_t xEnableMenuItem(int32_t rid, bool on) {
    if (frontMenus == nullptr) {
        return 0;
    }
    on = on && !xMenuItemInert(rid);
    if (Widget widget = menuWidget(*frontMenus, rid)) {
        setSensitive(widget, on);
    } else if (!frontMenus->pulldownsMade) {
        frontMenus->waitingSensitivity[rid] = on;
    }
    return 1;
}

int32_t xGetMenuItemText(int32_t rid, char* buffer) {
    if (frontMenus == nullptr) {
        return 0;
    }
    // Emptied first, so an item without a widget or label gives an empty string. With no front
    // window the buffer is left untouched.
    buffer[0] = '\0';
    // The label is read from the widget itself, so the pulldowns have to exist by now, even if
    // nobody has opened a menu.
    xMakeWindowPulldowns(*frontMenus);
    Widget widget = menuWidget(*frontMenus, rid);
    if (widget == nullptr) {
        return 1;
    }
    XmString label = nullptr;
    XtVaGetValues(widget, XmNlabelString, &label, nullptr);
    if (label != nullptr) {
        char* text = static_cast<char*>(XmStringUnparse(label, nullptr, XmCHARSET_TEXT,
                                                        XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        if (text != nullptr) {
            std::strncpy(buffer, text, MENU_TEXT_SIZE - 1);
            // strncpy adds no terminator when the text fills the space; labels are cut to 255
            // bytes.
            buffer[MENU_TEXT_SIZE - 1] = '\0';
            XtFree(text);
        }
        // XtVaGetValues hands out a copy of a label string, which the caller has to free.
        XmStringFree(label);
    }
    return 1;
}

int32_t xAppendWindowMenuItem(int32_t pulldownRid, const char* label, MenuProc proc, void* object) {
    if (frontMenus == nullptr) {
        return 0;
    }
    Widget pulldown = windowToggle(*frontMenus, pulldownRid);
    // The pulldowns are made and this one is not among them, so the item could never be shown and
    // is not recorded.
    if (pulldown == nullptr && frontMenus->pulldownsMade) {
        return 1;
    }
    // Null arguments match loosely here too: with a null object, any item of the same pulldown and
    // procedure counts as a duplicate.
    if (findItem(*frontMenus, pulldownRid, proc, object) != frontMenus->runTimeItems.end()) {
        reportFalse();
        return 1;
    }
    RunTimeMenuItem& item = frontMenus->runTimeItems.emplace_front();
    item.pulldownRid = pulldownRid;
    item.proc = proc;
    item.object = object;
    // A std::string must not be built from a null pointer.
    item.label = label != nullptr ? label : "";
    if (pulldown != nullptr) {
        makeToggle(item, pulldown);
    }
    return 1;
}

int32_t xCheckWindowMenuItem(int32_t pulldownRid, MenuProc proc, void* object, bool on) {
    if (frontMenus == nullptr) {
        return 0;
    }
    auto found = findItem(*frontMenus, pulldownRid, proc, object);
    if (found == frontMenus->runTimeItems.end()) {
        reportFalse();
        return 1;
    }
    // Recorded in the item as well, because makeToggle() reads it if the pulldown is still to
    // come.
    found->checked = on;
    if (found->toggle != nullptr) {
        setToggle(static_cast<Widget>(found->toggle), on);
    }
    return 1;
}

int32_t xRemoveWindowMenuItem(int32_t pulldownRid, void* object) {
    if (frontMenus == nullptr) {
        return 0;
    }
    auto found = findItem(*frontMenus, pulldownRid, nullptr, object);
    if (found == frontMenus->runTimeItems.end()) {
        reportFalse();
        return 1;
    }
    if (found->toggle != nullptr) {
        // The widget goes before the item, since its callback holds the item's address.
        XtDestroyWidget(static_cast<Widget>(found->toggle));
    }
    frontMenus->runTimeItems.erase(found);
    return 1;
}

void xMenuToggleSyncCB(void* widget) {
    if (widget == nullptr) {
        return;
    }
    syncToggle(static_cast<Widget>(widget));
}

// The mode can change without this toggle being clicked, so its mark is set each time the menu is
// shown. Nothing may be thrown out into Xt, hence the catch.
void xHelpMenuMapCB(Widget menu, XtPointer /*tag*/, XtPointer /*call*/) noexcept {
    try {
        if (Widget toggle = XtNameToWidget(menu, "ContextHelp")) {
            XmToggleButtonSetState(toggle, _contextHelpMode != 0 ? True : False, False);
        }
    } catch (...) {
        xAssertFailed("xmenus", 0, "xHelpMenuMapCB");
    }
}

void xContextHelpCB(Widget toggle, XtPointer /*tag*/, XtPointer /*call*/) noexcept {
    try {
        // Motif flips the toggle before calling back, so its state is already the mode the user
        // wants.
        xSetContextHelp(XmToggleButtonGetState(toggle) != False);
    } catch (...) {
        xAssertFailed("xmenus", 0, "xContextHelpCB");
    }
}

} // namespace qv
