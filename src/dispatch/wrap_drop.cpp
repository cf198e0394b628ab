// The drop zones around a relation: a selected part of a statement's relation dragged to the
// row's left edge or past the right side is isolated there; dragged onto the other side it is
// moved over.

#include <algorithm>
#include <array>

#include "dispatch/drag_drop.h"
#include "display/disp_metrics.h"
#include "framework/scoped_value.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/types.h"
#include "math/wrap_core.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

namespace qv {

namespace {

constexpr int32_t ZONE_COUNT = 4;
// The connecting bar of the feedback is this many pixels high.
constexpr int32_t BAR_HEIGHT = 2;

struct WrapZones {
    std::array<oZone, ZONE_COUNT> zones{};
    std::array<bool, ZONE_COUNT> offered{true, true, true, true};
    oZone targetBox{};
};

// Zone 0 at the row's left edge, 1 and 2 the sides, 3 just past the right side.
WrapZones ZonesAround(MathObj row, MathObj relation, MathObj target, const SelRec& entry,
                      int32_t mode) {
    WrapZones z;
    const int32_t w = _dispMetrics[M_CELL];
    const oZone rowBox = ObjAbsBox(row);
    const oZone left = ObjAbsBox(GetSubObj(relation, 0));
    const oZone right = ObjAbsBox(GetSubObj(relation, 1));
    z.zones[0] = oZone{rowBox.left, rowBox.top, rowBox.left + w, rowBox.bottom, 0, 0};
    z.zones[1] = left;
    z.zones[2] = right;
    z.zones[3] = oZone{right.right + w, right.top, right.right + 2 * w, right.bottom, 0, 0};
    z.targetBox = ObjAbsBox(target);
    const int32_t side = IndexInParent(SideOf(relation, target));
    z.offered[static_cast<size_t>(side + 1)] = false;
    if (ParentOf(target) == relation && (entry.pos == SEL_WHOLE || entry.pos == SEL_WHOLE_2)) {
        z.offered[side == 0 ? 0 : 3] = false;
    }
    if (mode != WRAP_MODE_ORDINARY) {
        z.offered[1] = false;
        z.offered[2] = false;
    }
    return z;
}

void ShowZoneFeedback(const oZone& zone, const oZone& target) {
    ToggleFeedback(zone);
    const oZone& leftBox = zone.left <= target.left ? zone : target;
    const oZone& rightBox = zone.left <= target.left ? target : zone;
    const int32_t mid =
        ((leftBox.top + leftBox.bottom) / 2 + (rightBox.top + rightBox.bottom) / 2) / 2;
    if (leftBox.right < rightBox.left) {
        ToggleFeedback(oZone{leftBox.right, mid - BAR_HEIGHT / 2, rightBox.left,
                             mid - BAR_HEIGHT / 2 + BAR_HEIGHT, 0, 0});
    }
}

} // namespace

bool WrapDropTarget(oPoint point, bool perform) {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return false;
    }
    const SelRec entry = CurrentSelList()[0];
    const WrapTarget found =
        FindWrapTarget(entry.obj, CurrentSelList()[1].obj,
                       CurrentSelList()[1].obj != nullptr && CurrentSelList()[2].obj != nullptr);
    if (found.obj == nullptr || ParentOf(found.obj) == nullptr) {
        return false;
    }
    MathObj relation = RelationAbove(found.obj);
    MathObj row = relation != nullptr ? ParentOf(relation) : nullptr;
    if (row == nullptr || !IsStatementObj(row) || StatementExpr(row) != relation) {
        return false;
    }
    const WrapZones z = ZonesAround(row, relation, found.obj, entry, found.mode);
    for (int32_t i = 0; i < ZONE_COUNT; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!z.offered[k] || !oPtInZone(z.zones[k], point)) {
            continue;
        }
        if (!perform) {
            ShowZoneFeedback(z.zones[k], z.targetBox);
            return true;
        }
        // A drop leaves the arbitrary-constants option as it found it, as the menu does.
        const ScopedValue<bool> saved(_arbitraryConstants);
        WrapCommand(/*reverseAtEnd=*/i > 1, /*isolate=*/i == 0 || i == 3, WrapOrigin::DROP);
        return true;
    }
    return false;
}

} // namespace qv
