// Hit testing: which item a press and a drag fall in, and the paragraph's own test across
// its lines.

#include <algorithm>

#include "base/assert_log.h"
#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "editor/ruler_press.h"
#include "editor/text_items.h"
#include "x11/font_table.h"
#include "x11/input.h"

namespace qv {

namespace {

// The right and bottom edges are excluded, so a point on the edge shared by two adjoining boxes
// falls in one of them only.
bool inside(const eDrawBox& box, oPoint p) {
    return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}

// The last k in 0..count whose boundary, weighted toward its own side, lies before x: a
// boundary counts once x passes the first quarter of the span before it (press side) or
// its last quarter (drag side). `boundary(k)` gives B(k); B(-1) is `first`.
template <class Boundary>
int32_t lastBoundaryBefore(int32_t x, int32_t count, int32_t first, bool pressSide,
                           const Boundary& boundary) {
    // With boundaries 0, 10, 20 and first 0, the press side compares x with 0, 7, 17 and the drag
    // side with 0, 2, 12. At x = 5 the press side gives 0 and the drag side 1, which takes in the
    // first item; at x = 8 both give 1, a caret between the items. When no boundary lies before x
    // the result is 0.
    int32_t found = 0;
    int32_t previous = first;
    for (int32_t k = 0; k <= count; ++k) {
        const int32_t b = boundary(k);
        const int32_t weighted = pressSide ? (3 * b + previous) / 4 : (b + 3 * previous) / 4;
        if (weighted < x) {
            found = k;
        }
        previous = b;
    }
    return found;
}

} // namespace

// Leaves the record as the caller passed it, although ePickAtPoint still reports the item as hit.
void eExpr::pickAt(oPoint /*a*/, oPoint /*b*/, eSelection& /*out*/) {
}

// A character is selected as one slot of its parent, so without a parent the record stays
// untouched. In a box 16 wide, a press past 8 with the drag past 10 gives a caret after the
// character, and a press up to 8 with the drag before 6 gives a caret before it. Other pairs, such
// as 3 and 12, keep the whole character.
void eChar::pickAt(oPoint a, oPoint b, eSelection& out) {
    if (parent == nullptr) {
        return;
    }
    const int32_t i = index;
    out = eSelection{parent, i, i + 1, 0, 0};
    if (_doubleClick != 0) {
        return;
    }
    const int32_t left = _drawRect.left;
    const int32_t right = _drawRect.right;
    const int32_t w = right - left;
    if ((left + right) / 2 < a.x) {
        if (b.x > left + 5 * w / 8) {
            out.start = i + 1;
        }
    } else if (b.x < left + 3 * w / 8) {
        out.end = i;
    }
}

void eWord::pickAt(oPoint a, oPoint b, eSelection& out) {
    out = eSelection{this, 0, length(), 0, 0};
    if (_doubleClick != 0) {
        return;
    }
    const int32_t textLeft = _drawRect.left + xOffset;
    // The span is widened at both ends by a sixteenth of the type size, 2 units at size 32, before
    // it is turned into text positions.
    const int32_t slop = size / 16;
    const int32_t lo = std::min(a.x, b.x) - textLeft - slop;
    const int32_t hi = std::max(a.x, b.x) - textLeft + slop;
    int32_t start = xCharsThatFit(text(), fontIndex, lo);
    int32_t end = xCharsThatFit(text(), fontIndex, hi);
    // Text here goes by pairs of bytes, so the range grows to whole pairs: 3 to 3 becomes 2 to 4.
    // The cap keeps the rounded end within the text.
    if (isAsian()) {
        start &= ~1;
        end = std::min(length(), (end + 1) & ~1);
    }
    out.start = start;
    out.end = end;
}

// The items are tried first, so the deepest one holding both points answers. Only when the points
// fall in different items, or in none, does the string select a range of its own slots.
void eString::pickAt(oPoint a, oPoint b, eSelection& out) {
    const int32_t count = slotCount();
    for (int32_t i = 0; i < count; ++i) {
        if (eExpr* item = getSlot(i); item != nullptr && ePickAtPoint(*item, a, b, out)) {
            return;
        }
    }
    out = eSelection{this, 0, 0, 0, 1};
    if (_doubleClick != 0) {
        out.end = count;
        return;
    }
    const int32_t left = _drawRect.left;
    // There is one more boundary than there are items: the left edge of each item, then the right
    // edge of the last. Item boxes are relative to the string, hence the added left.
    const auto boundary = [this, count, left](int32_t j) {
        if (j < count) {
            const eExpr* item = getSlot(j);
            return left + (item != nullptr ? item->boxLeft : 0);
        }
        const eExpr* last = count > 0 ? getSlot(count - 1) : nullptr;
        return left + (last != nullptr ? last->boxRight : 0);
    };
    // The smaller x always goes to the press side and the larger to the drag side, so dragging
    // leftwards selects the same range as dragging rightwards.
    out.start = lastBoundaryBefore(std::min(a.x, b.x), count, left, true, boundary);
    out.end = lastBoundaryBefore(std::max(a.x, b.x), count, left, false, boundary);
}

void eTemplate::pickAt(oPoint a, oPoint b, eSelection& out) {
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (eExpr* item = getSlot(i); item != nullptr && ePickAtPoint(*item, a, b, out)) {
            return;
        }
    }
    if (parent == nullptr) {
        // The root header has nowhere to be selected in.
        out.owner = nullptr;
        return;
    }
    out = eSelection{parent, index, index + 1, 0, 1};
    const int32_t left = _drawRect.left;
    const int32_t right = _drawRect.right;
    // In a box from 0 to 40, both points before 10 give a caret in front of the template and both
    // past 30 a caret behind it. Anything else keeps the template selected as one item of its
    // parent.
    if (a.x < (3 * left + right) / 4 && b.x < (3 * left + right) / 4) {
        out.end = index;
    } else if (a.x > (3 * right + left) / 4 && b.x > (3 * right + left) / 4) {
        out.start = index + 1;
    }
}

// When no single cell holds both points, the record counts columns in start and end and rows in
// rowStart and rowEnd. The raw ranges are then adjusted in turn: the full grid, a single cell, no
// column spanned, no row spanned.
void eMatrix::pickAt(oPoint a, oPoint b, eSelection& out) {
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (eExpr* cell = getSlot(i); cell != nullptr && ePickAtPoint(*cell, a, b, out)) {
            return;
        }
    }
    const int32_t r = rowCount();
    const int32_t c = columnCount();
    out = eSelection{this, 0, c, 0, r};
    if (_doubleClick != 0) {
        return;
    }
    const int32_t top = _drawRect.top;
    const int32_t left = _drawRect.left;
    const auto rowAt = [this, top](int32_t k) {
        return top + rowY(k);
    };
    const auto columnAt = [this, left](int32_t k) {
        return left + columnX(k);
    };
    out.rowStart = lastBoundaryBefore(std::min(a.y, b.y), r, top, true, rowAt);
    out.rowEnd = lastBoundaryBefore(std::max(a.y, b.y), r, top, false, rowAt);
    out.start = lastBoundaryBefore(std::min(a.x, b.x), c, left, true, columnAt);
    out.end = lastBoundaryBefore(std::max(a.x, b.x), c, left, false, columnAt);
    if (out.rowStart == 0 && out.rowEnd == r && out.start == 0 && out.end == c) {
        if (parent != nullptr) {
            // A fully covered grid is selected as one item of its parent; a matrix without a
            // parent keeps the grid record.
            out = eSelection{parent, index, index + 1, 0, 1};
        }
        return;
    }
    if (out.rowEnd - out.rowStart == 1 && out.end - out.start == 1) {
        if (eExpr* cell = getCell(out.rowStart, out.start); cell != nullptr) {
            // A single covered cell stands for its whole contents, so the selection moves inside
            // the cell.
            out = eSelection{cell, 0, cell->slotCount(), 0, 1};
        }
        return;
    }
    if (out.start == out.end) {
        if (isParagraphList()) {
            // The points are beside the rows, so one row is dropped from the range: the first when
            // they are to the right, the last when to the left. For row 1 alone (1 to 2) this
            // gives a caret below it (2 to 2) or above it (1 to 1).
            if (out.rowStart < out.rowEnd) {
                if (out.start != 0) {
                    ++out.rowStart;
                } else {
                    --out.rowEnd;
                }
            }
            out.start = 0;
            out.end = 1;
        } else {
            // In other matrices this is a caret between columns, which runs through all the rows.
            out.rowStart = 0;
            out.rowEnd = r;
        }
        if (out.rowStart != out.rowEnd) {
            return;
        }
    }
    // A caret between rows reaches across all the columns.
    if (out.rowStart == out.rowEnd) {
        out.start = 0;
        out.end = c;
    }
}

// Every pickAt reads _drawRect as its own item's box, so it is set here and put back before
// returning; otherwise the next sibling would be measured from the wrong origin. Both points must
// be inside, and on false the record is untouched.
bool ePickAtPoint(eExpr& item, oPoint a, oPoint b, eSelection& out) {
    const eDrawBox saved = _drawRect;
    _drawRect = eItemBoxIn(item, saved);
    const bool taken = inside(_drawRect, a) && inside(_drawRect, b);
    if (taken) {
        item.pickAt(a, b, out);
    }
    _drawRect = saved;
    return taken;
}

void eDxString::pickAt(oPoint a, oPoint b, eSelection& out) {
    if (lineTable == nullptr || lineTable->lineCount() == 0) {
        QV_CHECK(false, "dxsInfoNull");
        return;
    }
    if (eDrawOption(OPTION_RULER)) {
        const int32_t rulerBottom = _drawRect.top + (rulerInherited != 0 ? 0 : 2 * eResolution());
        if (a.y < rulerBottom) {
            // A press in the band belongs to the ruler and makes no selection; the mouse
            // handling takes it from here. An inherited ruler is not drawn and takes none.
            out.owner = nullptr;
            if (rulerInherited == 0) {
                _rulerHit = eRulerHit{this, _drawRect};
            }
            return;
        }
    }
    const int32_t count = slotCount();
    for (int32_t i = 0; i < count; ++i) {
        if (eExpr* item = getSlot(i); item != nullptr && ePickAtPoint(*item, a, b, out)) {
            return;
        }
    }
    out = eSelection{this, 0, 0, 0, 1};
    if (_doubleClick != 0 || count == 0) {
        out.end = count;
        return;
    }
    oPoint press{a.x - _drawRect.left, a.y - _drawRect.top};
    oPoint drag{b.x - _drawRect.left, b.y - _drawRect.top};
    // The points are ordered by x alone, even when they lie on different lines, so start may come
    // out after end; the min and max at the close put them right.
    if (press.x > drag.x) {
        std::swap(press, drag);
    }
    const std::vector<eDxStringInfo::Line>& lines = lineTable->lines;
    const int32_t n = lineTable->lineCount();
    // A line reaches down to the top of the next one, the first starts at 0 and the last ends at
    // the box's height, so no y within the box falls between lines.
    const auto inLine = [&lines, n, this](int32_t k, oPoint p) {
        const int32_t top = k == 0 ? 0 : lines[static_cast<size_t>(k)].top;
        const int32_t bottom = k + 1 < n ? lines[static_cast<size_t>(k + 1)].top : boxHeight();
        return p.y >= top && p.y < bottom;
    };
    int32_t start = -1;
    int32_t end = -1;
    int32_t line = 0;
    for (int32_t m = 0; m < count; ++m) {
        while (line + 1 < n && lines[static_cast<size_t>(line + 1)].firstItem <= m) {
            ++line;
        }
        // The first item of a line sets a fallback position before itself, for a point to the left
        // of everything on that line.
        if (lines[static_cast<size_t>(line)].firstItem == m) {
            if (start < 0 && inLine(line, press)) {
                start = m;
            }
            if (end < 0 && inLine(line, drag)) {
                end = m;
            }
        }
        const eExpr* item = getSlot(m);
        if (item == nullptr) {
            continue;
        }
        const int32_t t = item->boxLeft;
        const int32_t u = item->boxRight;
        // For an item from 0 to 40 the start moves past it beyond 30 and the end beyond 10. Two
        // points at 20 therefore select the item, and two at 35 give a caret after it.
        if (press.x > (t + 3 * u) / 4 && inLine(line, press)) {
            start = m + 1;
        }
        if (drag.x > (u + 3 * t) / 4 && inLine(line, drag)) {
            end = m + 1;
        }
    }
    const eExpr* last = getSlot(count - 1);
    if (last != nullptr) {
        // A point right of the last item and no higher than its top counts as the end of the
        // paragraph, even when it is below the last line.
        if (press.x >= last->boxRight && press.y >= last->boxTop) {
            start = count;
        }
        if (drag.x >= last->boxRight && drag.y >= last->boxTop) {
            end = count;
        }
    }
    // A point on no line: above the first line it is the start, elsewhere the end.
    if (start < 0 || end < 0) {
        QV_CHECK(false, "DSClk");
    }
    if (start < 0) {
        start = press.y < 0 ? 0 : count;
    }
    if (end < 0) {
        end = drag.y < 0 ? 0 : count;
    }
    out.start = std::min(start, end);
    out.end = std::max(start, end);
}

} // namespace qv
