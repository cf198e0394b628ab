// Dropping dragged rows: selected rows of one theory dragged after another row's group, in as
// its child, or onto its right end as a continuation of its line.

#include <algorithm>
#include <vector>

#include "base/error_codes.h"
#include "dispatch/drag_drop.h"
#include "display/disp_metrics.h"
#include "display/highlight.h"
#include "math/apply.h"
#include "math/error_obj.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {

namespace {

// The continuation zone reaches from this far left of a row's right edge ...
constexpr int32_t CONTINUATION_LEFT = 4;
// ... to this far right of it; the child zone ends this far right of the row's left edge.
constexpr int32_t CONTINUATION_RIGHT = 28;
constexpr int32_t CHILD_RIGHT = 48;

enum class RowZone : uint8_t { NONE, CHILD, CONTINUATION, AFTER_GROUP };

struct RowHit {
    MathObj target = nullptr;
    RowZone zone = RowZone::NONE;
    oZone box{};
};

bool IsRowFlag(MathObj row, uint8_t flag) {
    return (Blk(row).flags & flag) != 0;
}

bool IsSelected(MathObj row) {
    for (int32_t i = 0; i < MAX_SELECTIONS && CurrentSelList()[i].obj != nullptr; ++i) {
        if (CurrentSelList()[i].obj == row) {
            return true;
        }
    }
    return false;
}

// The rows the selection names, in selection order; empty unless every entry is a row of
// the same theory.
std::vector<MathObj> DraggedRows() {
    std::vector<MathObj> rows;
    MathObj parent = nullptr;
    for (int32_t i = 0; i < MAX_SELECTIONS && CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj row = CurrentSelList()[i].obj;
        if (!IsRowObj(row) || (parent != nullptr && ParentOf(row) != parent)) {
            return {};
        }
        parent = ParentOf(row);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(),
              [](MathObj a, MathObj b) { return IndexInParent(a) < IndexInParent(b); });
    return rows;
}

// The zones of row c; the first hit in the order child, continuation, after group.
RowZone ZoneAt(MathObj parent, int32_t c, MathObj first, oPoint point, oZone* hitBox) {
    MathObj row = GetSubObj(parent, c);
    const oZone box = ObjAbsBox(row);
    const int32_t cell = _dispMetrics[M_CELL];
    const int32_t half = _dispMetrics[M_HALF_CELL];
    const int32_t firstIndex = IndexInParent(first);
    const uint8_t level = Blk(row).indent;
    const bool continuationRow = level == ROW_CONTINUES;
    const oZone continuation{
        box.right - CONTINUATION_LEFT, box.top, box.right + CONTINUATION_RIGHT, box.bottom, 0, 0};
    const bool offersContinuation = !(firstIndex == c + 1 && Blk(first).indent == ROW_CONTINUES);
    const int32_t lineEnd = NextRowStart(parent, c);
    const oZone child{
        box.left + cell, box.bottom - half, box.left + CHILD_RIGHT, box.bottom + half, 0, 0};
    const bool offersChild =
        !continuationRow && !(firstIndex == lineEnd && Blk(first).indent == level + 1);
    const int32_t groupEnd = RowGroupEnd(parent, c);
    const int32_t nextTop = groupEnd < SubObjCount(parent)
                                ? ObjAbsBox(GetSubObj(parent, groupEnd)).top
                                : ObjAbsBox(GetSubObj(parent, SubObjCount(parent) - 1)).bottom;
    const oZone after{box.left, nextTop - half, box.left + cell, nextTop + half, 0, 0};
    const bool offersAfter =
        !continuationRow && !(groupEnd == firstIndex && Blk(first).indent == level);
    if (offersChild && oPtInZone(child, point)) {
        *hitBox = child;
        return RowZone::CHILD;
    }
    if (offersContinuation && oPtInZone(continuation, point)) {
        *hitBox = continuation;
        return RowZone::CONTINUATION;
    }
    if (offersAfter && oPtInZone(after, point)) {
        *hitBox = after;
        return RowZone::AFTER_GROUP;
    }
    return RowZone::NONE;
}

RowHit FindRowZone(MathObj parent, MathObj first, oPoint point) {
    for (int32_t c = FirstProp(parent); c < SubObjCount(parent); ++c) {
        MathObj row = GetSubObj(parent, c);
        if (row == nullptr || IsRowFlag(row, OBJ_HIDDEN) || IsSelected(row)) {
            continue;
        }
        RowHit hit;
        hit.zone = ZoneAt(parent, c, first, point, &hit.box);
        if (hit.zone != RowZone::NONE) {
            hit.target = row;
            return hit;
        }
    }
    return {};
}

// A locked row that the move would make a continuation row refuses the whole drop before
// anything moves.
void RefuseLockedContinuation(MathObj parent, const std::vector<MathObj>& rows) {
    for (MathObj row : rows) {
        const int32_t from = IndexInParent(row);
        const int32_t end = RowGroupEnd(parent, from);
        for (int32_t k = from; k < end; ++k) {
            if (IsRowFlag(GetSubObj(parent, k), OBJ_LOCKED_ROW)) {
                ThrowErrorObj(CantDoItToLockedPropError, GetSubObj(parent, k));
            }
        }
    }
}

void DropRows(MathObj parent, const std::vector<MathObj>& rows, const RowHit& hit) {
    FinishApply();
    if (hit.zone == RowZone::CONTINUATION) {
        RefuseLockedContinuation(parent, rows);
    }
    ShowSelection(false);
    UndoReset();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        MoveRows(parent, IndexInParent(*it), IndexInParent(hit.target),
                 /*afterGroup=*/hit.zone == RowZone::AFTER_GROUP,
                 /*asChild=*/hit.zone == RowZone::CHILD,
                 /*asContinuation=*/hit.zone == RowZone::CONTINUATION);
        RevealSelection();
    }
    UnselectAll();
    for (MathObj row : rows) {
        SelectObj(row, SEL_WHOLE);
    }
    ShowSelection(true);
}

} // namespace

bool DragRowsTo(oPoint point, bool perform) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr ||
        CurrentSelList()[0].obj == nullptr) {
        return false;
    }
    const std::vector<MathObj> rows = DraggedRows();
    if (rows.empty()) {
        return false;
    }
    MathObj parent = ParentOf(rows.front());
    const RowHit hit = FindRowZone(parent, rows.front(), point);
    if (hit.target == nullptr) {
        return false;
    }
    if (perform) {
        DropRows(parent, rows, hit);
    } else {
        ToggleFeedback(hit.box);
    }
    return true;
}

} // namespace qv
