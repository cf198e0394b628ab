// Draw routines of operators and structured expressions: fractions, scripts, roots,
// integrals, big operators, limits, evaluation bars, derivative operators and matrices.

#include <algorithm>
#include <string>

#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/draw_routines.h"
#include "display/layout.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "framework/graph_port.h"
#include "gen/rids.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {
namespace {

int32_t StructUnit() {
    return M[M_UNIT];
}
// The edge helpers read M at each call, and the routines below use them after drawing their
// children. They therefore rely on M holding this object's box again once DrawObj returns.
int32_t L() {
    return M[M_ABS_LEFT];
}
int32_t T() {
    return M[M_ABS_TOP];
}
int32_t R() {
    return M[M_ABS_RIGHT];
}
int32_t B() {
    return M[M_ABS_BOTTOM];
}
// The absolute height of the object's axis, since the stored baseline counts from the top.
// Fraction bars lie on it, and big glyphs are placed a quarter font below it.
int32_t Y() {
    return M[M_ABS_TOP] + M[M_ABS_BASELINE];
}
// The line width of bars, roots and fraction bars.
int32_t BarWidth() {
    return SixteenthFontPx(_sizeLevel);
}
// Levels outside 0 to 2 take the nearest of the three sizes instead of indexing past the fonts.
size_t LevelIndex(int32_t level) {
    return static_cast<size_t>(std::clamp(level, 0, 2));
}

// Empty slots are skipped, so callers can pass the index of an operand that may be absent.
void DrawChild(MathObj obj, int32_t index) {
    const MathObj child = Child(obj, index);
    if (child != nullptr) {
        DrawObj(child);
    }
}

void DrawChildren(MathObj obj, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        DrawChild(obj, i);
    }
}

// A child's box relative to obj (all zero for an empty slot).
struct ChildBox {
    // Tells an empty slot from a child whose box happens to be zero.
    bool present = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t baseline = 0;
    // The distance from the axis to the bottom: top 4, bottom 24 and baseline 12 give 8.
    [[nodiscard]] int32_t descent() const { return bottom - top - baseline; }
};

// The edges are relative to obj, so L() or T() must be added before drawing; the baseline is
// relative to the child's own top.
ChildBox BoxOf(MathObj obj, int32_t index) {
    const MathObj child = Child(obj, index);
    if (child == nullptr) {
        return ChildBox{};
    }
    const ObjBlock& b = Blk(child);
    return ChildBox{true,
                    b.box[BOX_LEFT],
                    b.box[BOX_TOP],
                    b.box[BOX_RIGHT],
                    b.box[BOX_BOTTOM],
                    b.box[BOX_BASELINE]};
}

void Segment(int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    oGraphPort& p = *_curPort;
    p.startLine(width);
    p.moveTo(x0, y0);
    p.lineTo(x1, y1);
    p.endLine();
}

void DrawText(int32_t level, const LevelFonts& fonts, std::string_view text, int32_t x,
              int32_t glyphLine) {
    _curPort->drawString(text, fonts[LevelIndex(level)], x, glyphLine);
}

// The "=" between the index and the start of a big operator.
void DrawIndexEquals(const ChildBox& index, const ChildBox& start) {
    // Without a start value there is nothing to equate, so the index stands alone.
    if (!start.present) {
        return;
    }
    // A quarter of the way across the gap from the index to the start: an index ending at 20 and a
    // start at 32 give 23.
    const int32_t x = L() + (3 * index.right + start.left) / 4;
    DrawText(2, _textFonts, "=", x, T() + index.top + index.baseline + 2 * StructUnit());
}

} // namespace

void DrawOperandsOf(MathObj obj) {
    const OperatorText op = OperatorTextOf(obj);
    DrawOperands(obj, op.symbol, op.before);
}

// Draws the content and adds no glyph of its own.
void DrawParenthesised(MathObj obj) {
    DrawChild(obj, 0);
}

void DrawMatrix(MathObj obj) {
    const MatrixDims dims = GetMatrixDims(obj);
    // A single row is shown as a list with commas; several rows are drawn as bare cells at the
    // places the layout gave them.
    if (dims.rows <= 1) {
        DrawOperands(obj, ",", 0);
        return;
    }
    // Bounded by both counts: a 2 by 3 matrix with five children draws five cells.
    DrawChildren(obj, std::min(SubObjCount(obj), dims.rows * dims.columns));
}

// The bar lies on the axis, so the layout must place the two operands on either side of it. With a
// = 1 and edges 10 and 40 it runs from 11 to 38.
void DrawQuotient(MathObj obj) {
    DrawChildren(obj, 2);
    const int32_t a = BarWidth();
    Segment(a, L() + a, Y(), R() - 2 * a, Y());
}

void DrawScripted(MathObj obj) {
    DrawChildren(obj, 2);
}

void DrawApplication(MathObj obj) {
    DrawChildren(obj, 2);
}

void DrawFactorial(MathObj obj) {
    DrawChild(obj, 0);
    const MathObj child = Child(obj, 0);
    // ParenWidth is added because parentheses around the child take room beyond its box; the mark
    // must clear them. With no child the mark starts at the left edge.
    const int32_t right = child != nullptr ? Blk(child).box[BOX_RIGHT] + ParenWidth(obj, child) : 0;
    const TextBox box{L() + right, T(), R(), B(), M[M_ABS_BASELINE], M[M_ABS_SECOND]};
    DrawMathText(_sizeLevel, _textFonts, "!", box);
}

void DrawConjugate(MathObj obj) {
    DrawChild(obj, 0);
    const int32_t f = FontPx(_sizeLevel);
    // Half of a quarter font, rounded up. With f = 16, e is 2: the crossbar runs from R - 6 to R -
    // 2 at T + 2, and the upright stands at R - 4 from T to T + 8.
    const int32_t e = (f / 4 + 1) / 2;
    oGraphPort& p = *_curPort;
    p.startLine(M[M_HALF_PEN]);
    p.moveTo(R() - f / 4 - e, T() + e);
    p.line(2 * e, 0);
    p.moveTo(R() - f / 4, T());
    p.line(0, f / 2);
    p.endLine();
}

void DrawAbsolute(MathObj obj) {
    DrawChild(obj, 0);
    const int32_t a = BarWidth();
    oGraphPort& p = *_curPort;
    p.startLine(a);
    p.moveTo(L() + 1, T());
    p.lineTo(L() + 1, B() - a);
    // The pen's width is taken off as well as the one pixel margin, so the right bar stays inside
    // the box.
    p.moveTo(R() - a - 1, T());
    p.lineTo(R() - a - 1, B() - a);
    p.endLine();
}

// Draws a left brace as one path from top to bottom. The relative steps continue from where the
// previous segment ended, so their order cannot change; the step of -q brings the point of the
// brace to the left edge at mid height.
void DrawPiecewise(MathObj obj) {
    DrawChild(obj, 0);
    const int32_t u = StructUnit();
    const int32_t s = M[M_SCALE];
    const int32_t q = M[M_QUARTER_SCALE];
    oGraphPort& p = *_curPort;
    p.startLine(u);
    p.moveTo(L() + s / 2, T());
    p.line(-2 * u, 0);
    p.line(-2 * u, 2 * u);
    p.lineTo(L() + q, (T() + B()) / 2 - 2 * u);
    p.line(-q, 2 * u);
    p.line(q, 2 * u);
    p.lineTo(L() + q, B() - 3);
    p.line(2 * u, 2 * u);
    p.line(2 * u, 0);
    p.endLine();
}

// Runs backwards, from the right end of the bar to the small tick. With h = 32 the bar ends at L +
// 16, the foot is at L + 8, the stroke rises to L + 4 on the axis, and the tick ends at L, four
// pixels lower.
void DrawSquareRoot(MathObj obj) {
    DrawChild(obj, 0);
    const int32_t a = BarWidth();
    const int32_t h = B() - T();
    oGraphPort& p = *_curPort;
    p.startLine(a);
    p.moveTo(R() - a - StructUnit(), T());
    // 2 * (h / 4) and not h / 2, so the bar starts at exactly twice the foot's offset: h = 30
    // gives 14 and 7.
    p.lineTo(L() + 2 * (h / 4), T());
    p.lineTo(L() + h / 4, B() - a);
    p.lineTo(L() + h / 8, Y());
    p.line(-(h / 4) / 2, h / 8);
    p.endLine();
}

// Child 0 is the expression under the sign, and the sign is built from its box, not from the whole
// object's, because child 1 shares the space. The path starts with a short hook at the right end
// of the bar.
void DrawRoot(MathObj obj) {
    DrawChildren(obj, 2);
    const ChildBox r = BoxOf(obj, 0);
    const int32_t a = BarWidth();
    const int32_t u = StructUnit();
    const int32_t h0 = r.bottom - r.top;
    const int32_t x0 = L() + r.left - 2 * u - 2 * a;
    // The slant widens with the height, but stays at 3 for expressions at most 10 wide or too low.
    // A height of 32 gives 8 if the expression is wider than 10.
    const int32_t k = (r.right - r.left > 10 && h0 / 4 >= 3) ? h0 / 4 : 3;
    const int32_t c = std::max(2, h0 / 8);
    const int32_t bottom = T() + r.bottom;
    oGraphPort& p = *_curPort;
    p.startLine(a);
    p.moveTo(R() - a, T() + 2 * u + 2 * a);
    p.lineTo(R() - a, T() + 2 * a);
    p.lineTo(x0, T() + 2 * a);
    p.lineTo(x0 - k, bottom - a);
    p.lineTo(x0 - 2 * k, bottom - a - h0 / 2);
    // (1 - c) / 2 rounded down, also for negative values.
    const int32_t dx = (1 - c) >= 0 ? (1 - c) / 2 : -((c - 1 + 1) / 2);
    // c is at least 2, so dx is negative and the tick goes left and down: h0 = 32 gives c = 4 and
    // a step of -2, 2.
    p.line(dx, c / 2);
    p.endLine();
}

void DrawIntegral(MathObj obj) {
    DrawChildren(obj, 3);
    const int32_t f = FontPx(_sizeLevel);
    const ChildBox lower = BoxOf(obj, 1);
    const ChildBox upper = BoxOf(obj, 2);
    // The sign is shortened by the upper bound's axis offset and the lower bound's descent. With T
    // = 0, B = 60, an offset of 8 and a descent of 7 it runs from 8 to 53; empty bounds give
    // zeros, so it takes the full height.
    const oZone zone{L(), T() + upper.baseline, L() + f / 2, B() - lower.descent(), 0, 0};
    _curPort->integralSign(zone, 0, 1, 0, std::max(2 * StructUnit(), f / 8), false);
}

void DrawSummation(MathObj obj) {
    DrawChildren(obj, 3);
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    // Centred over the object's full width as a glyph one font size wide, then moved right by an
    // eighth of the font.
    DrawText(l, _symbolFonts, std::string(1, SYMBOL_SUM), (R() + L() - f) / 2 + EighthFontPx(l),
             Y() + f / 4);
    DrawIndexEquals(BoxOf(obj, 0), BoxOf(obj, 1));
}

void DrawIndexProduct(MathObj obj) {
    DrawChildren(obj, 4);
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const ChildBox body = BoxOf(obj, 0);
    // Centred in the space left of the body, not over the full width: a body at 30 with f = 16
    // puts it at L + 7. The body is child 0 here, so the index and start are children 1 and 2.
    DrawText(l, _symbolFonts, std::string(1, SYMBOL_PRODUCT), L() + (body.left - f) / 2,
             Y() + f / 4);
    DrawIndexEquals(BoxOf(obj, 1), BoxOf(obj, 2));
}

void DrawLimit(MathObj obj) {
    DrawChildren(obj, 3);
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const int32_t u = StructUnit();
    const ChildBox var = BoxOf(obj, 0);
    const ChildBox target = BoxOf(obj, 1);
    const ChildBox expr = BoxOf(obj, 2);
    // Placed in the space before the expression as if the word were one font size wide, then moved
    // two units left to allow for its real width.
    DrawText(l, _textFonts, xGetResString(rid_LimString), L() + (expr.left - f) / 2 - 2 * u,
             Y() + f / 4);
    // Sits a quarter of the way from the variable to its target, at level 2 and two units below
    // the variable's axis.
    DrawText(2, _symbolFonts, std::string(1, SYMBOL_RIGHT_ARROW),
             L() + (3 * var.right + target.left) / 4, T() + var.top + var.baseline + 2 * u);
}

void DrawEvaluationBar(MathObj obj) {
    DrawChildren(obj, 3);
    const int32_t u = StructUnit();
    const int32_t q = M[M_QUARTER_SCALE];
    // The bracket stands left of child 0. With that child at 20, u = 1 and q = 4, x is 16: the
    // path goes from 14 to 12 at the top, down, and back to 14 at the bottom.
    const int32_t x = L() + BoxOf(obj, 0).left - q;
    oGraphPort& p = *_curPort;
    p.startLine(2 * u);
    p.moveTo(x - 2 * u, T());
    p.lineTo(x - q, T());
    p.lineTo(x - q, B() - 2 * u);
    p.line(2 * u, 0);
    p.endLine();
}

void DrawDerivative(MathObj obj) {
    const char kind = DerivOpKind(obj);
    const bool fraction = kind == DERIV_KIND_D_OVER_DX || kind == DERIV_KIND_P_OVER_PX;
    // Child 0 is the variable below the bar; child 1, the function above it, is drawn just for the
    // two fraction kinds.
    DrawChildren(obj, fraction ? 2 : 1);
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const int32_t a = BarWidth();
    Segment(a, L() + a, Y(), R() - 2 * a, Y());
    const bool plainD = kind == DERIV_KIND_DERIVATIVE || kind == DERIV_KIND_D_OVER_DX;
    const std::string glyph = plainD ? std::string("d") : std::string(1, MATH_PARTIAL);
    const int32_t gw = MathTextWidth(l, _textFonts, glyph);
    const MathObj var = Child(obj, 0);
    const ChildBox v = BoxOf(obj, 0);
    const auto before = [&](const ChildBox& box, MathObj child) {
        // Steps back over the child's opening parenthesis and the glyph's width: left 20,
        // parenthesis 3 and glyph 8 give L + 9. The child's own axis is used, so glyph and child
        // line up.
        const int32_t x = L() + box.left - ParenWidth(obj, child) - gw;
        const TextBox at{x, T() + box.top, x, T() + box.bottom, box.baseline, box.baseline};
        DrawMathText(l, _textFonts, glyph, at);
    };
    if (var != nullptr) {
        before(v, var);
    }
    if (fraction) {
        const MathObj fn = Child(obj, 1);
        if (fn != nullptr) {
            before(BoxOf(obj, 1), fn);
        } else if (v.present) {
            // The bare operator: its glyph alone above the bar, centred over the "dx" below.
            TextBox glyphBox;
            MathTextBox(l, _textFonts, glyph, glyphBox);
            // The pair below begins gw before the variable, so its centre lies gw / 2 left of the
            // variable's, and the glyph starts another gw / 2 left. A variable from 20 to 30 with
            // gw = 8 gives 17.
            const int32_t x = L() + v.left + (v.right - v.left) / 2 - gw;
            const int32_t h = glyphBox.bottom - glyphBox.top;
            const TextBox at{x, T(), x, T() + h, glyphBox.baseline, glyphBox.baseline};
            DrawMathText(l, _textFonts, glyph, at);
        }
        return;
    }
    // The other kinds show just the glyph above the bar, starting about halfway between the
    // object's left edge and the variable.
    const TextBox above{L() + a + v.left / 2, T(), R(), B(), f / 4 + f / 2 - QuarterFontPx(l), 0};
    DrawMathText(l, _textFonts, glyph, above);
}

} // namespace qv
