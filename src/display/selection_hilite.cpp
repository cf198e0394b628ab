/*
 * Turns selection entries, each an object with a packed position, into absolute rectangles and
 * shows them by inverting the display. ObjHiliteRect loads the object's box and passes it to the
 * handler that HILITE_TABLE holds for the object's type. HiliteSelEntry inverts a rectangle that
 * has area and sends one of zero width or height to the caret lines, while HitSelection and
 * SelectionRegion use the same rectangles without drawing. Showing and hiding are one operation
 * done twice, so a highlight has to be hidden with the entries it was shown with. _caretLines and
 * _caretOn together record what caret is on the screen, and ShowCaretLine keeps them in step.
 */
#include "display/selection_hilite.h"

#include <algorithm>
#include <string>

#include "base/assert_log.h"
#include "display/abs_box.h"
#include "display/click.h"
#include "display/comment_edit.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/needs_parens.h"
#include "math/current_notebook.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"

namespace qv {

std::vector<oZone> _caretLines;
bool _caretOn = false;

namespace {

// A collapsed row shows its mark this much below its box.
constexpr int32_t COLLAPSED_MARK_HEIGHT = 3;

using HiliteHandler = bool (*)(MathObj, SelPos, oZone*);

// Whole-object positions: -1 the box, -2 the box with its parentheses, -3 and -4 a line at
// the left or right edge of that.
bool StandardRect(MathObj obj, SelPos position, oZone* rect) {
    // Ranges are refused here, so a type whose handler is only this one has no rectangle for a
    // position of 0 or more.
    if (position >= 0) {
        return false;
    }
    *rect = CurrentAbsBox();
    if (position == SEL_WHOLE) {
        return true;
    }
    const MathObj parent = ParentOf(obj);
    if (parent != nullptr) {
        // The parentheses belong to the parent's drawing of this child and lie outside the child's
        // own box. With a box from 100 to 140 and a ParenWidth of 6, the result runs from 94 to
        // 146, and the insertion point after the object stands at 146, outside the closing
        // parenthesis.
        const int32_t widen = ParenWidth(parent, obj);
        rect->left -= widen;
        rect->right += widen;
    }
    if (position == SEL_AFTER) {
        rect->left = rect->right;
    } else if (position == SEL_BEFORE) {
        rect->right = rect->left;
    }
    return true;
}

// Unpacks a position into a start, above SEL_RANGE_SHIFT, and an end, under endMask, and asks
// `boundary` for the offset of each from the object's left edge. With the box at 100 and offsets
// 12 and 30 the rectangle runs from 112 to 130 at the box's full height. Equal start and end give
// zero width, which HiliteSelEntry shows as a caret line. The mask must be the one the object's
// positions were packed with.
bool RangeRect(MathObj obj, SelPos position, oZone* rect, BoundaryFn boundary, int32_t endMask) {
    if (position < 0) {
        return StandardRect(obj, position, rect);
    }
    const int32_t start = position >> SEL_RANGE_SHIFT;
    const int32_t end = position & endMask;
    *rect = CurrentAbsBox();
    // Kept apart because both edges are measured from the original left, which the next assignment
    // overwrites.
    const int32_t left = rect->left;
    rect->left = left + boundary(obj, start);
    rect->right = left + boundary(obj, end);
    return true;
}

bool HiliteWhole(MathObj obj, SelPos position, oZone* rect) {
    return StandardRect(obj, position, rect);
}

bool HiliteTerms(MathObj obj, SelPos position, oZone* rect) {
    return RangeRect(obj, position, rect, &TermBoundaryX, SEL_RANGE_END_MASK);
}

bool HiliteVariable(MathObj obj, SelPos position, oZone* rect) {
    return RangeRect(obj, position, rect, &VariableBoundaryX, SEL_TEXT_END_MASK);
}

bool HiliteReal(MathObj obj, SelPos position, oZone* rect) {
    return RangeRect(obj, position, rect, &RealBoundaryX, SEL_TEXT_END_MASK);
}

bool HiliteNumberText(MathObj obj, SelPos position, oZone* rect) {
    return RangeRect(obj, position, rect, &NumberBoundaryX, SEL_TEXT_END_MASK);
}

bool HiliteInteger(MathObj obj, SelPos position, oZone* rect) {
    return RangeRect(obj, position, rect, &IntegerBoundaryX, SEL_TEXT_END_MASK);
}

bool HiliteName(MathObj obj, SelPos position, oZone* rect) {
    return RangeRect(obj, position, rect, &NameBoundaryX, SEL_TEXT_END_MASK);
}

// d/dx written before the factor it acts on reads as one word with that factor's name: a
// range in the operator is measured over the name, inside the operator's box.
bool HiliteDerivative(MathObj obj, SelPos position, oZone* rect) {
    const MathObj parent = ParentOf(obj);
    const MathObj factor =
        parent != nullptr && ObjType(parent) == OBJ_PRODUCT ? Child(parent, 1) : nullptr;
    // Without a d/dx directly followed by a variable or name there is nothing to measure a range
    // over, so StandardRect answers for whole positions and refuses ranges.
    if (position < 0 || DerivOpKind(obj) != DERIV_KIND_D_OVER_DX || factor == nullptr ||
        (ObjType(factor) != OBJ_VAR && ObjType(factor) != OBJ_NAME)) {
        return StandardRect(obj, position, rect);
    }
    const BoundaryFn boundary = ObjType(factor) == OBJ_VAR ? &VariableBoundaryX : &NameBoundaryX;
    const int32_t start = position >> SEL_RANGE_SHIFT;
    const int32_t end = position & SEL_TEXT_END_MASK;
    *rect = CurrentAbsBox();
    const int32_t left = rect->left;
    rect->left = left + boundary(factor, start);
    rect->right = left + boundary(factor, end);
    return true;
}

bool HilitePlaceholder(MathObj obj, SelPos position, oZone* rect) {
    // Position 1 is an insertion point in the middle of the placeholder: a box from 100 to 120
    // gives a zero-width rectangle at 110. Other positions of 0 or more have no rectangle.
    if (position == 1) {
        *rect = CurrentAbsBox();
        rect->left = (rect->left + rect->right) / 2;
        rect->right = rect->left;
        return true;
    }
    return StandardRect(obj, position, rect);
}

bool HiliteMatrix(MathObj obj, SelPos position, oZone* rect) {
    if (position < 0) {
        return StandardRect(obj, position, rect);
    }
    const SelBlock block = UnpackSelBlock(obj, position);
    const MatrixDims dims = GetMatrixDims(obj);
    // A one-row matrix is measured like a list of terms, so the highlight follows the real column
    // edges. The block's columns are packed again as a range because RangeRect expects one.
    if (dims.rows == 1 && block.rowStart == 0 && block.rowEnd == 1) {
        return RangeRect(obj, (block.colStart << SEL_RANGE_SHIFT) | block.colEnd, rect,
                         &TermBoundaryX, SEL_RANGE_END_MASK);
    }
    const oZone box = CurrentAbsBox();
    // Larger matrices are divided into equal cells, whatever the entries' own sizes. The division
    // drops the remainder: a box 100 high with 3 rows has cells 33 high, and rows 1 up to 3 cover
    // 33 to 99 from the top. The max with 1 keeps a matrix without rows or columns from dividing
    // by zero.
    const int32_t rowHeight = (box.bottom - box.top) / std::max(dims.rows, 1);
    const int32_t colWidth = (box.right - box.left) / std::max(dims.columns, 1);
    *rect = oZone{box.left + block.colStart * colWidth,
                  box.top + block.rowStart * rowHeight,
                  box.left + block.colEnd * colWidth,
                  box.top + block.rowEnd * rowHeight,
                  0,
                  0};
    return true;
}

// A row with the rows of its outline group, hidden ones left out.
bool HiliteRowGroup(MathObj row, SelPos /*position*/, oZone* rect) {
    *rect = CurrentAbsBox();
    const MathObj parent = ParentOf(row);
    if (parent == nullptr) {
        return true;
    }
    // Row boxes are relative to the parent, while M holds this row's absolute box. The difference
    // is the parent's origin: an absolute left of 60 with a relative left of 20 puts the parent at
    // 40, and the other rows' boxes are added to that.
    const int32_t parentLeft = M[M_ABS_LEFT] - Blk(row).box[BOX_LEFT];
    const int32_t parentTop = M[M_ABS_TOP] - Blk(row).box[BOX_TOP];
    const int32_t end = std::min(RowGroupEnd(parent, Blk(row).index), SubObjCount(parent));
    for (int32_t i = Blk(row).index + 1; i < end; ++i) {
        const MathObj other = GetSubObj(parent, i);
        if (other == nullptr || (Blk(other).flags & OBJ_HIDDEN) != 0) {
            continue;
        }
        const ObjBlock& b = Blk(other);
        const int32_t extra = (b.flags & OBJ_COLLAPSED) != 0 ? COLLAPSED_MARK_HEIGHT : 0;
        rect->left = std::min(rect->left, parentLeft + b.box[BOX_LEFT]);
        rect->top = std::min(rect->top, parentTop + b.box[BOX_TOP]);
        rect->right = std::max(rect->right, parentLeft + b.box[BOX_RIGHT]);
        rect->bottom = std::max(rect->bottom, parentTop + b.box[BOX_BOTTOM] + extra);
    }
    return true;
}

bool UnHilite(MathObj /*obj*/, SelPos /*position*/, oZone* /*rect*/) {
    QV_CHECK(false, "UnHilite");
    return false;
}

// A type given no handler here keeps UnHilite, which reports the failed check and yields no
// rectangle, so a new object type that can be selected needs an entry.
constexpr TypeTable<HiliteHandler> MakeHiliteTable() {
    TypeTable<HiliteHandler> table(&UnHilite);
    table
        // Negation is highlighted whole too; the types set below have highlights of their own.
        .set(STRUCTURED_EXPR_TYPES | TypeSet{OBJ_NEG}, &HiliteWhole)
        .set({OBJ_DERIV_OP}, &HiliteDerivative)
        .set({OBJ_SUM, OBJ_PRODUCT}, &HiliteTerms)
        .set({OBJ_VAR}, &HiliteVariable)
        .set({OBJ_REAL}, &HiliteReal)
        .set({OBJ_NUM_TEXT}, &HiliteNumberText)
        .set({OBJ_INT}, &HiliteInteger)
        .set({OBJ_NAME, OBJ_PATTERN}, &HiliteName)
        .set({OBJ_PLACEHOLDER}, &HilitePlaceholder)
        .set({OBJ_MATRIX}, &HiliteMatrix)
        .set(ROW_TYPES, &HiliteRowGroup);
    return table;
}

constexpr TypeTable<HiliteHandler> HILITE_TABLE = MakeHiliteTable();

// The rectangle of an entry whose object has a type; false for one without.
bool EntryRect(const SelRec& entry, oZone* zone) {
    // The type is used as an index into HILITE_TABLE by ObjHiliteRect, so it is checked before the
    // call.
    if (!IsTypeInRange(ObjType(entry.obj))) {
        QV_CHECK(false, "(*obj)->type >= ' ' && (*obj)->type <= OBJ_LASTTYPE");
        return false;
    }
    return ObjHiliteRect(entry.obj, entry.pos, zone);
}

void InvertLines() {
    for (const oZone& line : _caretLines) {
        InvertFeedback(line);
    }
}

} // namespace

// GetObjBox has to run first: the test below and the handlers read the absolute box it leaves in
// M. A right edge left of the left edge means there is no box to show, but zero width is accepted.
bool ObjHiliteRect(MathObj obj, SelPos position, oZone* rect) {
    GetObjBox(obj);
    if (M[M_ABS_RIGHT] < M[M_ABS_LEFT]) {
        return false;
    }
    return HILITE_TABLE[ObjType(obj)](obj, position, rect);
}

void HiliteSelEntry(const SelRec& entry) {
    // The cast to unsigned keeps type characters above 127 from comparing as negative and being
    // turned away here.
    if (entry.obj == nullptr || ParentOf(entry.obj) == nullptr ||
        static_cast<unsigned char>(ObjType(entry.obj)) <= ' ') {
        QV_CHECK(false, "Hilite -- invalid obj.");
        return;
    }
    oZone rect;
    if (!ObjHiliteRect(entry.obj, entry.pos, &rect)) {
        return;
    }
    if (rect.right < rect.left || rect.bottom < rect.top) {
        if (_caretOn) {
            ClearCaretSave();
        }
        return;
    }
    // An insertion point has no area to invert, so it is widened by one unit to the left: an edge
    // at 146 becomes 145 to 146. It goes through the caret lines so that the blink timer can
    // toggle it.
    if (rect.right == rect.left) {
        rect.left = rect.right - 1;
        ShowCaretLine(rect);
    } else if (rect.bottom == rect.top) {
        rect.top = rect.bottom - 1;
        ShowCaretLine(rect);
    } else {
        InvertFeedback(rect);
    }
}

void HiliteSelection() {
    if (_curPort == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    SetCurPort(_curPort);
    for (const SelRec& entry : CurrentSelection()) {
        HiliteSelEntry(entry);
    }
}

// `rect` and `obj` may each be null when the caller does not need them, and both are left
// untouched when nothing is hit.
bool HitSelection(oPoint point, oZone* rect, MathObj* obj) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return false;
    }
    for (const SelRec& entry : CurrentSelection()) {
        oZone zone;
        if (!EntryRect(entry, &zone) || !oPtInZone(zone, point)) {
            continue;
        }
        if (rect != nullptr) {
            *rect = zone;
        }
        if (obj != nullptr) {
            *obj = entry.obj;
        }
        return true;
    }
    return false;
}

// Exclusive-or matches what inverting does on the screen: an area covered by two entries is back
// to normal there and is left out of the region. Without a notebook or selection the new region is
// returned with nothing added.
RegionPtr SelectionRegion() {
    RegionPtr region = xNewRegion(nullptr);
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return region;
    }
    // The list ends at the first null object or at MAX_SELECTIONS. The index is tested first, so a
    // full list is not read past its end.
    for (int32_t i = 0; i < MAX_SELECTIONS && CurrentSelList()[i].obj != nullptr; ++i) {
        oZone zone;
        if (EntryRect(CurrentSelList()[i], &zone)) {
            xXorRegionRect(*region, zone);
        }
    }
    return region;
}

// _caretOn changes only when the lines were really inverted; with no port or no lines it keeps its
// value.
void ToggleCaret() {
    if (_curPort == nullptr || _caretLines.empty()) {
        return;
    }
    InvertLines();
    _caretOn = !_caretOn;
}

void ShowCaretLine(const oZone& line) {
    // The caret is taken off the screen before the list changes, since a line removed while
    // inverted would stay there with nothing left to erase it. If A is the only line and is shown,
    // passing A again erases it, empties the list and leaves _caretOn false. Passing B instead
    // leaves A and B both shown.
    if (_caretOn) {
        ToggleCaret();
    }
    const auto same = std::find_if(_caretLines.begin(), _caretLines.end(), [&](const oZone& z) {
        return z.left == line.left && z.top == line.top && z.right == line.right &&
               z.bottom == line.bottom;
    });
    if (same != _caretLines.end()) {
        _caretLines.erase(same);
    } else {
        _caretLines.push_back(line);
    }
    ToggleCaret();
}

void BlinkCaret() {
    ToggleCaret();
    CommentBlinkCaret();
}

} // namespace qv
