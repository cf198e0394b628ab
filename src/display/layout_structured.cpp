// Size routines of the structured expression types: fractions, scripts, function
// application, roots, integrals, big operators, limits, evaluation bars, derivative
// operators and matrices.

#include <algorithm>
#include <string>

#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "display/size_routines.h"
#include "gen/rids.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {
namespace {

// Absolute values and piecewise tables keep this much room for their bars and brace.
constexpr int32_t ABS_BAR_ROOM = 10;
// Half of ABS_BAR_ROOM, which leaves 5 pixels on both sides of the content.
constexpr int32_t ABS_CONTENT_X = 5;
// Used both as the content's x and as the added width, so all the room is on the left, where the
// brace stands.
constexpr int32_t BRACE_ROOM = 9;
// A root over a radicand this short gets extra width.
constexpr int32_t SHORT_RADICAND = 10;
constexpr int32_t ROOT_PAD = 10;
// Lower limit for a quarter of the radicand's height; it takes effect for radicands less than 12
// pixels high.
constexpr int32_t MIN_ROOT_SLOPE = 3;
constexpr int32_t MIN_RADICAND_SHIFT = 10;
constexpr int32_t SHORT_RADICAND_SHIFT = 8;
constexpr int32_t ROOT_RADICAND_UNITS = 4;

int32_t Unit() {
    return M[M_UNIT];
}

// Moves a child that has already been sized, so it must come after SizeChildAt. A missing child is
// skipped, which lets the size routines place optional parts without testing for them.
void Place(MathObj obj, int32_t index, int32_t x, int32_t y) {
    const MathObj child = Child(obj, index);
    if (child != nullptr) {
        OffsetObj(child, x, y);
    }
}

// A missing child is not a leaf, so ScriptLevel takes a single step down for it.
bool IsLeafChild(MathObj obj, int32_t index) {
    const MathObj child = Child(obj, index);
    return child != nullptr && SubObjCount(child) == 0;
}

// Scripts go one level down, and one more when they are leaves.
int32_t ScriptLevel(MathObj obj, int32_t index) {
    const int32_t next = NextLevel(_sizeLevel);
    return IsLeafChild(obj, index) ? NextLevel(next) : next;
}

bool IsNumberChild(MathObj obj, int32_t index) {
    const MathObj child = Child(obj, index);
    return child != nullptr && IsNumberType(child);
}

// The level indexes the font table directly, without clamping, so it must be a valid size level.
int32_t SymbolWidth(int32_t level, char code) {
    return PlainTextWidth(std::string(1, code), _symbolFonts[static_cast<size_t>(level)]);
}

// The column of a big operator: the index row (index = start) below the sign and the end
// above it; children first, first + 1 and first + 2, all at level 2.
struct BigOperatorColumn {
    int32_t width = 0;
    int32_t height = 0;
    int32_t baseline = 0;
    // Counted from the top of the column, like baseline, but for the row under the sign.
    int32_t rowBaseline = 0;
    // The measures of start and end are kept because the callers need them to place the end.
    Measure start;
    Measure end;
};

// Sizes all three children but places only the index and the start. The end is left to the caller,
// since sums and products put it at different heights. minBaseline lets a tall body push the sign
// down.
BigOperatorColumn LayoutColumn(MathObj obj, int32_t first, char sign, int32_t minBaseline) {
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const Measure index = SizeChildAt(obj, first, 2);
    BigOperatorColumn c;
    c.start = SizeChildAt(obj, first + 1, 2);
    const Measure& start = c.start;
    c.end = SizeChildAt(obj, first + 2, 2);
    const int32_t b = SymbolWidth(l, sign);
    // The row keeps twice this width between index and start, for the sign and the space around
    // it. An index of 5, a start of 7 and a sign of 6 make a row of 24.
    const int32_t e = MathTextWidth(2, _textFonts, "=");
    const int32_t half2 = HalfFontPx(2);
    const bool hasStart = Child(obj, first + 1) != nullptr;
    // Without a start the row shows the index alone, with no "=".
    const int32_t rowWidth = hasStart ? index.width + start.width + 2 * e : index.width;
    int32_t rowAscent = index.baseline;
    int32_t rowDescent = index.descent();
    if (hasStart) {
        rowAscent = std::max({index.baseline, start.baseline, half2});
        rowDescent = std::max({index.descent(), half2, start.descent()});
    }
    c.width = std::max({b, c.end.width, rowWidth});
    c.height = rowDescent + half2 + f + c.end.height + rowAscent;
    // From the top come the end, a gap of half2 and half the sign. With f 16, half2 6 and an end
    // of height 10 that is 24; a minBaseline of 30 would win, and the row below moves down with it
    // because rowBaseline is derived from this value.
    c.baseline = std::max(half2 + f / 2 + c.end.height, minBaseline);
    c.rowBaseline = c.baseline + f / 2 + rowAscent;
    Place(obj, first, (c.width - rowWidth) / 2, c.rowBaseline - index.baseline);
    // Half the sum of both widths is the right edge of the centred row. In a column of 40 a row of
    // 24 ends at 32, so a start 7 wide goes to 25, while the index begins at 8.
    Place(obj, first + 1, (rowWidth + c.width) / 2 - start.width, c.rowBaseline - start.baseline);
    return c;
}

} // namespace

// Adds no room of its own; the child stays at the origin and its measure becomes the parent's.
void SizeParenthesised(MathObj obj) {
    SetMeasure(SizeChildAt(obj, 0, _sizeLevel));
}

// A number over a number is set at level 2 whatever the current level; otherwise both parts keep
// the current one. The bar runs in a gap of 3 * a: with heights 10 and 12 and a = 1, the
// denominator starts at 13, the baseline is 11 and the total height is 25.
void SizeQuotient(MathObj obj) {
    const int32_t level = IsNumberChild(obj, 0) && IsNumberChild(obj, 1) ? 2 : _sizeLevel;
    const int32_t a = SixteenthFontPx(_sizeLevel);
    const Measure num = SizeChildAt(obj, 0, level);
    const Measure den = SizeChildAt(obj, 1, level);
    const int32_t w = 2 * a + std::max(num.width, den.width);
    Place(obj, 0, (w - num.width) / 2, 0);
    Place(obj, 1, (w - den.width) / 2, num.height + 3 * a);
    SetMeasure(Measure{num.height + den.height + 3 * a, w, num.height + a});
}

void SizePower(MathObj obj) {
    const Measure base = SizeChildAt(obj, 0, _sizeLevel);
    const Measure exp = SizeChildAt(obj, 1, ScriptLevel(obj, 1));
    // The exponent sits at the top and the base drops to fit. A base baseline of 12 with an
    // exponent of baseline 8 and height 10 gives 16, so the base moves down 4. An exponent of
    // height 20 gives 20, which keeps its bottom from falling below the base's baseline.
    const int32_t b = std::max(exp.baseline / 2 + base.baseline, exp.height);
    Place(obj, 0, 0, b - base.baseline);
    Place(obj, 1, base.width, 0);
    SetMeasure(Measure{b + base.descent(), base.width + exp.width, b});
}

void SizeSubscript(MathObj obj) {
    const Measure base = SizeChildAt(obj, 0, _sizeLevel);
    const Measure sub = SizeChildAt(obj, 1, ScriptLevel(obj, 1));
    // The first term keeps the subscript's baseline at or below the bottom of the base, the second
    // keeps its top at or below the base's baseline. A base of height 16 and baseline 12 with a
    // subscript of height 10 and descent 3 gives max(19, 22) = 22, so the subscript starts at 12.
    // The base needs no move.
    const int32_t h = std::max(base.height + sub.descent(), base.baseline + sub.height);
    Place(obj, 1, base.width, h - sub.height);
    SetMeasure(Measure{h, base.width + sub.width, base.baseline});
}

// Puts function and argument side by side on a common baseline; whichever has the smaller baseline
// is moved down.
void SizeApplication(MathObj obj) {
    const Measure fn = SizeChildAt(obj, 0, _sizeLevel);
    const Measure arg = SizeChildAt(obj, 1, _sizeLevel);
    const int32_t b = std::max(fn.baseline, arg.baseline);
    Place(obj, 0, 0, b - fn.baseline);
    Place(obj, 1, fn.width, b - arg.baseline);
    SetMeasure(Measure{b + std::max(fn.descent(), arg.descent()), fn.width + arg.width, b});
}

void SizeFactorial(MathObj obj) {
    const Measure m = SizeChildAt(obj, 0, _sizeLevel);
    SetMeasure(Measure{m.height, m.width + MathTextWidth(_sizeLevel, _textFonts, "!"), m.baseline});
}

// The added half font size is to the right of the child, which stays at the origin.
void SizeConjugate(MathObj obj) {
    const Measure m = SizeChildAt(obj, 0, _sizeLevel);
    SetMeasure(Measure{m.height, m.width + HalfFontPx(_sizeLevel), m.baseline});
}

void SizeAbsolute(MathObj obj) {
    const Measure m = SizeChildAt(obj, 0, _sizeLevel);
    Place(obj, 0, ABS_CONTENT_X, Unit());
    SetMeasure(Measure{m.height + 2 * Unit(), m.width + ABS_BAR_ROOM, m.baseline + Unit()});
}

void SizePiecewise(MathObj obj) {
    const Measure m = SizeChildAt(obj, 0, _sizeLevel);
    Place(obj, 0, BRACE_ROOM, Unit());
    SetMeasure(Measure{m.height + 2 * Unit(), m.width + BRACE_ROOM, m.baseline + Unit()});
}

void SizeSquareRoot(MathObj obj) {
    const int32_t a = SixteenthFontPx(_sizeLevel);
    const Measure m = SizeChildAt(obj, 0, _sizeLevel);
    // The room for the root sign grows with half the radicand's height, so a taller radicand
    // starts further right. All the vertical room, 2 * a, is above it for the bar, and the
    // baseline moves down by the same amount.
    Place(obj, 0, m.height / 2 + 2 * Unit(), 2 * a);
    SetMeasure(
        Measure{m.height + 2 * a, m.height / 2 + M[M_QUARTER_SCALE] + m.width, m.baseline + 2 * a});
}

// Lays out radicand r and index n around a slanted sign. m sets the slant from the radicand's
// height, and e estimates how far the slant runs sideways beside the index. With r.height 20 and
// n.height 8, m is 5 and e is 100 / 18 = 5.
void SizeRoot(MathObj obj) {
    const int32_t u = Unit();
    const Measure r = SizeChildAt(obj, 0, _sizeLevel);
    const Measure n = SizeChildAt(obj, 1, ScriptLevel(obj, 1));
    const int32_t m = std::max(MIN_ROOT_SLOPE, r.height / 4);
    // The lower limit of 1 keeps the division valid when both children measure 0.
    const int32_t e = r.height * m / std::max(1, n.height + r.height / 2);
    const int32_t a2 = 2 * SixteenthFontPx(_sizeLevel);
    // The part of the index that the slant cannot take in; it pushes sign and radicand to the
    // right. An index 6 wide with e = 5 gives 0.
    const int32_t x1 = std::max(0, n.width - 2 * e);
    const int32_t dy = std::max(0, n.height - r.height / 2);
    const int32_t pad = r.height <= SHORT_RADICAND ? ROOT_PAD : 0;
    int32_t w = 0;
    int32_t indexX = 0;
    // A wide index, measured against both the slant's run and its step, determines the width
    // itself. A narrow one is tucked in over the start of the sign, centred at m + m / 2 + x1.
    if (a2 + 2 * e < n.width && 2 * m < n.width) {
        w = r.width + n.width + 2 * u + 3 * a2 + m + pad - e;
        indexX = a2 + m + m / 2 + e + x1 - n.width;
    } else {
        w = r.width + 2 * u + 2 * a2 + 2 * m + m / 2 + x1 + pad;
        indexX = m + m / 2 + x1 - n.width / 2;
    }
    int32_t h = r.height + 3 * a2 + dy;
    int32_t baseline = h - r.height / 2;
    int32_t indexY = 0;
    // A low index is moved so that its bottom lies at r.height / 2 + a2. A higher one stays at the
    // top and sets height and baseline itself. On exact equality neither branch runs and the
    // values computed before stand.
    if (n.height < 2 * a2 + r.height / 2) {
        indexY = r.height / 2 + a2 - n.height;
    } else if (n.height > 2 * a2 + r.height / 2) {
        h = r.height / 2 + n.height + 4 * a2;
        baseline = n.height + 4 * a2;
    }
    // Two and a half times m, unless that is under 10: m = 4 gives 10, while m = 3 would give 7
    // and takes 8 instead.
    const int32_t k = 2 * m + m / 2 >= MIN_RADICAND_SHIFT ? 2 * m + m / 2 : SHORT_RADICAND_SHIFT;
    Place(obj, 0, x1 + ROOT_RADICAND_UNITS * u + k, dy + 2 * a2);
    Place(obj, 1, indexX, indexY);
    SetMeasure(Measure{h, w, baseline});
}

void SizeIntegral(MathObj obj) {
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const int32_t half = HalfFontPx(l);
    const int32_t eighth = f / 8;
    const Measure body = SizeChildAt(obj, 0, l);
    // Missing bounds measure 0.
    const Measure lower = SizeChildAt(obj, 1, NextLevel(l));
    const Measure upper = SizeChildAt(obj, 2, NextLevel(l));
    // The lower bound starts an eighth left of the half-font margin and the upper one an eighth
    // right of it, following the sign's slant. The larger right edge decides where the body
    // starts: with half 8, eighth 2, a lower bound of 12 and an upper one of 5, max(10, 7) puts
    // the body at 18, just where the lower bound ends.
    const int32_t w = 2 * half + body.width + std::max(lower.width - eighth, eighth + upper.width);
    // The upper bound's baseline is at least f above the main one and the lower bound's at least f
    // below. A taller body moves them further apart, since they are placed against the top and
    // bottom edges.
    const int32_t b = std::max(f + upper.baseline, body.baseline);
    const int32_t h = b + std::max(f + lower.descent(), body.descent());
    Place(obj, 0, w - body.width - half, b - body.baseline);
    Place(obj, 1, half - eighth, h - lower.height);
    Place(obj, 2, half + eighth, 0);
    SetMeasure(Measure{h, w, b});
}

// The body is no child of this type, so there is no baseline to respect and 0 is passed as the
// minimum. LayoutColumn has already sized the end, which is centred here.
void SizeSummation(MathObj obj) {
    const int32_t f = FontPx(_sizeLevel);
    const BigOperatorColumn c = LayoutColumn(obj, 0, SYMBOL_SUM, 0);
    Place(obj, 2, (c.width - c.end.width) / 2, f / 4);
    SetMeasure(Measure{c.height, c.width, c.baseline});
}

// Child 0 is the body and the column starts at child 1. The body is sized first because its
// baseline is the lower limit for the column's.
void SizeIndexProduct(MathObj obj) {
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const Measure body = SizeChildAt(obj, 0, l);
    const BigOperatorColumn c = LayoutColumn(obj, 1, SYMBOL_PRODUCT, body.baseline);
    // Counted upwards from the index row, not down from the top, so the end follows the sign when
    // a tall body has lowered it.
    Place(obj, 3, (c.width - c.end.width) / 2 + f / 8,
          c.rowBaseline - c.end.height - c.start.baseline - f / 4 - f);
    const int32_t quarterScale = M[M_QUARTER_SCALE];
    Place(obj, 0, quarterScale + c.width - 2 * Unit(), c.baseline - body.baseline);
    SetMeasure(Measure{c.baseline + std::max(c.height - c.baseline, body.descent()) + Unit(),
                       quarterScale + c.width + body.width, c.baseline});
}

void SizeLimit(MathObj obj) {
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const int32_t u = Unit();
    const Measure var = SizeChildAt(obj, 0, 2);
    const Measure target = SizeChildAt(obj, 1, 2);
    const Measure expr = SizeChildAt(obj, 2, l);
    const int32_t lw = MathTextWidth(l, _textFonts, xGetResString(rid_LimString));
    const int32_t arrow = SymbolWidth(2, SYMBOL_RIGHT_ARROW);
    // The room between variable and target is two arrow widths: one for the arrow and one for the
    // space around it.
    const int32_t r = var.width + target.width + 2 * arrow;
    const int32_t ra = std::max({0, var.baseline, target.baseline});
    const int32_t rd = std::max({0, var.descent(), target.descent()});
    const int32_t w = std::max(lw, r);
    const int32_t b = std::max(f / 2, expr.baseline);
    const int32_t h = b + std::max(f / 2 + u + ra + u + rd, expr.descent());
    // Baseline of the row under the word. With f 16, u 1, b 12, ra 7 and rd 3 it is 28, the row
    // ends at 31 and h is 32, which leaves one unit below it.
    const int32_t row = b + f / 2 + ra + u;
    Place(obj, 0, (w - r) / 2, row - var.baseline);
    Place(obj, 1, (r + w) / 2 - target.width, row - target.baseline);
    const int32_t wAll = w + 3 * M[M_QUARTER_SCALE] + expr.width;
    Place(obj, 2, wAll - expr.width, b - expr.baseline);
    SetMeasure(Measure{b + std::max(h - b, expr.descent()), wAll, b});
}

void SizeEvaluationBar(MathObj obj) {
    const int32_t u = Unit();
    const int32_t s = M[M_SCALE];
    const Measure expr = SizeChildAt(obj, 0, _sizeLevel);
    const Measure lower = SizeChildAt(obj, 1, 2);
    const Measure upper = SizeChildAt(obj, 2, 2);
    const int32_t m = std::max(lower.width, upper.width);
    // The upper bound must end at least a unit above the baseline and the lower one start at least
    // a unit below it, so the two cannot meet however low the expression is.
    const int32_t b = std::max(u + upper.height, expr.baseline);
    const int32_t h = b + std::max(u + lower.height, expr.descent());
    Place(obj, 0, m + s - M[M_QUARTER_SCALE], b - expr.baseline);
    // Both bounds are right-aligned at m, the wider one's width, so they end on one vertical line
    // and the expression follows to their right.
    Place(obj, 1, m - lower.width, h - lower.height);
    Place(obj, 2, m - upper.width, 0);
    SetMeasure(Measure{h, m + expr.width + s, b});
}

void SizeDerivative(MathObj obj) {
    const int32_t l = _sizeLevel;
    const int32_t a = SixteenthFontPx(l);
    const int32_t u = Unit();
    TextBox glyph;
    // MathTextBox takes its position from the box it is given, so a fresh box is passed and only
    // differences of its edges are used. The partial sign is measured for all kinds, including
    // d/dx.
    MathTextBox(l, _textFonts, std::string(1, MATH_PARTIAL), glyph);
    const int32_t gw = glyph.right - glyph.left;
    const int32_t gh = glyph.bottom - glyph.top;
    const int32_t gb = glyph.baseline;
    const char kind = DerivOpKind(obj);
    // These two kinds are drawn as a fraction. The others put the variable low to the right of a
    // single sign.
    if (kind == DERIV_KIND_D_OVER_DX || kind == DERIV_KIND_P_OVER_PX) {
        const Measure var = SizeChildAt(obj, 0, l);
        Measure fn = SizeChildAt(obj, 1, l);
        // The bare operator d/dx (applied by a product) has only its glyph above the bar.
        if (Child(obj, 1) == nullptr) {
            // The sign's own height and baseline stand in for the function's, so the part above
            // the bar keeps its height; the width of 0 lets the variable decide how wide the
            // operator is.
            fn = Measure{gh, 0, gb};
        }
        const int32_t c = a + gw;
        const int32_t w = c + std::max(var.width, fn.width);
        // Centres the variable in the span from c to w, to the right of the sign. With c 10, w 30
        // and a variable 8 wide, x is 16.
        Place(obj, 0, (c + w - var.width) / 2, fn.height + 3 * a);
        Place(obj, 1, (c + w - fn.width) / 2, 0);
        SetMeasure(Measure{fn.height + 3 * a + var.height, w, a + fn.height});
        return;
    }
    const Measure var = SizeChildAt(obj, 0, l);
    const int32_t bb = a + gh;
    const int32_t y = 2 * a + std::max(var.baseline, gb) + bb;
    Place(obj, 0, a + gw, y - var.baseline);
    SetMeasure(Measure{y + std::max(bb - u - gb, var.descent()), 2 * a + var.width + gw, bb});
}

void SizeMatrix(MathObj obj) {
    const MatrixDims dims = GetMatrixDims(obj);
    // Up to one row is laid out as a comma-separated list, and LayoutOperands takes care of the
    // measure too.
    if (dims.rows <= 1) {
        LayoutOperands(obj, ",", 0, 2);
        return;
    }
    const int32_t level = NextLevel(_sizeLevel);
    // Limits the loops to children that exist, whatever the dimensions say. With 0 columns this is
    // 0, so the divisions by dims.columns below are not reached.
    const int32_t cells = std::min(SubObjCount(obj), dims.rows * dims.columns);
    int32_t widest = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    // All cells must be sized before the first is placed, because they share one width, ascent and
    // descent.
    for (int32_t i = 0; i < cells; ++i) {
        const Measure m = SizeChildAt(obj, i, level);
        widest = std::max(widest, m.width);
        ascent = std::max(ascent, m.baseline);
        descent = std::max(descent, m.descent());
    }
    const int32_t u = Unit();
    const int32_t cw = widest + M[M_QUARTER_SCALE];
    const int32_t pitch = ascent + descent + 2 * u;
    for (int32_t i = 0; i < cells; ++i) {
        const MathObj cell = GetSubObj(obj, i);
        if (cell == nullptr) {
            continue;
        }
        // Calculated in 64 bits, since row or column times the pitch can exceed 32 bits in a huge
        // matrix; the results are cut to MAX_LAYOUT_COORD before narrowing.
        const int64_t row = i / dims.columns;
        const int64_t column = i % dims.columns;
        const ObjBlock& b = Blk(cell);
        // Centres the cell in its column: with cw 20, a cell 8 wide in column 2 goes to 6 + 40 =
        // 46. Vertically, cells of a row share a baseline instead of being centred.
        const int64_t x = (cw - (b.box[BOX_RIGHT] - b.box[BOX_LEFT])) / 2 + column * cw;
        const int64_t y = ascent + u - b.box[BOX_BASELINE] + row * pitch;
        OffsetObj(cell, static_cast<int32_t>(std::min<int64_t>(x, MAX_LAYOUT_COORD)),
                  static_cast<int32_t>(std::min<int64_t>(y, MAX_LAYOUT_COORD)));
    }
    const int32_t w =
        static_cast<int32_t>(std::min<int64_t>(int64_t{cw} * dims.columns, MAX_LAYOUT_COORD));
    const int32_t h =
        static_cast<int32_t>(std::min<int64_t>(int64_t{pitch} * dims.rows, MAX_LAYOUT_COORD));
    // An odd number of rows takes the middle row's baseline: three rows with pitch 16, ascent 10
    // and u 1 give 16 + 11 = 27. An even number has no middle row, so the baseline is the line
    // between the two halves.
    const int32_t baseline = dims.rows % 2 != 0 ? (h - pitch) / 2 + ascent + u : h / 2;
    SetMeasure(Measure{h, w, baseline});
}

} // namespace qv
