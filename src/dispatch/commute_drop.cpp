// The commute drop: a selected term or factor (or a run of them) dragged sideways within its
// sum, product or dot product to another gap, offered only where the move keeps the value.

#include <array>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "dispatch/drag_drop.h"
#include "display/disp_metrics.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "math/apply.h"
#include "math/commute.h"
#include "math/document_selection.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

namespace qv {

namespace {

// How the term list stands to the selected object; the same path leads from the selection's
// copy in the conclusion to the list to move in.
enum class ListPath : uint8_t { SELF, PARENT, GRANDPARENT };

struct DragBlock {
    MathObj list = nullptr;
    int32_t start = 0;
    int32_t end = 0;
};

// The term list and the block the single selection entry names; no list when it names none.
DragBlock FindDragBlock(const SelRec& entry) {
    MathObj obj = entry.obj;
    if (obj == nullptr || ParentOf(obj) == nullptr) {
        return {};
    }
    if (IsTermList(obj)) {
        const int32_t count = SubObjCount(obj);
        const int32_t start = entry.start(count);
        const int32_t end = entry.end(count);
        if (start < end && !(start == 0 && end == count)) {
            return {obj, start, end};
        }
    }
    MathObj term = obj;
    if (ObjType(ParentOf(term)) == OBJ_NEG && ParentOf(ParentOf(term)) != nullptr) {
        term = ParentOf(term);
    }
    MathObj list = ParentOf(term);
    if (!IsTermList(list)) {
        return {};
    }
    const int32_t index = IndexInParent(term);
    return {list, index, index + 1};
}

ListPath PathFrom(MathObj selected, MathObj list) {
    if (ParentOf(selected) == list) {
        return ListPath::PARENT;
    }
    if (ParentOf(selected) != nullptr && ParentOf(ParentOf(selected)) == list) {
        return ListPath::GRANDPARENT;
    }
    QV_CHECK(selected == list, "Commute");
    return ListPath::SELF;
}

MathObj Follow(MathObj selected, ListPath path) {
    switch (path) {
    case ListPath::SELF:
        return selected;
    case ListPath::PARENT:
        return ParentOf(selected);
    case ListPath::GRANDPARENT:
        return ParentOf(ParentOf(selected));
    }
    return selected;
}

// The zone of gap t: from 3 units left of the right edge of child t-1 to 3 units right of the
// left edge of child t, over the list's height; the outer gaps reach one cell beyond the list.
oZone GapZone(MathObj list, const oZone& box, int32_t t) {
    const int32_t count = SubObjCount(list);
    const int32_t unit = _dispMetrics[M_UNIT];
    const int32_t cell = _dispMetrics[M_CELL];
    constexpr int32_t GAP_REACH = 3;
    const int32_t left =
        t == 0 ? box.left - cell : ObjAbsBox(Child(list, t - 1)).right - GAP_REACH * unit;
    const int32_t right =
        t == count ? box.right + cell : ObjAbsBox(Child(list, t)).left + GAP_REACH * unit;
    return oZone{left, box.top, right, box.bottom, 0, 0};
}

} // namespace

void DropCommute(MathObj list, int32_t start, int32_t end, int32_t target) {
    FinishApply();
    ShowSelection(false);
    // The rebuild may rebind the row the block lies in and free the block's list: the drop
    // then has nothing left to move.
    SelList original{};
    FlushKnowledgeForSelection(original);
    MathObj selected = original[0].obj;
    if (selected == nullptr || !IsLiveObj(list) ||
        (selected != list && ParentOf(selected) != list &&
         (ParentOf(selected) == nullptr || ParentOf(ParentOf(selected)) != list))) {
        ShowSelection(true);
        return;
    }
    const ListPath path = PathFrom(selected, list);
    SelList entries{};
    entries[0] = original[0];
    UnselectAll();
    PrepareManipOrAbandon(entries.data(), {}, /*wholeRows=*/false, original);
    SetNotebookChanged();
    MathObj moved = Follow(entries[0].obj, path);
    MoveBlock(moved, start, end, target);
    MathObj row = GetSelProp(moved);
    (void)RememberPath(row, moved, (start << SEL_RANGE_SHIFT) | end);
    RememberWords(std::array<int32_t, 1>{target});
    LogStep(STEP_COMMUTE | STEP_BY_DROP, row);
    FinishManip(entries.data());
    UnselectAll();
    const int32_t size = end - start;
    const int32_t b = target < start ? target : target - size;
    if (size == 1 && path != ListPath::SELF) {
        SelectObj(Child(moved, b), SEL_WHOLE);
    } else {
        SelectRange(moved, b, b + size);
    }
    InvalObj(moved);
    RevealSelection();
    ShowSelection(true);
}

bool DragCommute(oPoint point, bool perform) {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr ||
        CurrentSelList()[1].obj != nullptr) {
        return false;
    }
    const DragBlock block = FindDragBlock(CurrentSelList()[0]);
    if (block.list == nullptr) {
        return false;
    }
    oZone box = ObjAbsBox(block.list);
    const oZone wide{box.left - _dispMetrics[M_CELL],
                     box.top,
                     box.right + _dispMetrics[M_CELL],
                     box.bottom,
                     0,
                     0};
    if (!oPtInZone(wide, point)) {
        return false;
    }
    const MathObj theory = _curTheory;
    SetTheoryImmature(TheoryOf(block.list));
    int32_t hit = -1;
    for (int32_t t = 0; t <= SubObjCount(block.list) && hit < 0; ++t) {
        if (CanMoveBlock(block.list, block.start, block.end, t) &&
            oPtInZone(GapZone(block.list, box, t), point)) {
            hit = t;
        }
    }
    SetTheoryImmature(theory);
    if (hit < 0) {
        return false;
    }
    if (perform) {
        DropCommute(block.list, block.start, block.end, hit);
    } else {
        ToggleFeedback(GapZone(block.list, box, hit));
    }
    return true;
}

} // namespace qv
