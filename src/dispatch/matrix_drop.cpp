// The matrix element drop: a selected element dragged onto another element of its row or
// column exchanges the two in place.

#include "dispatch/drag_drop.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {

namespace {

// The two elements change places as one edit, recorded for Undo.
void ExchangeElements(MathObj matrix, int32_t a, int32_t b) {
    FinishApply();
    ShowSelection(false);
    UnselectAll();
    UndoReset();
    // Both slots are saved while they still hold their old elements, so the saves must precede the
    // detaching.
    UndoSave(matrix, a);
    UndoSave(matrix, b);
    // Both elements are taken out before either is stored, so neither slot is filled while its old
    // element is still in it.
    MathObj first = DetachSubObj(matrix, a);
    MathObj second = DetachSubObj(matrix, b);
    SetSubObj(matrix, a, second);
    SetSubObj(matrix, b, first);
    InvalObj(matrix);
    NoteObjChanged(matrix);
    SetNotebookChanged();
    // The dragged element stays selected, now in slot b.
    SelectObj(first, SEL_WHOLE);
    ShowSelection(true);
}

} // namespace

bool MatrixDropTarget(oPoint point, bool perform) {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return false;
    }
    MathObj element = CurrentSelList()[0].obj;
    MathObj matrix = ParentOf(element);
    if (ObjType(element) == OBJ_MATRIX || matrix == nullptr || ObjType(matrix) != OBJ_MATRIX) {
        return false;
    }
    const MatrixDims dims = GetMatrixDims(matrix);
    // The column count divides the index below, so zero must stop here.
    if (dims.columns <= 0) {
        return false;
    }
    const int32_t index = IndexInParent(element);
    // Elements are numbered row by row: with 3 columns, index 5 is row 1, column 2, and its
    // possible targets are 3, 4, 2 and 8.
    const int32_t row = index / dims.columns;
    const int32_t column = index % dims.columns;
    for (int32_t k = 0; k < dims.rows * dims.columns; ++k) {
        MathObj other = GetSubObj(matrix, k);
        if (k == index || other == nullptr || (Blk(other).flags & OBJ_HIDDEN) != 0 ||
            (k / dims.columns != row && k % dims.columns != column)) {
            continue;
        }
        const oZone box = ObjAbsBox(other);
        if (!oPtInZone(box, point)) {
            continue;
        }
        // Without perform the matrix stays as it is, yet a valid target still returns true.
        if (perform) {
            ExchangeElements(matrix, index, k);
        } else {
            ToggleFeedback(box);
        }
        return true;
    }
    // Reached when the point is over the dragged element itself, a hidden one, or one sharing
    // neither row nor column.
    return false;
}

} // namespace qv
