/*
 * Reorders the children of sums, products and dot products in place. CommuteObj reverses a whole
 * list, while ReplayCommute finds a recorded block again and shifts it to a recorded gap. Factor
 * lists must pass CanMoveBlock before MoveBlock runs, because MoveBlock checks only the range and
 * would reorder factors that do not commute. A gap is numbered by the child it stands before, so
 * the child count itself means the end of the list.
 */
#include "math/commute.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/selection_record.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/value_class.h"

namespace qv {

namespace {

bool IsFactorList(MathObj list) {
    const char type = ObjType(list);
    return type == OBJ_PRODUCT || type == OBJ_DOT;
}

// Every child in from .. to-1 commutes with every child of the block, the block's children
// standing on the side given by blockFirst.
bool RangeCommutesWithBlock(MathObj list, int32_t from, int32_t to, int32_t start, int32_t end,
                            bool blockFirst) {
    for (int32_t i = from; i < to; ++i) {
        for (int32_t b = start; b < end; ++b) {
            MathObj passed = Child(list, i);
            MathObj moved = Child(list, b);
            // The arguments keep the order in which the two factors stand now, the left one first.
            if (!(blockFirst ? ObjsCommute(moved, passed) : ObjsCommute(passed, moved))) {
                return false;
            }
        }
    }
    return true;
}

bool IsOperatorClass(MathObj obj) {
    return obj != nullptr && GetClass(obj) == CLASS_OPERATOR;
}

} // namespace

bool IsTermList(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    const char type = ObjType(obj);
    return type == OBJ_SUM || type == OBJ_PRODUCT || type == OBJ_DOT;
}

bool CanMoveBlock(MathObj list, int32_t start, int32_t end, int32_t target) {
    const int32_t count = SubObjCount(list);
    if (start < 0 || end > count || start >= end || target < 0 || target > count) {
        return false;
    }
    // The gaps at both edges of the block are refused too, since moving there would change
    // nothing.
    if (start <= target && target <= end) {
        return false;
    }
    if (!IsFactorList(list)) {
        return true;
    }
    const bool left = target < start;
    if (left ? !RangeCommutesWithBlock(list, target, start, start, end, false)
             : !RangeCommutesWithBlock(list, end, target, start, end, true)) {
        return false;
    }
    // The last factor changes: an operator may only follow where one stood before.
    int32_t becomesLast = -1;
    // With factors A B C, moving C to gap 0 leaves B last (start - 1 = 1), and moving A to gap 3
    // makes A last (end - 1 = 0). Otherwise the last factor stays and -1 skips the test.
    if (left && end == count) {
        becomesLast = start - 1;
    } else if (target == count) {
        becomesLast = end - 1;
    }
    if (becomesLast >= 0) {
        return IsOperatorClass(Child(list, becomesLast)) == IsOperatorClass(Child(list, count - 1));
    }
    return true;
}

void MoveBlock(MathObj list, int32_t start, int32_t end, int32_t target) {
    const int32_t count = SubObjCount(list);
    if (start < 0 || end > count || start >= end || target < 0 || target > count ||
        (start <= target && target <= end)) {
        QV_CHECK(false, "MoveBlock range");
        return;
    }
    // The children of the range that changes, rotated so the block stands at its new place.
    const int32_t from = std::min(start, target);
    const int32_t to = std::max(end, target);
    std::vector<MathObj> children;
    children.reserve(static_cast<size_t>(to - from));
    for (int32_t i = from; i < to; ++i) {
        children.push_back(DetachSubObj(list, i));
    }
    // Moving children 3 and 4 to gap 1 collects 1 2 3 4 and rotates at offset 2, giving 3 4 1 2.
    const auto middle =
        target < start ? children.begin() + (start - from) : children.begin() + (end - from);
    std::rotate(children.begin(), middle, children.end());
    for (int32_t i = from; i < to; ++i) {
        SetSubObj(list, i, children[static_cast<size_t>(i - from)]);
    }
}

MathObj CommuteObj(MathObj obj) {
    // Held from the start so that a throw below still disposes of obj.
    OwnedObj owned(obj);
    if (!IsTermList(obj)) {
        ThrowErrorObj(BadCommuteError, obj);
    }
    const int32_t count = SubObjCount(obj);
    if (IsFactorList(obj)) {
        // Reversing moves every tail to the front in turn.
        for (int32_t i = 1; i < count; ++i) {
            // Tail i passes children 0 to i-1, so together the tails cover every pair. All are
            // checked before the first move, so a refused list is never left half reversed.
            if (!CanMoveBlock(obj, i, count, 0)) {
                ThrowErrorObj(CantCommuteError, obj);
            }
        }
    }
    // A B C becomes C A B, then C B A. The loop stops before the last index, where MoveBlock would
    // reject a target equal to its start.
    for (int32_t i = 0; i + 1 < count; ++i) {
        MoveBlock(obj, count - 1, count, i);
    }
    return owned.release();
}

void ReplayCommute(MathObj conclusion, const StepNode& step) {
    SetTheoryImmature(TheoryOf(conclusion));
    const LocatedSelection at = LocateRemembered(conclusion, step.words, 0);
    MathObj list = at.obj;
    // The words after the location hold the gap, so at.next must be in range before it is read
    // below.
    if (!IsTermList(list) || at.next >= step.words.size()) {
        ThrowErrorObj(ReManipSelectionError, list != nullptr ? list : conclusion);
    }
    const int32_t count = SubObjCount(list);
    SelRec located;
    located.set(list, at.position);
    const int32_t start = located.start(count);
    const int32_t end = located.end(count);
    const int32_t target = step.words[at.next];
    if (target < 0 || target > count || start >= end) {
        ThrowErrorObj(ReManipSelectionError, list);
    }
    // A gap within or at the edge of the block also ends here, as CantCommuteError.
    if (!CanMoveBlock(list, start, end, target)) {
        ThrowErrorObj(CantCommuteError, list);
    }
    MoveBlock(list, start, end, target);
    ClearCurrentTheory();
}

void ManipCommute() {
    ApplyToSelections(CommuteObj, STEP_COMMUTE);
}

} // namespace qv
