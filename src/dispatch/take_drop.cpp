// The placeholder drop: a selected part dragged onto a placeholder of a statement row fills
// the placeholder with a copy of the part, in a conclusion that depends on both rows.

#include <array>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/take.h"
#include "dispatch/drag_drop.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "math/apply.h"
#include "math/failed_step_scope.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

namespace qv {

namespace {

// At most this many placeholders are taken as targets at once.
constexpr size_t MAX_TAKE_TARGETS = 10;

struct TakeSelection {
    std::array<SelRec, MAX_TAKE_TARGETS + 1> targets{};
    size_t targetCount = 0;
    SelRec source;
    MathObj sourceRow = nullptr;
    int32_t error = 0;
};

bool IsVisibleRow(MathObj obj) {
    return (Blk(obj).flags & OBJ_HIDDEN) == 0;
}

// Placeholders selected whole become targets; a selected row is an error for the take; any
// other entry that covers something is the source. True when no placeholder was taken.
bool CollectTakeSelection(TakeSelection& take) {
    for (int32_t i = 0; i < MAX_SELECTIONS && CurrentSelList()[i].obj != nullptr; ++i) {
        const SelRec& entry = CurrentSelList()[i];
        const bool whole = entry.pos == SEL_WHOLE || entry.pos == SEL_WHOLE_2;
        if (whole && IsPlaceholderObj(entry.obj)) {
            if (take.targetCount < MAX_TAKE_TARGETS) {
                take.targets[take.targetCount++] = entry;
            }
            continue;
        }
        if (IsRowObj(entry.obj)) {
            take.error = BadTakeError;
            continue;
        }
        const bool emptyRange =
            entry.pos >= 0 && (entry.pos >> SEL_RANGE_SHIFT) == (entry.pos & SEL_RANGE_END_MASK);
        if (!emptyRange && entry.pos != SEL_BEFORE && entry.pos != SEL_AFTER) {
            take.source = entry;
            take.sourceRow = GetSelProp(entry.obj);
        }
    }
    return take.targetCount == 0;
}

// The deepest visible object under the point, from obj down.
MathObj ObjAtPoint(MathObj obj, oPoint point) {
    if (obj == nullptr || !IsVisibleRow(obj) || !oPtInZone(ObjAbsBox(obj), point)) {
        return nullptr;
    }
    for (int32_t k = FirstSubObjIndex(obj); k < SubObjCount(obj); ++k) {
        if (MathObj hit = ObjAtPoint(GetSubObj(obj, k), point); hit != nullptr) {
            return hit;
        }
    }
    return obj;
}

// The placeholder under the point in a visible statement or conclusion row.
MathObj PlaceholderAt(MathObj theory, oPoint point) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr || !IsVisibleRow(row) || !oPtInZone(ObjAbsBox(row), point)) {
            continue;
        }
        if (IsTheoryObj(row)) {
            if (MathObj inner = PlaceholderAt(row, point); inner != nullptr) {
                return inner;
            }
            continue;
        }
        if (!IsStatementObj(row)) {
            continue;
        }
        MathObj hit = ObjAtPoint(StatementExpr(row), point);
        return hit != nullptr && IsPlaceholderObj(hit) ? hit : nullptr;
    }
    return nullptr;
}

void TakeDrop(MathObj placeholder, const TakeSelection& take) {
    const std::array<MathObj, 1> extra{take.sourceRow};
    MathObj target = PrepareDropConclusion(placeholder, extra, /*wholeRows=*/true);
    MathObj row = GetSelProp(target);
    (void)RememberPath(row, target, SEL_WHOLE);
    RememberContingency(row, take.sourceRow);
    (void)RememberPath(take.sourceRow, take.source.obj, take.source.pos);
    MathObj made = nullptr;
    {
        const FailedStepScope failed;
        made = TakeInto(target, take.source.obj, take.source.pos);
    }
    LogStep(STEP_TAKE | STEP_BY_DROP, row);
    RedrawObj(row);
    SelectObj(made, SEL_WHOLE);
    RevealSelection();
    ShowSelection(true);
}

} // namespace

bool TakeDropHandler(oPoint point, bool perform) {
    if (_takeDropEnabled == 0 || CurrentNotebook() == nullptr || CurrentSelList() == nullptr ||
        CurrentSelList()[0].obj == nullptr || CurrentSelList()[1].obj != nullptr) {
        return false;
    }
    TakeSelection take;
    if (!CollectTakeSelection(take) || take.source.obj == nullptr || take.sourceRow == nullptr) {
        return false;
    }
    MathObj placeholder = PlaceholderAt(CurrentNotebook()->root, point);
    if (placeholder == nullptr) {
        return false;
    }
    if (!perform) {
        ToggleFeedback(ObjAbsBox(placeholder));
        return true;
    }
    TakeDrop(placeholder, take);
    return true;
}

} // namespace qv
