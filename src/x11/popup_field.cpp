#include "x11/popup_field.h"

#include <string>
#include <unordered_map>

#include <X11/Intrinsic.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/trampoline.h"
#include "framework/graph_port.h"
#include "x11/app_context.h"
#include "x11/dialog.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/port_base.h"
#include "x11/resources.h"
#include "x11/window_port.h"
#include "x11/x_helpers.h"

// Motif's entry for programs that post popup menus from their own event handlers: it
// records the posting press before the menu is managed (exported, not in the headers).
extern "C" void _XmPostPopupMenu(Widget menu,
                                 XEvent* event); // NOLINT(bugprone-reserved-identifier)

namespace qv {

int32_t _popupChoice = 0;

namespace {

// Frame line widths on PostScript ports.
constexpr int32_t PS_THIN = 2;
constexpr int32_t PS_THICK = 4;

std::unordered_map<int32_t, std::string>& entryTexts() {
    static std::unordered_map<int32_t, std::string> texts;
    return texts;
}

void clearZone(PopupField& field) {
    oZoneClear(field.zone);
}

// The popup menu whose value table lists the entry; 0 for none.
int32_t menuOfEntry(int32_t entryRid) {
    ResRecord* table = xResTable(RT_Popup);
    if (table == nullptr) {
        return 0;
    }
    for (int32_t index = 1; index <= table[0].type; ++index) {
        const int32_t* pairs = table[index].extra.popupTab;
        if (pairs == nullptr) {
            continue;
        }
        for (int32_t i = 0; i < pairs[0]; ++i) {
            if (pairs[2 + 2 * i + 1] == entryRid) {
                return (RT_Popup << RID_TYPE_SHIFT) | index;
            }
        }
    }
    return 0;
}

// The entry's widget, fetching its menu first: rows draw their fields before anyone opens
// the menu, and the entry's label lives in its widget.
Widget entryWidget(int32_t entryRid) {
    ResRecord* record = xResTableEntry(entryRid);
    if (record == nullptr) {
        return nullptr;
    }
    if (record->internal == nullptr && xTopShell != nullptr) {
        const int32_t menu = menuOfEntry(entryRid);
        if (menu != 0) {
            (void)xFetchPopupMenu(menu);
        }
    }
    return static_cast<Widget>(record->internal);
}

// Posts the menu at the root point. A menu posted from a click is told the click's press:
// Motif keeps a menu up when the release comes within a double-click time of the press that
// posted it, and takes any later release as the end of a drag that chose nothing. Without the
// press it measures from an older one, so the release of a quick click that arrives after the
// menu's grab takes the menu down again.
void postMenu(Widget menu, int32_t rootX, int32_t rootY) {
    const XEvent* press = xPressBeingHandled();
    if (press == nullptr || press->type != ButtonPress) {
        XButtonPressedEvent position{};
        position.x_root = rootX;
        position.y_root = rootY;
        XmMenuPosition(menu, &position);
        XtManageChild(menu);
        return;
    }
    XEvent post = *press;
    // Menus post from any button of the program's clicks; Motif accepts a press only with
    // the menu's own button and no modifiers.
    unsigned int button = 0;
    XtVaGetValues(menu, XmNwhichButton, &button, nullptr);
    post.xbutton.button = button;
    post.xbutton.state = 0;
    post.xbutton.x_root = rootX;
    post.xbutton.y_root = rootY;
    XmMenuPosition(menu, &post.xbutton);
    _XmPostPopupMenu(menu, &post);
}

} // namespace

Widget xFetchPopupMenu(int32_t menuRid) {
    ResRecord* record = xResTableEntry(menuRid);
    if (record == nullptr) {
        return nullptr;
    }
    if (record->internal == nullptr && record->name != nullptr && xTopShell != nullptr) {
        record->internal = xFetchWidget(record->name, xTopShell);
    }
    QV_CHECK(record->internal != nullptr, "popup");
    return static_cast<Widget>(record->internal);
}

Widget xPopupFieldInit(PopupField& field, int32_t menuRid, int32_t value) {
    field.menuRid = menuRid;
    field.value = value;
    field.entryRid = xPopupItemForValue(menuRid, value);
    clearZone(field);
    return xFetchPopupMenu(menuRid);
}

Widget xPopupFieldInitItem(PopupField& field, int32_t menuRid, int32_t entryRid) {
    field.menuRid = menuRid;
    field.entryRid = entryRid;
    field.value = xPopupValueOfItem(menuRid, entryRid);
    clearZone(field);
    return xFetchPopupMenu(menuRid);
}

const char* xPopupItemText(int32_t entryRid) {
    if (!xIsValidRid(entryRid)) {
        // A field whose entry is not chosen yet has no label.
        return nullptr;
    }
    auto kept = entryTexts().find(entryRid);
    if (kept != entryTexts().end()) {
        return kept->second.c_str();
    }
    Widget widget = entryWidget(entryRid);
    if (widget == nullptr) {
        return nullptr;
    }
    XmString label = nullptr;
    XtVaGetValues(widget, XmNlabelString, &label, nullptr);
    std::string value = xCompoundStringText(label);
    XmStringFree(label);
    if (value.size() >= ITEM_TEXT_SIZE) {
        value.resize(ITEM_TEXT_SIZE - 1);
    }
    return entryTexts().emplace(entryRid, value).first->second.c_str();
}

void xPopupFieldLayout(PopupField& field, oGraphPort& port, int32_t font) {
    const int32_t unit = port.resolution;
    const int32_t pen = port.scale;
    const char* text = xPopupItemText(field.entryRid);
    oZone metrics;
    const int32_t ascent = port.measureString(text != nullptr ? text : "", font, metrics);
    const int32_t descent = metrics.bottom - metrics.top - ascent;
    field.zone.right = field.zone.left + unit + port.stringWidth(text != nullptr ? text : "", font);
    field.zone.baseline = 2 * pen + ascent - (ascent + descent) / 4;
    field.zone.second = 2 * pen + ascent;
    field.zone.bottom = field.zone.top + ascent + descent + unit / 3;
}

void xPopupFieldDraw(const PopupField& field, oGraphPort& port, int32_t font, int32_t dx,
                     int32_t dy) {
    oZone z = field.zone;
    oZoneOffset(z, dx, dy);
    const int32_t unit = port.resolution;
    const int32_t pen = port.scale;
    const char* text = xPopupItemText(field.entryRid);
    port.drawString(text != nullptr ? text : "", font, z.left + unit / 2,
                    z.top + field.zone.baseline + pen);
    if (port.usePSMetrics) {
        port.startLine(PS_THIN);
        port.moveTo(z.left, z.bottom - PS_THICK);
        port.lineTo(z.left, z.top);
        port.lineTo(z.right - PS_THICK, z.top);
        port.endLine();
        port.startLine(PS_THICK);
        port.moveTo(z.right - PS_THICK, z.top);
        port.lineTo(z.right - PS_THICK, z.bottom - PS_THICK);
        port.lineTo(z.left, z.bottom - PS_THICK);
        port.endLine();
        return;
    }
    port.startLine(pen);
    port.moveTo(z.left, z.bottom - 2 * pen);
    port.lineTo(z.left, z.top);
    port.lineTo(z.right - 2 * pen, z.top);
    port.endLine();
    port.startLine(2 * pen);
    port.moveTo(z.right - 2 * pen, z.top + pen);
    port.lineTo(z.right - 2 * pen, z.bottom - 2 * pen);
    port.lineTo(z.left + pen, z.bottom - 2 * pen);
    port.endLine();
}

int32_t xPopupFieldTrack(PopupField& field, oPoint point, oGraphPort& port, int32_t dx,
                         int32_t dy) {
    oZone z = field.zone;
    oZoneOffset(z, dx, dy);
    if (!oPtInZone(z, point)) {
        return 0;
    }
    auto* half = dynamic_cast<InternalWidgetPort*>(port.nativePort);
    Widget area = half != nullptr ? half->drawArea() : nullptr;
    const PointerState pointer = xPointerIn(area).value_or(PointerState{});
    const int32_t chosen = xTrackPopupMenu(field.menuRid, pointer.rootX, pointer.rootY);
    if (chosen == 0) {
        return 0;
    }
    if (chosen == field.entryRid) {
        return 1;
    }
    field.entryRid = chosen;
    field.value = xPopupValueOfItem(field.menuRid, chosen);
    return 2;
}

int32_t xTrackPopupMenu(int32_t menuRid, int32_t rootX, int32_t rootY) {
    Widget menu = xFetchPopupMenu(menuRid);
    if (menu == nullptr) {
        return 0;
    }
    _popupChoice = 0;
    postMenu(menu, rootX, rootY);
    while (XtIsManaged(menu)) {
        XtAppProcessEvent(xAppContext(), XtIMAll);
    }
    return _popupChoice;
}

void xPopupClickedCB(Widget /*widget*/, void* tag, void* /*call*/) noexcept {
    xTrampoline([tag] {
        // The interface file passes an integer argument as a pointer to it.
        _popupChoice = tag != nullptr ? *static_cast<const int*>(tag) : 0;
    });
}

} // namespace qv
