/*
 * Draws a laid-out object tree by walking it from parent to child. DrawObj turns an object's box
 * into port coordinates in the shared M slots, skips it when it misses _updateBox, and otherwise
 * runs its type's routine with _drawOffset moved to the object's origin; that routine can call
 * DrawObj again for the children. Scope objects put the slots, the size level and the offset back,
 * so a parent finds its own values after each child. Layout must have filled the boxes, and a port
 * must be current, before anything shows.
 */
#include "display/draw.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/assert_log.h"
#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/math_text.h"
#include "display/needs_parens.h"
#include "display/notebook_fonts.h"
#include "display/port_scope.h"
#include "editor/fence_kind.h"
#include "editor/layout.h"
#include "editor/templates.h"
#include "framework/graph_port.h"
#include "framework/scoped_value.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "x11/dialog.h"
#include "x11/pane.h"
#include "x11/resources.h"

namespace qv {
namespace {

// Dots of an elision mark are this many pixels apart.
constexpr int32_t ELISION_STEP = 5;
constexpr int32_t GAP_SIXTEENTHS = 16;
// No operator symbol is wider than this many times the font size.
constexpr int32_t SYMBOL_WIDTH_MAX = 3;
// A parenthesis taller than this many times its width gets straight sides.
constexpr int32_t ROUND_SIDE_RATIO = 4;

// A collapsed object of these types still goes to DrawByType instead of being replaced by an
// elision mark; DrawOperands can show one operand with marks beside it.
bool ShowsOwnCollapse(char type) {
    return type == OBJ_SUM || type == OBJ_PRODUCT;
}

// The current absolute box and size level, put back when the scope ends, also when a draw
// routine is stopped by an error.
class DrawStateScope {
public:
    DrawStateScope()
        : level(_sizeLevel) {
        // The box is copied as one run starting at M_ABS_LEFT, so the absolute slots must stay
        // adjacent and in order.
        std::copy_n(M.begin() + M_ABS_LEFT, box.size(), box.begin());
    }
    ~DrawStateScope() {
        std::copy(box.begin(), box.end(), M.begin() + M_ABS_LEFT);
        _sizeLevel = level;
    }
    DrawStateScope(const DrawStateScope&) = delete;
    DrawStateScope& operator=(const DrawStateScope&) = delete;
    DrawStateScope(DrawStateScope&&) = delete;
    DrawStateScope& operator=(DrawStateScope&&) = delete;

private:
    std::array<int32_t, OBJ_BOX_WORDS> box{};
    int32_t level = 0;
};

// Moves the drawing origin for the lifetime of the scope. Nested scopes add up: an offset of (100,
// 50) and a parent at (10, 20) put a child whose left is 5 at x = 115.
class OffsetScope {
public:
    OffsetScope(int32_t dx, int32_t dy)
        : saved(_drawOffset) {
        _drawOffset.x += dx;
        _drawOffset.y += dy;
    }
    ~OffsetScope() { _drawOffset = saved; }
    OffsetScope(const OffsetScope&) = delete;
    OffsetScope& operator=(const OffsetScope&) = delete;
    OffsetScope(OffsetScope&&) = delete;
    OffsetScope& operator=(OffsetScope&&) = delete;

private:
    oPoint saved;
};

// The edges become absolute, but baseline and second stay distances from the top. With top 30,
// baseline 12 and an offset of 100, M_ABS_TOP is 130 and the baseline lies at y = 142, which is
// why callers add the two slots.
void SetAbsoluteBox(MathObj obj) {
    const ObjBlock& b = Blk(obj);
    M[M_ABS_LEFT] = b.box[BOX_LEFT] + _drawOffset.x;
    M[M_ABS_TOP] = b.box[BOX_TOP] + _drawOffset.y;
    M[M_ABS_RIGHT] = b.box[BOX_RIGHT] + _drawOffset.x;
    M[M_ABS_BOTTOM] = b.box[BOX_BOTTOM] + _drawOffset.y;
    M[M_ABS_BASELINE] = b.box[BOX_BASELINE];
    M[M_ABS_SECOND] = b.box[BOX_SECOND];
}

// The comparisons are strict, so an object that only touches the edge of the update box is
// skipped.
bool MeetsUpdateBox() {
    return M[M_ABS_LEFT] < _updateBox.right && M[M_ABS_RIGHT] > _updateBox.left &&
           M[M_ABS_BOTTOM] > _updateBox.top && M[M_ABS_TOP] < _updateBox.bottom;
}

oZone AbsoluteBox() {
    return oZone{M[M_ABS_LEFT],   M[M_ABS_TOP],      M[M_ABS_RIGHT],
                 M[M_ABS_BOTTOM], M[M_ABS_BASELINE], M[M_ABS_SECOND]};
}

// The symbol at the box's left edge, on its math axis.
void DrawSymbolAt(int32_t level, std::string_view symbol, int32_t x) {
    TextBox box{x, M[M_ABS_TOP], x, M[M_ABS_BOTTOM], M[M_ABS_BASELINE], M[M_ABS_SECOND]};
    DrawMathText(level, _textFonts, symbol, box);
}

void DrawIconPlaceholder(const RowIcon& icon, const oZone& rect) {
    _curPort->frameZone(rect, 1, nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    if (icon.letter == ' ') {
        return;
    }
    const std::string letter(1, icon.letter);
    const int32_t font = _textFonts[1];
    const int32_t w = _curPort->stringWidth(letter, font);
    oZone ink;
    const int32_t ascent = _curPort->measureString(letter, font, ink);
    // The last argument is the text's baseline. In a cell 16 high with an ascent of 8 it lies 12
    // below the top, leaving 4 pixels above and below the letter.
    _curPort->drawString(letter, font, rect.left + (rect.width() - w) / 2,
                         rect.top + (rect.height() + ascent) / 2);
}

void DrawIcon(const RowIcon& icon, const oZone& rect) {
    const int32_t step = M[M_SIZE_STEP];
    // Step 0 goes with the smallest cell and step 1 with one twice as large; all larger cells
    // share the large picture. An id of 0 or an unknown one falls back to the framed letter.
    const int32_t rid = step == 0 ? icon.small : (step == 1 ? icon.medium : icon.large);
    if (rid != 0 && xIsValidRid(rid)) {
        _curPort->stretchImage(rid, rect);
        return;
    }
    DrawIconPlaceholder(icon, rect);
}

} // namespace

oGraphPort* _curPort = nullptr;
oPoint _drawOffset;
oZone _updateBox;
MathObj _dialogObj = nullptr;
bool _printMode = false;

void SetCurPort(oGraphPort* port) {
    _curPort = port;
    // A null port leaves the metrics as the last port set them.
    if (port != nullptr) {
        SetDispMetrics(*port);
    }
}

namespace {

// Draws obj, whose absolute box is current, with its parentheses or as an elision mark.
void DrawVisible(MathObj obj) {
    const char type = ObjType(obj);
    // The mark replaces the whole object, so this path returns without drawing its parentheses.
    if ((Blk(obj).flags & OBJ_COLLAPSED) != 0 && !IsRowObj(obj) && !ShowsOwnCollapse(type)) {
        DrawElision(M[M_ABS_BASELINE] + M[M_ABS_TOP] - M[M_UNIT], M[M_ABS_LEFT],
                    2 * FontPx(_sizeLevel));
        return;
    }
    {
        // Child boxes are relative to this object's box, so its origin is added while the type
        // routine runs. The parentheses come after the scope because they use the absolute box in
        // M, which already includes the outer offset.
        const OffsetScope offset(Blk(obj).box[BOX_LEFT], Blk(obj).box[BOX_TOP]);
        DrawByType(obj);
    }
    DrawChildParens(ParentOf(obj), obj);
}

} // namespace

void DrawObj(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "DrawObj");
        return;
    }
    {
        const DrawStateScope state;
        SetAbsoluteBox(obj);
        _sizeLevel = ObjSizeLevel(obj);
        if (MeetsUpdateBox() && _curPort != nullptr) {
            DrawVisible(obj);
        }
    }
    ObjBlock& b = Blk(obj);
    // Set even when the object misses the update box or no port is current, so the flag tells that
    // a draw pass reached the object, not that pixels were written. Descendants of a skipped
    // object are not reached and keep their flags.
    b.flags = static_cast<uint8_t>((b.flags | OBJ_DRAWN) & ~OBJ_HIDDEN);
}

void DrawObjAtOrigin(MathObj obj) {
    const DrawStateScope state;
    const ScopedValue<oPoint> atOrigin(_drawOffset, oPoint{});
    DrawObj(obj);
}

void PlaceObj(MathObj obj, oPoint at) {
    if (obj == nullptr) {
        QV_CHECK(false, "PlaceObj");
        return;
    }
    // Layout places the box from 0, so the move has to follow it. After the move the box is in
    // port coordinates, as DrawObjAtOrigin expects.
    ResizeObj(obj, 0);
    OffsetObj(obj, at.x, at.y);
    DrawObjAtOrigin(obj);
    GetObjBox(obj);
}

void DrawDialogObj(oGraphPort& port) {
    if (_dialogObj == nullptr) {
        return;
    }
    // Layout and the move below change boxes, so they work on a copy and leave those of _dialogObj
    // alone.
    const OwnedObj copy(DupObj(_dialogObj));
    if (copy == nullptr) {
        return;
    }
    const DrawPortScope drawing(port);
    ResizeObj(copy.get(), 0);
    const ObjBlock& b = Blk(copy.get());
    // The box was laid out from 0; parentheses of its own stand on both sides of it.
    const int32_t shownWidth = b.box[BOX_RIGHT] + b.box[BOX_LEFT];
    // In a port 200 wide, a box from 6 to 86 shows 92 pixels with its parentheses, so dx is 54 and
    // both margins are 54. The lower bound of 0 keeps the start of an oversized object in sight.
    const int32_t dx = std::max(0, (port.bounds.right - shownWidth) / 2);
    const int32_t dy = std::max(0, (port.bounds.bottom - (b.box[BOX_BOTTOM] - b.box[BOX_TOP])) / 2);
    OffsetObj(copy.get(), dx, dy);
    _updateBox = port.bounds;
    DrawObjAtOrigin(copy.get());
}

namespace {

// The feedback of a press in a dialog item: its bounds inverted while the pointer is over it.
struct DialogDrag {
    // `shown` records whether the bounds are inverted at the moment. Since inverting twice
    // restores the pixels, follow() must act only when the pointer crosses the edge, not on every
    // move.
    oWidget* pane = nullptr;
    oZone bounds;
    int32_t index = 0;
    bool shown = false;

    void invert() {
        oGraphPort* const previous = _curPort;
        // Assigned directly and not through SetCurPort, so the display metrics are not derived
        // anew for the pane.
        _curPort = pane;
        InvertFeedback(bounds);
        _curPort = previous;
        shown = !shown;
    }
    void follow(oPoint point) {
        if (oPtInZone(bounds, point) != shown) {
            invert();
        }
    }
};

} // namespace

void DragDialogObj(const DialogItemTest& test, oWidget& pane, int32_t index) {
    if (!test || !test(index)) {
        return;
    }
    DialogDrag drag{&pane, pane.bounds, index, false};
    // The press itself counts as being over the item, so the feedback starts inverted. The
    // callbacks hold `drag` by reference and must not be called after this function returns.
    drag.invert();
    (void)pane.trackDrag([&drag](oPoint point) { drag.follow(point); },
                         [&drag](oPoint point) {
                             // The release point may differ from the last move, so it is followed
                             // once more before deciding. A release outside answers 0 and leaves
                             // _dialogResult as it was.
                             drag.follow(point);
                             if (!drag.shown) {
                                 return 0;
                             }
                             // The item looks as before when the dialog ends.
                             drag.invert();
                             // Adding 1 keeps item 0 apart from the 0 that means no choice.
                             _dialogResult = drag.index + 1;
                             return drag.index + 1;
                         });
}

void DrawChildParens(MathObj parent, MathObj child) {
    if (!NeedsParens(parent, child)) {
        return;
    }
    // The width grows with the child's height, and it also decides below between editor glyphs and
    // plain strokes.
    const int32_t c = (M[M_ABS_BOTTOM] - M[M_ABS_TOP]) / PAREN_HEIGHT_DIVISOR + M[M_QUARTER_SCALE];
    const int32_t style = ObjParenStyle(child);
    if (style >= PAREN_STYLES) {
        QV_CHECK(false, "Bad Paren Style");
        return;
    }
    const oZone box = AbsoluteBox();
    if (c >= TALL_PAREN_WIDTH) {
        // Tall children get the editor's fence glyphs at the size of the child's level.
        static constexpr std::array<FenceKind, PAREN_STYLES> FENCE_KIND = {
            FenceKind::PARENTHESES, FenceKind::SQUARE_BRACKETS, FenceKind::BRACES};
        const auto kind = static_cast<int32_t>(FENCE_KIND[static_cast<size_t>(style)]);
        const int32_t size = FontPx(ObjSizeLevel(child));
        const DrawStateSaver saved;
        _editPort = _curPort;
        _editPane = _curPort;
        _transposed = false;
        // Each glyph box is c - 1 wide and touches the child: with c = 12 and a child from 50 to
        // 90, the left one spans 39 to 50 and the right one 90 to 101.
        eDrawFenceGlyph(
            oZone{box.left + 1 - c, box.top, box.left, box.bottom, box.baseline, box.second}, size,
            kind, 0);
        eDrawFenceGlyph(
            oZone{box.right, box.top, box.right + c - 1, box.bottom, box.baseline, box.second},
            size, kind, 1);
        return;
    }
    _curPort->startLine(M[M_HALF_PEN]);
    DrawParenStroke(oZone{box.left - c, box.top, box.left, box.bottom, box.baseline, box.second},
                    ParenSide::LEFT, style, box.baseline);
    DrawParenStroke(oZone{box.right, box.top, box.right + c, box.bottom, box.baseline, box.second},
                    ParenSide::RIGHT, style, box.baseline);
    _curPort->endLine();
}

// Adds one path from the upper tip to the lower one. The caller opens it with startLine and closes
// it with endLine, so both sides can share a single stroke.
void DrawParenStroke(const oZone& box, ParenSide side, int32_t style, int32_t baseline) {
    if (style < 0 || style >= PAREN_STYLES) {
        QV_CHECK(false, "Bad Paren Style");
        return;
    }
    oGraphPort& p = *_curPort;
    const int32_t t = M[M_HALF_PEN];
    const int32_t top = box.top;
    const int32_t bottom = box.bottom - t;
    const int32_t w = (box.right - t) - box.left - t;
    const bool left = side == ParenSide::LEFT;
    // xn is the column of the tips beside the child, xf the farthest column and xm lies between
    // them. For a left side in a box from 0 to 10 with t = 1, w is 8, xn 9, xf 1 and xm 5.
    const int32_t xn = left ? box.right - t : box.left;
    const int32_t xf = left ? box.left + t : box.right - 2 * t;
    const int32_t h = w / 2;
    const int32_t xm = left ? xn - h : xn + h;
    p.moveTo(xn, top);
    if (style == 1) {
        p.lineTo(xf, top);
        p.lineTo(xf, bottom);
        p.lineTo(xn, bottom);
        return;
    }
    if (style == 0) {
        p.lineTo(xm, top + h);
        // At a height of exactly 4 * w the points top + 2 * w and bottom - 2 * w coincide, so only
        // taller shapes have room for a straight side. With w = 8, top 0 and bottom 40 it runs
        // from 16 to 24; shorter shapes bend through one middle point.
        if (bottom - top > ROUND_SIDE_RATIO * w) {
            p.lineTo(xf, top + 2 * w);
            p.lineTo(xf, bottom - 2 * w);
        } else {
            p.lineTo(xf, (bottom + top) / 2);
        }
        p.lineTo(xm, bottom - h);
        p.lineTo(xn, bottom);
        return;
    }
    int32_t y = top + baseline;
    // The curl at the end and the arm of the point take h + r = w together. A point nearer than
    // that to either end would make the side run backwards, so it moves to mid-height: with top 0,
    // bottom 40, w 8 and baseline 6, y becomes 20.
    if (y <= top + w || y >= bottom - w) {
        y = (bottom + top) / 2;
    }
    const int32_t r = w - h;
    p.lineTo(xm, top + h);
    p.lineTo(xm, y - r);
    p.lineTo(xf, y);
    p.lineTo(xm, y + r);
    p.lineTo(xm, bottom - h);
    p.lineTo(xn, bottom);
}

void DrawElision(int32_t y, int32_t x, int32_t width) {
    _curPort->startLine(2 * M[M_UNIT]);
    // The end is exclusive: a width of 24 gives dots at 0, 5, 10, 15 and 20, and a width of 0
    // gives none.
    for (int32_t k = 0; k < width; k += ELISION_STEP) {
        _curPort->dotAt(x + k, y);
    }
    _curPort->endLine();
}

namespace {

// The operator before `child` at x, with the dot a product of numbers shows. Operators outside
// the update box are left out, as their operands are: a row far wider than the window would
// pass coordinates X cannot hold.
void DrawOperator(int32_t level, std::string_view symbol, int32_t x, MathObj child) {
    // The symbol extends to the right of x, so the left test allows for its greatest width. With a
    // font of 12 and an update box starting at 100, x = 70 is drawn because 106 reaches the box,
    // while x = 60 is skipped.
    if (x >= _updateBox.right || x + SYMBOL_WIDTH_MAX * FontPx(level) < _updateBox.left) {
        return;
    }
    DrawSymbolAt(level, symbol, x);
    if (symbol.empty() && NeedsProductDot(child)) {
        const int32_t u = M[M_UNIT];
        _curPort->startLine(u);
        _curPort->dotAt(x + u, M[M_ABS_TOP] + M[M_ABS_BASELINE] - 2 * u);
        _curPort->endLine();
    }
}

} // namespace

void DrawOperands(MathObj obj, std::string_view symbol, int32_t before) {
    const int32_t count = SubObjCount(obj);
    int32_t first = 0;
    int32_t last = count - 1;
    if ((Blk(obj).flags & OBJ_COLLAPSED) != 0 && count > 0) {
        // For a collapsed object `indent` is the index of the one operand shown, limited to the
        // last. Of 5 operands, indent 2 gives marks on both sides, indent 0 only a trailing mark,
        // and indent 9 shows operand 4 with only a leading mark.
        first = std::min<int32_t>(Blk(obj).indent, count - 1);
        last = first;
    }
    for (int32_t i = first; i <= last; ++i) {
        if (GetSubObj(obj, i) != nullptr) {
            DrawObj(GetSubObj(obj, i));
        }
    }
    // Read after the operands are drawn; this works because DrawObj restores the size level and
    // the absolute box.
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    const int32_t u = M[M_UNIT];
    int32_t x = M[M_ABS_LEFT];
    if (first > 0) {
        DrawElision(M[M_ABS_BASELINE] + M[M_ABS_TOP] - u, M[M_ABS_LEFT], 2 * f);
        x += 2 * f;
    }
    // Adding half the divisor rounds to the nearest pixel: 5 sixteenths of a 12 px font are 3.75
    // and give 4.
    const int32_t gap = (before * f + GAP_SIXTEENTHS / 2) / GAP_SIXTEENTHS;
    const char type = ObjType(obj);
    for (int32_t i = first; i <= last; ++i) {
        const MathObj child = GetSubObj(obj, i);
        if (OperatorPrecedes(type, child, i)) {
            x += gap;
            DrawOperator(l, symbol, x, child);
        }
        if (child != nullptr) {
            // The next operator starts behind this operand's closing parenthesis. The child's box
            // is relative to obj, hence the added left edge; a null operand leaves x where it was.
            x = M[M_ABS_LEFT] + Blk(child).box[BOX_RIGHT] + ParenWidth(obj, child);
        }
    }
    if (last < count - 1) {
        DrawSymbolAt(l, symbol, x + gap);
        // The trailing mark is placed from the right edge of the box, in its last 2 * f pixels,
        // and not from x.
        DrawElision(M[M_ABS_BASELINE] + M[M_ABS_TOP] - u, M[M_ABS_RIGHT] - 2 * f, 2 * f);
    }
}

oZone SetCellRect(oZone rect) {
    rect.right = rect.left + M[M_CELL];
    rect.bottom = rect.top + M[M_CELL];
    rect.baseline = M[M_HALF_CELL];
    return rect;
}

void ScaledPortCall(const RowIcon& icon, const oZone& rect) {
    if (_modeFramed || _modeIcons) {
        DrawIcon(icon, rect);
    }
}

void DrawRowIcon(const RowIcon& icon, const oZone& rect) {
    if (_modeFramed) {
        DrawIcon(icon, rect);
    }
}

// To take the feedback away, the second call needs the same zone and port, with nothing drawn
// there in between. An empty zone or a missing port does nothing.
void InvertFeedback(const oZone& zone) {
    if (_curPort == nullptr || zone.left >= zone.right || zone.top >= zone.bottom) {
        return;
    }
    const std::array<oPoint, 4> corners = {
        oPoint{zone.left, zone.top}, oPoint{zone.right, zone.top}, oPoint{zone.right, zone.bottom},
        oPoint{zone.left, zone.bottom}};
    // The fill colour does not matter: inversion flips whatever is there.
    _curPort->paintPolygon(corners, &_curPort->foreColor, TransferMode::TM_INVERT, 0,
                           /*shape=*/3);
}

void HiliteObj(MathObj obj) {
    if (obj == nullptr) {
        return;
    }
    // AbsoluteBox reads the shared M slots, so this call has to come directly before it.
    GetObjBox(obj);
    oZone zone = AbsoluteBox();
    const MathObj parent = ParentOf(obj);
    // The box excludes the parentheses, so the zone is widened by their width on each side; an
    // object without a parent has none.
    const int32_t paren = parent != nullptr ? ParenWidth(parent, obj) : 0;
    zone.left -= paren;
    zone.right += paren;
    InvertFeedback(zone);
}

} // namespace qv
