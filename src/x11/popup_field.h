#pragma once

// Popup fields: a framed choice drawn inside notebooks (graph and plot options, declaration
// kinds) that opens its popup menu when clicked.

#include <cstdint>

#include "framework/zone.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oGraphPort;

struct PopupField {
    oZone zone;
    int32_t value = 0;
    // The popup menu (RT_Popup) and its chosen entry (RT_PopupItem).
    int32_t menuRid = 0;
    int32_t entryRid = 0;
};

// The entry the user picked in the last popup menu; 0 for none.
extern int32_t _popupChoice;

// Sets the menu and value, finds the value's entry and clears the zone; answers the menu.
_WidgetRec* xPopupFieldInit(PopupField& field, int32_t menuRid, int32_t value);
// Sets the menu and entry, takes the entry's value and clears the zone; answers the menu.
_WidgetRec* xPopupFieldInitItem(PopupField& field, int32_t menuRid, int32_t entryRid);
// The popup menu, fetched under the top shell on first use; null (logged) when it cannot be.
_WidgetRec* xFetchPopupMenu(int32_t menuRid);
// The entry's label text, kept after the first call; its menu is fetched when the entry has
// no widget yet. Null without a display or for an entry of no menu.
[[nodiscard]] const char* xPopupItemText(int32_t entryRid);
// Sizes the field's zone for its entry's text in `font` of `port`.
void xPopupFieldLayout(PopupField& field, oGraphPort& port, int32_t font);
// Draws the field moved by (dx, dy): the entry's text in a raised frame.
void xPopupFieldDraw(const PopupField& field, oGraphPort& port, int32_t font, int32_t dx,
                     int32_t dy);
// A click at `point`: 0 outside the field or when nothing was chosen, 1 for the entry already
// chosen, 2 when another entry became the field's.
int32_t xPopupFieldTrack(PopupField& field, oPoint point, oGraphPort& port, int32_t dx, int32_t dy);
// Shows the popup menu at a root position and answers the entry picked, 0 for none.
int32_t xTrackPopupMenu(int32_t menuRid, int32_t rootX, int32_t rootY);
// The callback of popup entries: `tag` points at the entry's rid.
void xPopupClickedCB(_WidgetRec* widget, void* tag, void* call) noexcept;

} // namespace qv
