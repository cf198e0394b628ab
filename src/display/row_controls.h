#pragma once

// Controls inside rows: the popup fields of declarations, rules and independence rows take
// a press, and a changed choice is applied to the row. Also the colour choice of colour
// menus.

#include <cstdint>

#include "base/seam.h"
#include "framework/colour.h"
#include "framework/zone.h"
#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

struct RowPopupField;
struct PopupField;
class oWidget;

// What the user does with a field's menu and the colour picker; tests script it.
class RowControlUi {
public:
    RowControlUi() = default;
    virtual ~RowControlUi() = default;
    RowControlUi(const RowControlUi&) = delete;
    RowControlUi& operator=(const RowControlUi&) = delete;
    RowControlUi(RowControlUi&&) = delete;
    RowControlUi& operator=(RowControlUi&&) = delete;

    // Opens the field's menu for a press at `point` (the field's zone is relative to (dx,
    // dy)); only `onlyEntry` can be chosen when it is not 0. 0 outside the field or nothing
    // chosen, 1 the entry already chosen, 2 another entry, now the field's.
    virtual int32_t trackField(PopupField& field, oPoint point, int32_t dx, int32_t dy,
                               int32_t onlyEntry) = 0;
    // The colour picker with `prompt`: true with the chosen colour, false when cancelled.
    virtual bool pickColour(const char* prompt, oColor& colour) = 0;
};

template <>
struct SeamDefault<RowControlUi> {
    static RowControlUi& instance();
};

// A press at `point` on a field placed at `zone` (relative to the current box's top left).
// True when the field was hit; `changed` tells whether its choice is new. A colour field
// left at "other" counts as changed whenever it is hit, as choosing it again asks again.
bool PopupFieldClick(RowPopupField& field, const oZone& zone, oPoint point, bool* changed,
                     int32_t onlyEntry = 0);
// The colour a colour-menu field stands for. "Other" asks with the colour picker; cancelled,
// the field goes back to `previousItem` and the answer is false.
bool ChooseMenuColor(RowPopupField& field, int32_t previousItem, oColor* colour);

// A press on a field of a declaration, rule or independence row: the field's menu opens and
// a new choice is applied to the row. True when a field took the press.
bool RowFieldsPress(MathObj row, oPoint point);
// The press handler of rows with fields (the click table's entry for them).
void ClickFieldRow(MathObj row, oPoint anchor, oPoint current, SelRec* result);

// What a push button drawn inside a row does when it is released over.
using TrackAction = void (*)(MathObj object, oWidget& pane);
// Tracks a press on a push button drawn at `zone` of `pane`: the zone is inverted while the
// pointer is over it; released over it, the zone is shown as before and action(object, pane)
// runs; released elsewhere nothing runs. True when the action ran.
bool TrackObjDrag(const oZone& zone, oWidget& pane, TrackAction action, MathObj object);

} // namespace qv
