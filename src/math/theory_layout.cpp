// Stacking the rows of a theory for the display.

#include <algorithm>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "framework/graph_port.h"
#include "framework/pane.h"
#include "framework/zone.h"
#include "math/store.h"
#include "math/theory.h"

namespace qv {
namespace {

// No row is indented this deep, so nothing is hidden until a collapsed row lowers it.
constexpr int32_t NO_COLLAPSE = 250;
// A collapsed row's line keeps room for the mark under it.
constexpr int32_t COLLAPSED_LINE_EXTRA = 3;
constexpr int32_t SUB_THEORY_EXTRA_STEP = 2;
// Sub-theories are as wide as a multiple of 32 pixels with 2 to spare.
constexpr int32_t THEORY_WIDTH_ROUND = 32;
// Theories report this baseline.
constexpr int32_t THEORY_BASELINE = 8;

// The emptied box and the cleared laid-out flag drop the old layout; drawing and invalidating skip
// the row by its hidden flag.
void HideRow(MathObj row) {
    ObjBlock& b = Blk(row);
    b.flags = static_cast<uint8_t>((b.flags | OBJ_HIDDEN) & ~OBJ_LAID_OUT);
    b.box = {};
}

// The state of the line being filled: x is where its next row goes, widest the right end of the
// finished lines, and rows at a level above threshold are hidden.
struct RowStack {
    int32_t left = 0;
    int32_t lineTop = 0;
    int32_t lineHeight = 0;
    int32_t lineLevel = 0;
    int32_t x = 0;
    int32_t widest = 0;
    int32_t threshold = NO_COLLAPSE;
    int32_t extra = 0;
    bool firstLine = true;
};

// Closes the line before and opens one at this row, whose box must already be sized because the
// line height is read from it.
void StartLine(RowStack& s, MathObj row, int32_t level, bool firstRow) {
    if (!s.firstLine) {
        s.lineTop += s.lineHeight;
    }
    s.widest = std::max(s.widest, s.x);
    // The extra step of a framed sub-theory ends at its first level-0 row after the first.
    if (s.extra != 0 && level == 0 && !firstRow) {
        s.extra = 0;
    }
    s.x = s.left + level * _dispMetrics[M_CELL] + s.extra;
    s.lineHeight = Blk(row).box[BOX_BOTTOM] - Blk(row).box[BOX_TOP];
    s.lineLevel = level;
    s.threshold = NO_COLLAPSE;
    // Only the row that opens a line sets the threshold. Collapsed at level 1, it hides following
    // rows of levels 2 and 3; the next row of level 1 or 0 opens a line and lifts the threshold
    // again.
    if ((Blk(row).flags & OBJ_COLLAPSED) != 0) {
        s.lineHeight += COLLAPSED_LINE_EXTRA;
        s.threshold = level;
    }
    s.firstLine = false;
}

} // namespace

// Takes left and top from the box and fills in the rest. Without rows the height is 0.
void LayoutTheoryRows(MathObj theory, RowsBox& box) {
    RowStack s;
    s.left = box.left;
    s.lineTop = box.top;
    s.x = box.left;
    if (ObjType(theory) == OBJ_SUB_THEORY && (_modeFramed || _modeIcons)) {
        s.extra = _dispMetrics[M_CELL] + SUB_THEORY_EXTRA_STEP;
    }
    const int32_t first = FirstProp(theory);
    for (int32_t i = first; i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        // A continuing row with no line before it opens one itself, and the remainder turns its
        // marker into level 0.
        const bool continues = Blk(row).indent == ROW_CONTINUES && !s.firstLine;
        const int32_t level = continues ? s.lineLevel : Blk(row).indent % ROW_CONTINUES;
        if (level > s.threshold) {
            // Rows continuing a hidden row are hidden with it.
            if (!continues) {
                // Only the level is noted, so that continuing rows compare against it; lineTop and
                // lineHeight stay those of the last visible line, and hidden rows take no space.
                s.lineLevel = level;
            }
            HideRow(row);
            continue;
        }
        Blk(row).flags &= static_cast<uint8_t>(~OBJ_HIDDEN);
        SizeObj(row);
        if (continues) {
            s.lineHeight = std::max(s.lineHeight, Blk(row).box[BOX_BOTTOM] - Blk(row).box[BOX_TOP]);
        } else {
            StartLine(s, row, level, i == first);
        }
        const int32_t width = Blk(row).box[BOX_RIGHT] - Blk(row).box[BOX_LEFT];
        OffsetObj(row, s.x, s.lineTop);
        s.x += width;
    }
    box.bottom = s.lineTop + s.lineHeight;
    box.right = std::max(s.widest, s.x);
    if (ObjType(theory) == OBJ_SUB_THEORY) {
        // The division rounds down after 34 is added: a right edge of 93 becomes 96, and 94
        // becomes 128.
        box.right = (box.right + THEORY_WIDTH_ROUND + 2) / THEORY_WIDTH_ROUND * THEORY_WIDTH_ROUND;
    }
    box.baseline = THEORY_BASELINE;
}

void DrawTheoryRows(MathObj theory) {
    if (theory == nullptr || _curPort == nullptr) {
        return;
    }
    // Drawing a row may change the port's colors, so both are put back for the caller.
    const oColor fore = _curPort->foreColor;
    const oColor back = _curPort->backColor;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row != nullptr && (Blk(row).flags & OBJ_HIDDEN) == 0) {
            DrawObj(row);
        }
    }
    _curPort->setColors(&fore, &back);
}

void InvalidateTheoryRows(const oZone& zone, MathObj theory) {
    // The cast also gives null for a port that is not a pane, and then there is nothing to
    // invalidate.
    auto* pane = dynamic_cast<oPane*>(_curPort);
    if (theory == nullptr || pane == nullptr) {
        return;
    }
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row == nullptr || (Blk(row).flags & OBJ_HIDDEN) != 0) {
            continue;
        }
        // The shared metrics are read straight after this call, before the next row's box replaces
        // them.
        GetObjBox(row);
        const auto& m = _dispMetrics;
        const oZone box{m[M_ABS_LEFT], m[M_ABS_TOP], m[M_ABS_RIGHT], m[M_ABS_BOTTOM], 0, 0};
        oZone overlap;
        if (oZoneIntersect(box, zone, overlap)) {
            // The overlap serves only as the test; the row's whole box is invalidated, even where
            // it reaches beyond the zone.
            pane->invalidate(&box);
        }
    }
}

} // namespace qv
