/*
 * Turns a press or drag, given as an anchor and a current point, into a selection record. ClickObj
 * clears the running box in M and starts ClickTest at a root. ClickTest enters an object's box,
 * checks that both points lie in it and hands over to the handler its type has in CLICK_TABLE.
 * Container handlers call ClickTest on their children first, so the innermost object holding both
 * points gets to answer. Leaves and term lists go through ClickCharRange with a boundary function,
 * and rows fall back on RowClick. All of them read the current box from M and the global
 * _doubleClick, so handlers and boundary functions belong inside such a descent.
 */
#include "display/click.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "display/abs_box.h"
#include "display/comment_edit.h"
#include "display/disp_metrics.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/leaf_text.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "display/row_controls.h"
#include "display/row_kinds.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "x11/input.h"

namespace qv {
namespace {

// Names and numbers offer a boundary before each of up to this many characters.
constexpr int32_t LEAF_BOUNDARIES = 32;

using ClickHandler = void (*)(MathObj, oPoint, oPoint, SelRec*);

// -3 / -4 when both points lie at the box's left or right edge, else -1.
SelPos EdgePosition(oPoint a, oPoint b) {
    // Both points must lie within the same edge strip; a drag from one edge to the other counts as
    // the whole object. The box tested is the one in M, so this must run while the object's own
    // box is the current one.
    const int32_t edge = M[M_DOUBLE_UNIT];
    if (a.x < M[M_ABS_LEFT] + edge && b.x < M[M_ABS_LEFT] + edge) {
        return SEL_BEFORE;
    }
    if (a.x > M[M_ABS_RIGHT] - edge && b.x > M[M_ABS_RIGHT] - edge) {
        return SEL_AFTER;
    }
    return SEL_WHOLE;
}

int32_t LevelOf(MathObj obj) {
    return ObjSizeLevel(obj);
}

// The first child that takes both points ends the search. If none does, the points lie between
// children or span several, and the object itself is chosen with a position from EdgePosition.
void ClickChildren(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    const int32_t count = SubObjCount(obj);
    for (int32_t i = 0; i < count; ++i) {
        const MathObj child = GetSubObj(obj, i);
        if (child != nullptr && ClickTest(child, a, b, result)) {
            return;
        }
    }
    result->set(obj, EdgePosition(a, b));
}

void ClickNegation(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    ClickChildren(obj, a, b, result);
    // A double click that landed on a direct term of a sum grows to the entire sum. For a negated
    // term the negation itself may be the result, and its parent is then the sum; a hit deeper
    // inside, whose parent is not a sum, stays as it is.
    if (_doubleClick != 0 && result->obj != nullptr) {
        const MathObj parent = ParentOf(result->obj);
        if (parent != nullptr && ObjType(parent) == OBJ_SUM) {
            result->set(parent, SEL_WHOLE);
        }
    }
}

void ClickTerms(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    ClickCharRange(M[M_ABS_LEFT], SubObjCount(obj), obj, a, b, result, &TermBoundaryX, true);
}

void ClickVariable(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    // The text length is not worked out here. For an index past the end of the name TextBoundary
    // answers the box width, so the surplus steps up to LEAF_BOUNDARIES add no new boundary inside
    // the text.
    ClickCharRange(M[M_ABS_LEFT], LEAF_BOUNDARIES, obj, a, b, result, &VariableBoundaryX, false);
}

void ClickReal(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    ClickCharRange(M[M_ABS_LEFT], LEAF_BOUNDARIES, obj, a, b, result, &RealBoundaryX, false);
}

void ClickInteger(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    ClickCharRange(M[M_ABS_LEFT], LEAF_BOUNDARIES, obj, a, b, result, &IntegerBoundaryX, false);
}

void ClickUnboundName(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    const auto count = static_cast<int32_t>(ObjText(obj).size());
    ClickCharRange(M[M_ABS_LEFT], count, obj, a, b, result, &NameBoundaryX, false);
}

void ClickNumberText(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    const auto count = static_cast<int32_t>(ObjText(obj).size());
    ClickCharRange(M[M_ABS_LEFT], count, obj, a, b, result, &NumberBoundaryX, false);
}

void ClickMatrix(MathObj obj, oPoint a, oPoint b, SelRec* result) {
    const int32_t count = SubObjCount(obj);
    for (int32_t i = 0; i < count; ++i) {
        const MathObj cell = GetSubObj(obj, i);
        if (cell != nullptr && ClickTest(cell, a, b, result)) {
            return;
        }
    }
    // No single cell holds both points, so the result is a block of cells or an insertion line.
    // The block runs from rowStart, colStart up to but not including rowEnd, colEnd; equal starts
    // and ends mark a line between cells.
    const MatrixDims dims = GetMatrixDims(obj);
    const int32_t rows = std::max(dims.rows, 1);
    const int32_t columns = std::max(dims.columns, 1);
    int32_t rowStart = 0;
    int32_t rowEnd = 1;
    int32_t colStart = 0;
    int32_t colEnd = 0;
    if (rows == 1) {
        SelRec range;
        ClickCharRange(M[M_ABS_LEFT], count, obj, a, b, &range, &TermBoundaryX, true);
        if (range.obj != obj) {
            // A hit inside a cell found on the way wins.
            *result = range;
            return;
        }
        // A negative position is the whole-object answer ClickCharRange gives on a double click;
        // it has no start or end to read, so all columns are taken.
        if (range.pos < 0) {
            colEnd = columns;
        } else {
            colStart = range.start(count);
            colEnd = range.end(count);
        }
    } else {
        const int32_t xmin = std::min(a.x, b.x);
        const int32_t xmax = std::max(a.x, b.x);
        const int32_t ymin = std::min(a.y, b.y);
        const int32_t ymax = std::max(a.y, b.y);
        const int32_t rowHeight = std::max(1, (M[M_ABS_BOTTOM] - M[M_ABS_TOP]) / rows);
        const int32_t colWidth = std::max(1, (M[M_ABS_RIGHT] - M[M_ABS_LEFT]) / columns);
        const int32_t q = QuarterFontPx(LevelOf(obj));
        const int32_t left = M[M_ABS_LEFT];
        const int32_t top = M[M_ABS_TOP];
        // The quarter-font slack q makes a press near a grid line count as the line. With left 0,
        // colWidth 40 and q 3, a press at x 20 gives start 23/40 = 0 and end 57/40 = 1, one
        // column; a press at 39 gives 42/40 = 1 and 76/40 = 1, the line between the first two
        // columns. A drag from 45 to 85 gives 1 to 3. Rows work the same way.
        colStart = std::max(0, (xmin + q - left) / colWidth);
        colEnd = std::min(columns, (xmax - q - left + colWidth) / colWidth);
        rowStart = std::max(0, (ymin + q - top) / rowHeight);
        rowEnd = std::min(rows, (ymax - q - top + rowHeight) / rowHeight);
        // A line between columns runs through all rows, and one between rows through all columns.
        // Near a crossing of both, the column line wins because it is tested first.
        if (colStart == colEnd) {
            rowStart = 0;
            rowEnd = rows;
        } else if (rowStart == rowEnd) {
            colStart = 0;
            colEnd = columns;
        }
    }
    if (_doubleClick != 0) {
        result->set(obj, SEL_WHOLE);
    } else {
        result->setBlock(obj, rowStart, colStart, rowEnd, colEnd);
    }
}

void ClickStatement(MathObj row, oPoint a, oPoint b, SelRec* result) {
    const bool inMargin = a.x <= M[M_ABS_LEFT] + M[M_CELL] + M[M_DOUBLE_UNIT];
    // A press on an out-of-date conclusion, outside the margin, asks for a recomputation instead
    // of selecting. The result stays empty, yet ClickTest still returns true, so callers must not
    // take true to mean that an object was chosen.
    if (!inMargin && ObjType(row) == OBJ_CONCLUSION) {
        StatementPayload& fields = StatementFields(row);
        if ((fields.flags & STATEMENT_OUT_OF_DATE) != 0 || fields.error == SavedRemanipErrorError) {
            fields.flags |= STATEMENT_OUT_OF_DATE;
            QueueReCompute(row);
            result->set(nullptr, 0);
            return;
        }
    }
    const MathObj expr = StatementExpr(row);
    if (expr != nullptr) {
        if (ClickTest(expr, a, b, result)) {
            return;
        }
        if (!inMargin && (Blk(expr).flags & OBJ_HIDDEN) == 0) {
            // A press beside the expression on its line reaches the expression's nearest edge.
            const PressPoints onto = PressOntoExpr(expr, a, b);
            if (ClickTest(expr, onto.a, onto.b, result)) {
                return;
            }
        }
    }
    // Reached when the expression took neither the original nor the shifted points; the row is
    // then selected only if both points lie in its margin.
    RowClick(row, a, b, result, false);
}

void ClickPageBreakRow(MathObj row, oPoint a, oPoint b, SelRec* result) {
    RowClick(row, a, b, result, false);
}

// A press in the row's margin selects the row; anywhere else editing starts at the anchor.
void ClickCommentRow(MathObj row, oPoint a, oPoint b, SelRec* result) {
    if (a.x < M[M_ABS_LEFT] + M[M_CELL]) {
        RowClick(row, a, b, result, true);
        return;
    }
    // The record is left empty because the press starts text editing rather than an object
    // selection. The current point plays no part here.
    result->set(nullptr, 0);
    BeginCommentEditAt(row, a);
}

void ClickValueTable(MathObj row, oPoint a, oPoint b, SelRec* result) {
    const MathObj first = Child(row, 0);
    if (first != nullptr && ClickTest(first, a, b, result)) {
        return;
    }
    // The order matters: the first child gets the press, then the table's own press handling, and
    // only what both decline selects the row, wherever in it the points lie.
    if (seam<TableRowKind>().press(row, a, b, result)) {
        return;
    }
    RowClick(row, a, b, result, true);
}

void ClickRowHolder(MathObj holder, oPoint a, oPoint b, SelRec* result) {
    const int32_t count = SubObjCount(holder);
    // Rows are tried from FirstSubObjIndex, not from 0. A press that no row takes acts on the
    // holder through RowClick, which leaves the result empty for a holder without a parent.
    for (int32_t i = FirstSubObjIndex(holder); i < count; ++i) {
        const MathObj row = GetSubObj(holder, i);
        if (row != nullptr && ClickTest(row, a, b, result)) {
            return;
        }
    }
    RowClick(holder, a, b, result, false);
}

// Default entry of the click table, reached by a type that has no handler set. It logs the failed
// check and leaves nothing selected.
void UnClick(MathObj /*obj*/, oPoint /*a*/, oPoint /*b*/, SelRec* result) {
    QV_CHECK(false, "UnClick");
    result->set(nullptr, 0);
}

// Built at compile time and indexed by ObjType. A new object type that can be clicked needs an
// entry here, or its presses end in UnClick.
constexpr TypeTable<ClickHandler> MakeClickTable() {
    TypeTable<ClickHandler> table(&UnClick);
    table.set(STRUCTURED_EXPR_TYPES, &ClickChildren)
        .set({OBJ_NEG}, &ClickNegation)
        .set({OBJ_SUM, OBJ_PRODUCT}, &ClickTerms)
        .set({OBJ_VAR}, &ClickVariable)
        .set({OBJ_REAL}, &ClickReal)
        .set({OBJ_INT}, &ClickInteger)
        .set({OBJ_NAME}, &ClickUnboundName)
        .set({OBJ_NUM_TEXT}, &ClickNumberText)
        .set({OBJ_MATRIX}, &ClickMatrix)
        .set({OBJ_STATEMENT, OBJ_CONCLUSION}, &ClickStatement)
        .set({OBJ_PAGE_BREAK}, &ClickPageBreakRow)
        .set({OBJ_COMMENT}, &ClickCommentRow)
        .set({OBJ_VALUE_TABLE}, &ClickValueTable)
        .set({OBJ_NOTEBOOK_ROOT, OBJ_SUB_THEORY}, &ClickRowHolder)
        .set(WORDED_ROW_TYPES | GRAPH_ROW_TYPES | TypeSet{OBJ_PICTURE}, &ClickFieldRow);
    return table;
}

constexpr TypeTable<ClickHandler> CLICK_TABLE = MakeClickTable();

// Width of the first i characters of a leaf's text, `start` pixels in from its left edge.
int32_t TextBoundary(MathObj obj, std::string_view text, int32_t i, const LevelFonts& fonts) {
    if (i <= 0) {
        return 0;
    }
    // The last boundary is taken from the laid-out box rather than measured, so it falls exactly
    // on the right edge. This also covers an index beyond the text.
    if (static_cast<size_t>(i) >= text.size()) {
        return Blk(obj).box[BOX_RIGHT] - Blk(obj).box[BOX_LEFT];
    }
    const int32_t level = LevelOf(obj);
    return MathTextWidth(level, fonts, text.substr(0, static_cast<size_t>(i))) +
           EighthFontPx(level);
}

const LevelFonts& NameFonts(std::string_view text) {
    return IsSingleLetterName(text) ? _varFonts : _textFonts;
}

// The number text rule: characters after the exponent mark are measured at level 2.
int32_t NumberTextBoundary(MathObj obj, const std::string& text, int32_t i) {
    const auto n =
        static_cast<size_t>(std::clamp<int32_t>(i, 0, static_cast<int32_t>(text.size())));
    const int32_t level = LevelOf(obj);
    const size_t mark = text.find(MATH_EXPONENT_MARK);
    const std::string_view view(text);
    // The mark itself still counts at the object's own level. With the mark at index 3 and i = 5
    // in a longer text, the first four characters are measured at that level and one more at level
    // 2. A prefix that stops at or before the mark is measured in one piece below.
    if (mark != std::string::npos && mark < n) {
        return MathTextWidth(level, _textFonts, view.substr(0, mark + 1)) +
               MathTextWidth(2, _textFonts, view.substr(mark + 1, n - mark - 1));
    }
    return MathTextWidth(level, _textFonts, view.substr(0, n));
}

} // namespace

bool ClickObj(MathObj root, oPoint anchor, oPoint current, SelRec* result) {
    // Clears the absolute-box slots, both ends included, so the root's box does not build on
    // values left from earlier use.
    std::fill(M.begin() + M_ABS_LEFT, M.begin() + M_ABS_SECOND + 1, 0);
    return ClickTest(root, anchor, current, result);
}

// Returns true when the object took the press, even if the handler left the record empty. On false
// the record is untouched, so a caller can go on to the next child with the same one.
bool ClickTest(MathObj obj, oPoint anchor, oPoint current, SelRec* result) {
    if (obj == nullptr) {
        QV_CHECK(false, "obj");
        return false;
    }
    if ((Blk(obj).flags & OBJ_HIDDEN) != 0) {
        return false;
    }
    // Handlers read M again after testing their children, so the box entered here must be undone
    // on every return path; the scope object does that.
    const AbsBoxScope scope;
    EnterObjBox(obj);
    if (BothIn(CurrentAbsBox(), anchor, current)) {
        // Collapsed objects are taken whole, except rows, which still answer margin clicks and
        // field presses, and n-ary lists, whose collapsed boundaries TermBoundaryX knows. The
        // record is emptied first so that a handler which picks nothing leaves no old selection
        // behind.
        if ((Blk(obj).flags & OBJ_COLLAPSED) == 0 || IsRowObj(obj) || IsNaryType(obj)) {
            result->set(nullptr, 0);
            CLICK_TABLE[ObjType(obj)](obj, anchor, current, result);
        } else {
            result->set(obj, SEL_WHOLE);
        }
        return true;
    }
    const MathObj parent = ParentOf(obj);
    // Parentheses drawn by the parent lie outside the object's own box, so a second test widens it
    // by their width. With a box from 100 to 160, widen 8 and an edge of 4, two points at x 96 or
    // less mean before, at 164 or more after, and other pairs in 92 to 168 select the object
    // whole.
    const int32_t widen = parent != nullptr ? ParenWidth(parent, obj) : 0;
    if (widen != 0) {
        oZone wide = CurrentAbsBox();
        wide.left -= widen;
        wide.right += widen;
        if (BothIn(wide, anchor, current)) {
            const int32_t edge = M[M_DOUBLE_UNIT];
            if (anchor.x <= wide.left + edge && current.x <= wide.left + edge) {
                result->set(obj, SEL_BEFORE);
            } else if (anchor.x >= wide.right - edge && current.x >= wide.right - edge) {
                result->set(obj, SEL_AFTER);
            } else {
                result->set(obj, SEL_WHOLE_2);
            }
            return true;
        }
    }
    return false;
}

void ClickCharRange(int32_t left, int32_t count, MathObj obj, oPoint anchor, oPoint current,
                    SelRec* result, BoundaryFn boundary, bool tryChildren) {
    const int32_t xmin = std::min(anchor.x, current.x) - left;
    const int32_t xmax = std::max(anchor.x, current.x) - left;
    int32_t start = 0;
    int32_t end = 0;
    int32_t previous = 0;
    // Each step compares with the middle between the previous boundary and this one, so a caret
    // goes to the nearer side of a character. With boundaries 0, 10, 20, 30 the middles are 0, 5,
    // 15, 25: a drag from 7 to 18 gives start 1 and end 2, the second character, while a press at
    // 7 gives 1 and 1, a caret. This relies on boundaries that do not decrease.
    for (int32_t i = 0; i <= count; ++i) {
        // Children are tested along the way, and a hit returns with the child's own answer,
        // dropping the range gathered so far.
        if (tryChildren && i < count) {
            const MathObj child = GetSubObj(obj, i);
            if (child != nullptr && ClickTest(child, anchor, current, result)) {
                return;
            }
        }
        const int32_t x = boundary(obj, i);
        const int32_t mid = (previous + x) / 2;
        previous = x;
        if (count == 1 && i == 1) {
            // One character: anchor press must pass its middle by anchor pixel to go after it.
            if (mid - 1 < xmin) {
                start = 1;
            }
            if (xmax >= mid + 1) {
                end = 1;
            }
            continue;
        }
        if (mid < xmin) {
            start = i;
        }
        if (xmax >= mid) {
            end = i;
        }
    }
    // A double click ignores the range and takes the whole object.
    if (_doubleClick != 0) {
        result->set(obj, SEL_WHOLE);
    } else {
        result->setRange(obj, start, end);
    }
}

// Without `always`, both points must lie left of the margin and the row must have a parent;
// otherwise the record stays empty.
void RowClick(MathObj row, oPoint anchor, oPoint current, SelRec* result, bool always) {
    result->set(nullptr, SEL_WHOLE);
    const MathObj parent = ParentOf(row);
    if (!always) {
        const int32_t margin = M[M_ABS_LEFT] + M[M_CELL];
        if (parent == nullptr || anchor.x >= margin || current.x >= margin) {
            return;
        }
    }
    if (_doubleClick != 0 && parent != nullptr && Blk(row).indent != ROW_CONTINUES) {
        const int32_t i = Blk(row).index;
        // Only a row that heads a group with further rows after it, and is not locked, folds or
        // unfolds on a double click. That path leaves nothing selected; other double clicks fall
        // through and select the row.
        if (NextRowStart(parent, i) < RowGroupEnd(parent, i) &&
            (Blk(row).flags & OBJ_LOCKED_ROW) == 0) {
            Blk(row).flags ^= OBJ_COLLAPSED;
            InvalObjRect(row);
            const MathObj following = Child(parent, NextRowStart(parent, i));
            if (following != nullptr) {
                InvalObj(following);
            }
            SetNotebookChanged();
            RevealInViews(row, SEL_WHOLE);
            return;
        }
    }
    result->set(row, SEL_WHOLE);
}

// Offsets are measured from the list's left edge, as ClickCharRange expects. Between two terms of
// an open list the boundary is the middle of the gap.
int32_t TermBoundaryX(MathObj obj, int32_t i) {
    const ObjBlock& b = Blk(obj);
    const int32_t width = b.box[BOX_RIGHT] - b.box[BOX_LEFT];
    const int32_t count = SubObjCount(obj);
    if (i <= 0) {
        return 0;
    }
    if (i >= count) {
        return width;
    }
    const auto childLeft = [&](int32_t k) {
        const MathObj c = GetSubObj(obj, k);
        return c != nullptr ? Blk(c).box[BOX_LEFT] : 0;
    };
    const auto childRight = [&](int32_t k) {
        const MathObj c = GetSubObj(obj, k);
        return c != nullptr ? Blk(c).box[BOX_RIGHT] : 0;
    };
    if ((b.flags & OBJ_COLLAPSED) == 0) {
        return (childRight(i - 1) + childLeft(i)) / 2;
    }
    // A collapsed list shows one term between two elisions; the other boundaries share the
    // elisions evenly.
    const int32_t k = std::min<int32_t>(b.indent, count - 1);
    // s is the width of one elision. With s = 24, ten terms and the shown term k = 4, boundaries 1
    // to 3 fall at 6, 12 and 18, and boundary 8 at width - 2 * 24 / 6 = width - 8. Boundaries 4
    // and 5 lie midway between the shown term and the elision on that side.
    const int32_t s = 2 * FontPx(LevelOf(obj));
    if (i < k) {
        return i * s / std::max(k, 1);
    }
    if (i == k) {
        return (s + childLeft(k)) / 2;
    }
    if (i == k + 1) {
        return (childRight(k) + width - s) / 2;
    }
    return width - (count - i) * s / std::max(count - k, 1);
}

// A variable carries no text of its own here; the name is read from its declaration. Without a
// declaration headed by a name, every boundary is 0.
int32_t VariableBoundaryX(MathObj obj, int32_t i) {
    const MathObj decl = getvardef(obj);
    const MathObj name = decl != nullptr ? Child(decl, 0) : nullptr;
    if (name == nullptr || ObjType(name) != OBJ_NAME) {
        return 0;
    }
    const std::string shown = FindNameAccent(ObjText(name)).shown;
    return TextBoundary(obj, shown, i, NameFonts(shown));
}

// Widths are measured on the shown form that FindNameAccent returns, which need not be as long as
// the stored text; an index past its end yields the box width.
int32_t NameBoundaryX(MathObj obj, int32_t i) {
    const std::string shown = FindNameAccent(ObjText(obj)).shown;
    const LevelFonts& fonts = ObjType(obj) == OBJ_PATTERN ? _patternFonts : NameFonts(shown);
    return TextBoundary(obj, shown, i, fonts);
}

int32_t RealBoundaryX(MathObj obj, int32_t i) {
    return NumberTextBoundary(obj, NumberText(obj), i);
}

int32_t IntegerBoundaryX(MathObj obj, int32_t i) {
    return NumberTextBoundary(obj, NumberText(obj), i);
}

// ClickNumberText counts the characters of ObjText, while the width comes from NumberText; the
// clamp in NumberTextBoundary keeps an index past the end at the full text width.
int32_t NumberBoundaryX(MathObj obj, int32_t i) {
    return NumberTextBoundary(obj, NumberText(obj), i);
}

} // namespace qv
