#pragma once

// Right clicks in a notebook: the innermost object under the pointer answers by its type.
// Expressions show the expression context menu and run the chosen item on themselves,
// comments show the comment menu, rows with fields track the field under the pointer.

#include <cstdint>

#include "base/seam.h"
#include "framework/zone.h"
#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

// Where the user picks from a context menu; tests script it.
class ContextMenuUi {
public:
    ContextMenuUi() = default;
    virtual ~ContextMenuUi() = default;
    ContextMenuUi(const ContextMenuUi&) = delete;
    ContextMenuUi& operator=(const ContextMenuUi&) = delete;
    ContextMenuUi(ContextMenuUi&&) = delete;
    ContextMenuUi& operator=(ContextMenuUi&&) = delete;

    // Shows the menu at the pointer; the item picked, 0 for none.
    virtual int32_t showMenu(int32_t menuRid, oPoint point) = 0;
};

template <>
struct SeamDefault<ContextMenuUi> {
    static ContextMenuUi& instance();
};

// Tests the root for a right click from `down` to `up`. True when some object took the
// click; `target` then holds what the click selected, if anything.
bool RClickRoot(MathObj root, oPoint down, oPoint up, SelRec* target);
// The recursive step, with M[15..20] holding the parent's absolute box; leaves it so.
bool RClickObj(MathObj obj, oPoint down, oPoint up, SelRec* target);
// Selects the target, shows the expression context menu and runs the item chosen.
void PopupContextMenu(SelRec* target, oPoint point);
// Runs a context menu item. Engine commands run guarded, as menu commands do: an error is
// shown and the highlight comes back.
void RunContextItem(int32_t itemRid);

} // namespace qv
