// The selection commands of the keys: Select In, Select First, Select Out and select
// relation, each on one selection entry.

#include <algorithm>
#include <cstring>

#include "display/text_edit.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/outline.h"
#include "notebook/selection.h"

namespace qv {
namespace {

// Selects a child whole, looking through explicit parentheses; hidden children are skipped.
void SelectChild(MathObj child) {
    if (child == nullptr || (Blk(child).flags & OBJ_HIDDEN) != 0) {
        return;
    }
    // Only one level is looked through: (x) selects x, but ((x)) selects the inner (x).
    if (ObjType(child) == OBJ_PAREN && SubObjCount(child) == 1 && GetSubObj(child, 0) != nullptr) {
        child = GetSubObj(child, 0);
    }
    SelectAdd(child, SEL_WHOLE);
}

// The range excludes `to`. With firstOnly just the child at `from` is tried; if that one is
// hidden, nothing is selected and selectIn falls back to the object itself.
void SelectChildren(MathObj obj, int32_t from, int32_t to, bool firstOnly) {
    for (int32_t i = from; i < to; ++i) {
        SelectChild(GetSubObj(obj, i));
        if (firstOnly) {
            return;
        }
    }
}

bool IsNarySelectionType(char type) {
    return type == OBJ_SUM || type == OBJ_PRODUCT || type == OBJ_LIST;
}

// Whether the entry covers all of its object.
bool CoversAll(MathObj obj, SelPos pos) {
    // Negative positions are codes, not ranges, and must not reach the unpacking below.
    if (pos < 0) {
        return pos == SEL_WHOLE || pos == SEL_WHOLE_2;
    }
    const char type = ObjType(obj);
    if (IsNameLikeType(obj) || type == OBJ_INT || type == OBJ_REAL) {
        const auto length =
            static_cast<int32_t>(strnlen(ObjPayload<char>(obj), MAX_NUM_TEXT_LENGTH));
        const TextRange r = TextRangeOf(pos, length);
        return r.start == 0 && r.end == length;
    }
    if (IsNarySelectionType(type)) {
        const SelRec entry{obj, pos};
        const int32_t count = SubObjCount(obj);
        return entry.start(count) == 0 && entry.end(count) >= count;
    }
    // A matrix block ends up here even when it spans the whole matrix, so selectOut first selects
    // the matrix and only then its parent.
    return false;
}

} // namespace

void SelRec::selectIn(bool firstOnly) const {
    (void)ExposeRowAndGroup(obj);
    const int32_t first = FirstSubObjIndex(obj);
    const int32_t count = SubObjCount(obj);
    if (IsLeafType(obj) || first >= count) {
        ReselectObj(obj, pos);
        return;
    }
    if (pos == SEL_WHOLE || pos == SEL_WHOLE_2) {
        SelectChildren(obj, first, count, firstOnly);
    } else if (pos >= 0 && ObjType(obj) == OBJ_MATRIX) {
        // The block is cut to the matrix's size, and children are stored row by row: row 1, column
        // 2 of a three-column matrix is child 5.
        const SelBlock block = UnpackSelBlock(obj, pos);
        const MatrixDims dims = GetMatrixDims(obj);
        for (int32_t r = block.rowStart; r < std::min(block.rowEnd, dims.rows); ++r) {
            for (int32_t c = block.colStart; c < std::min(block.colEnd, dims.columns); ++c) {
                SelectChild(GetSubObj(obj, r * dims.columns + c));
                if (firstOnly) {
                    return;
                }
            }
        }
    } else if (pos >= 0 && IsNarySelectionType(ObjType(obj))) {
        SelectChildren(obj, std::min(start(count), count), std::min(end(count), count), firstOnly);
    } else {
        ReselectObj(obj, pos);
    }
    // When every child tried was null or hidden, the old selection returns instead of leaving
    // none.
    if (SelectionCount() == 0) {
        ReselectObj(obj, pos);
    }
}

// Grows the selection one step: a partial selection becomes its whole object, a whole one becomes
// the parent.
void SelRec::selectOut() const {
    MathObj target = obj;
    if (CoversAll(obj, pos)) {
        MathObj parent = ParentOf(obj);
        // Parentheses are passed over: from x in (x) + 1 the selection goes straight to the sum.
        // One without a parent is kept, as there is nothing above it.
        while (parent != nullptr && ObjType(parent) == OBJ_PAREN && ParentOf(parent) != nullptr) {
            parent = ParentOf(parent);
        }
        // The notebook root is not selected; an object directly below it stays selected itself.
        if (parent != nullptr && ObjType(parent) != OBJ_NOTEBOOK_ROOT) {
            target = parent;
        }
    }
    ReselectObj(target, SEL_WHOLE_2);
}

void SelRec::selectRelation() const {
    MathObj current = obj;
    constexpr TypeSet RELATIONS{OBJ_LESS, OBJ_EQUAL, OBJ_GREATER, OBJ_LESS_EQUAL,
                                OBJ_GREATER_EQUAL};
    // Climbs to the nearest relation but no further than the row: from x in x + 1 = 3 it passes
    // the sum and stops at the equation. Without a relation the row is selected, or the object
    // itself if the climb runs out of parents.
    while (current != nullptr && !IsRowObj(current) && !RELATIONS.contains(ObjType(current))) {
        current = ParentOf(current);
    }
    ReselectObj(current != nullptr ? current : obj, SEL_WHOLE);
}

} // namespace qv
