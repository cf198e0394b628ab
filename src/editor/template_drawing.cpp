// Placement and strokes of the template classes: fences, fractions, long division,
// radicals, overstrikes, frames, accents, scripts, tensors, integrals and trees.

#include <algorithm>
#include <array>
#include <vector>

#include "editor/accent_kind.h"
#include "editor/fence_kind.h"
#include "editor/layout.h"
#include "editor/template_geometry.h"
#include "editor/templates.h"
#include "framework/graph_port.h"

namespace qv {

namespace {

// The low four option bits, so the masked value stays within 0 to 15 and can index the 16 entries
// of NARROW_EIGHTHS in eMark::drawDecorations.
constexpr int32_t KIND_MASK = 0xF;

// A stroke width with the resolution floor of fine ports.
int32_t floored(int32_t w) {
    // Below 32 the quotient would be 0 and set no floor, so the width passes through. At 600, r /
    // 32 is 18, so a width of 5 is raised to 18 while 20 stays 20.
    const int32_t r = ePaneResolution();
    return r >= 32 ? std::max(w, r / 32) : w;
}

// Goes through the eT calls, so it honours _transposed. eFence::drawDecorations relies on that to
// draw the same glyphs lying down.
void tStroke(int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    _editPort->startLine(width);
    eTMoveTo(x1, y1);
    eTLineTo(x2, y2);
    _editPort->endLine();
}

oZone zoneOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return oZone{left, top, right, bottom, 0, 0};
}

oZone moved(const oZone& z, int32_t dx, int32_t dy) {
    return oZone{z.left + dx, z.top + dy, z.right + dx, z.bottom + dy, 0, 0};
}

// Child boxes are held relative to the template, so the template's left edge is added to get a
// drawing coordinate.
int32_t slotLeft(const eDrawBox& box, int32_t k) {
    return box.left + _childBoxes[static_cast<size_t>(k)].left;
}

} // namespace

// Draws fence glyph `k` into `box` at size `s`; `side` is 0 for the opening fence and any other
// value for the closing one. A number without a case draws nothing. Coordinates are in the fence's
// own direction, which the caller may have exchanged.
void eDrawFenceGlyph(const oZone& box, int32_t s, int32_t k, int32_t side) {
    const int32_t x0 = box.left;
    const int32_t y0 = box.top;
    const int32_t x1 = box.right;
    const int32_t y1 = box.bottom;
    const int32_t m = eMediumStroke(s);
    const int32_t l = eGlyphStroke(s);
    switch (k) {
    case 1: {
        // The glyph is two horns, one in each half of the height. The lower zone is the upper one
        // slid down by the halved height, so both have equal height; a box 21 high gives two of
        // 10.
        const oZone upper = zoneOf(x0, y0, x1, y0 + (y1 - y0) / 2);
        eTPaintHorn(upper, l, side == 0 ? 4 : 1);
        eTPaintHorn(moved(upper, 0, (y1 - y0) / 2), l, side == 0 ? 3 : 2);
        break;
    }
    case 2: {
        // Four horns of a quarter height each, stepping outward for the middle two. With a box 10
        // wide and l = 2, o is 4: the outer quarters span 4 to 10 and the middle ones 0 to 6, so
        // they overlap in 4 to 6, exactly one stroke, and join into one stem.
        const int32_t o = (x1 - x0 - l) / 2;
        const int32_t q = (y1 - y0 + 2) / 4;
        if (side == 0) {
            oZone z = zoneOf(x0 + o, y0, x0 + l + 2 * o, y0 + q);
            eTPaintHorn(z, l, 4);
            z = moved(z, -o, q);
            eTPaintHorn(z, l, 2);
            z = moved(z, 0, q);
            eTPaintHorn(z, l, 1);
            z = moved(z, o, q);
            eTPaintHorn(z, l, 3);
        } else {
            // The mirror of the opening glyph: the first zone starts at the left and the middle
            // two move right by o, putting the point on the right.
            oZone z = zoneOf(x1 - l - 2 * o, y0, x1 - o, y0 + q);
            eTPaintHorn(z, l, 1);
            z = moved(z, o, q);
            eTPaintHorn(z, l, 3);
            z = moved(z, 0, q);
            eTPaintHorn(z, l, 4);
            z = moved(z, -o, q);
            eTPaintHorn(z, l, 2);
        }
        break;
    }
    case 3: {
        // p is the column of the two open ends and q that of the point. Coordinates on the far
        // edges are reduced by m to leave room for the stroke's own width. The three points form
        // one path, so the strokes meet at the tip.
        const int32_t p = side == 0 ? x1 - m : x0;
        const int32_t q = side == 0 ? x0 : x1 - m;
        const int32_t yb = y1 - m;
        _editPort->startLine(m);
        eTMoveTo(p, y0);
        eTLineTo(q, (yb + y0) / 2);
        eTLineTo(p, yb);
        _editPort->endLine();
        break;
    }
    case 4:
    case 10: {
        const int32_t w = floored(m);
        const int32_t x = side == 0 ? x0 : x1 - m;
        tStroke(w, x, y0, x, y1 - m);
        if (k == 10) {
            // The second bar lies 2 * m further in, to the right of an opening bar and to the left
            // of a closing one.
            const int32_t x2 = side == 0 ? x + 2 * m : x - 2 * m;
            tStroke(w, x2, y0, x2, y1 - m);
        }
        break;
    }
    case 8: {
        const int32_t thick = l;
        // The arms are half as heavy as the uprights, but at least 1; on a printer both have the
        // same weight.
        const int32_t thin = isPrinter(*_editPort) ? l : std::max(1, l / 2);
        const int32_t p = side == 0 ? x0 : x1 - thick;
        const int32_t q = side == 0 ? x1 - thick : x0;
        const int32_t yb = y1 - thin;
        // This reduces to y1 - y0 - thick, so the uprights stop one thick stroke above the bottom
        // edge. The second upright stands midway between the outer and inner columns.
        const int32_t h = yb - y0 - thick + thin;
        tStroke(thin, q, y0, p, y0);
        tStroke(thick, p, y0, p, y0 + h);
        tStroke(thick, (p + q) / 2, y0, (p + q) / 2, y0 + h);
        tStroke(thin, p, yb, q, yb);
        break;
    }
    case 5:
    case 6:
    case 7:
    case 9: {
        int32_t kind = k;
        int32_t drawnSide = side;
        // Number 9 is number 7 turned to face the other way. It must be remapped before the bit
        // tests below, which would otherwise read 9 as a bottom arm alone.
        if (k == 9) {
            kind = 7;
            drawnSide = 1 - side;
        }
        const int32_t thick = floored(eGlyphStroke(s));
        const int32_t thin = floored(std::max(1, (2 * s + 32) / 64));
        const int32_t inner = drawnSide == 0 ? x1 - thin : x0;
        const int32_t outer = drawnSide == 0 ? x0 : x1 - thin;
        // Bit 2 asks for the top arm and bit 1 for the bottom one: 5 has only the bottom arm, 6
        // only the top, 7 both. The upright is drawn for all of them.
        if ((kind & 2) != 0) {
            tStroke(thin, inner, y0, outer, y0);
        }
        if ((kind & 1) != 0) {
            tStroke(thin, outer, y1 - thin, inner, y1 - thin);
        }
        const int32_t x = drawnSide == 0 ? x0 : x1 - thick;
        tStroke(thick, x, y0, x, y1 - thick);
        break;
    }
    default:
        break;
    }
}

// Fence ------------------------------------------------------------------------------------

eTemplateGeometry eFence::placeContents(const eSlotMetrics& metrics) const {
    return eFenceGeometry(metrics, option);
}

void eFence::drawDecorations() {
    const FenceOption fence = UnpackFenceOption(option);
    const bool vertical = fence.vertical;
    // Shared drawing state: the coordinates are exchanged below and the eT calls exchange them
    // back while this is set. It has to be cleared before returning, or later strokes through
    // those calls would come out turned.
    _transposed = vertical;
    int32_t x0 = _drawRect.left;
    int32_t y0 = _drawRect.top;
    int32_t x1 = _drawRect.right;
    int32_t y1 = _drawRect.bottom;
    int32_t hd = _drawHeight;
    if (vertical) {
        eTSwap(x0, y0);
        eTSwap(x1, y1);
        // The glyph width depends on the fence's length along its own direction, which is the
        // drawn width when the fence lies down.
        hd = _drawWidth;
    }
    const int32_t s = size;
    const int32_t g = eGlyphStroke(s);
    // These values are the glyph numbers that eDrawFenceGlyph switches on, so the fence
    // enumeration and its cases must stay in step.
    const auto ko = static_cast<int32_t>(fence.opening);
    const auto kc = static_cast<int32_t>(fence.closing);
    const int32_t go = eFenceGlyphWidth(hd, s, ko);
    const int32_t gc = eFenceGlyphWidth(hd, s, kc);
    // Each glyph keeps one glyph stroke clear of the outer edge. With g = 2, a glyph width of 6
    // and a span of 0 to 100, the opening zone is 2 to 8 and the closing one 92 to 98.
    eDrawFenceGlyph(zoneOf(x0 + g, y0, x0 + g + go, y1), s, ko, 0);
    eDrawFenceGlyph(zoneOf(x1 - g - gc, y0, x1 - g, y1), s, kc, 1);
    _transposed = false;
}

// Fraction ---------------------------------------------------------------------------------

eTemplateGeometry eFraction::placeContents(const eSlotMetrics& metrics) const {
    return eFractionGeometry(metrics, option);
}

void eFraction::drawDecorations() {
    const int32_t t = eThinStroke(size);
    const int32_t x0 = _drawRect.left;
    const int32_t y0 = _drawRect.top;
    const int32_t x1 = _drawRect.right;
    const int32_t y1 = _drawRect.bottom;
    if (option == FRACTION_STACKED) {
        // The bar is centred on the reference line, hence half its thickness up. It leaves a
        // margin of t at both ends: for a width of 60 and t = 2 it runs from 2 to 56, and the
        // stroke's own width takes it to 58.
        const int32_t y = y0 + referenceLine - t / 2;
        eStroke(t, x0 + t, y, x0 + t + _drawWidth - 3 * t, y);
        return;
    }
    const eChildMetrics& n = _childMetrics[0];
    const eChildMetrics& d = _childMetrics[1];
    // g is the column just left of the denominator, which sits against the right edge. The slanted
    // strokes below are laid out around it.
    const int32_t g = x1 - d.width - 2 * t;
    const int32_t yl = y0 + textBaseline;
    switch (option) {
    case FRACTION_SLANTED:
        // The stroke leans 8 across for 20 up and is set out from g by the denominator's height.
        // With a drawn height of 100 and a denominator of 50 it reaches 20 to either side of g.
        // The minimum keeps its upper end inside the right edge when the denominator is narrow.
        eStroke(t, g - (8 * d.height) / 20, yl - t,
                std::min(x1 - t, g + (8 * (_drawHeight - d.height)) / 20), y0);
        break;
    case FRACTION_INLINE: {
        // Drawn from the numerator's right edge.
        const int32_t x = x0 + n.width + t;
        eStroke(t, x, yl - t, x + (8 * _drawHeight) / 30, y0);
        break;
    }
    case 6: {
        // yd is the level just above the denominator. The stroke rises 3 for 8 across the whole
        // width and crosses yd about where the denominator begins: with a width of 80 and a
        // denominator of 40, it starts 15 below yd and ends 15 above.
        const int32_t yd = y1 - 2 * t - d.height;
        eStroke(t, x0, yd + ((_drawWidth - d.width) * 3) / 8, x1 - t, yd - (3 * d.width) / 8);
        break;
    }
    case 7:
        // Same construction as FRACTION_SLANTED but steeper, 8 across for 24 up, and without the
        // limit at the right edge.
        eStroke(t, g - (8 * d.height) / 24, yl - t, g + (8 * (_drawHeight - d.height)) / 24, y0);
        break;
    default:
        break;
    }
}

// Long division ----------------------------------------------------------------------------

eTemplateGeometry eLongDivision::placeContents(const eSlotMetrics& metrics) const {
    return eLongDivisionGeometry(metrics);
}

void eLongDivision::drawDecorations() {
    const int32_t e = std::max(1, size / 16);
    const eDrawBox& b = _drawRect;
    const eDrawBox& dividend = _childBoxes[0];
    const eDrawBox& divisor = _childBoxes[1];
    // Slot 2 sits above the bar, so its height sets the bar's level. The bottom level follows the
    // deeper of dividend and divisor, so the curve spans both.
    const int32_t yt = b.top + _childMetrics[2].height + 2 * e;
    const int32_t yb = b.top + std::max(dividend.bottom, divisor.bottom) + e;
    // The curve takes the middle half of the gap between divisor and dividend. With the divisor
    // ending at 20 and the dividend starting at 28, left is (60 + 28) / 4 = 22 and right is (84 +
    // 20) / 4 = 26.
    const int32_t left = (3 * (b.left + divisor.right) + b.left + dividend.left) / 4;
    const int32_t right = (3 * (b.left + dividend.left) + b.left + divisor.right) / 4;
    eStroke(e, b.right - e, yt, left, yt);
    const int32_t ym = (yb + yt) / 2;
    const oZone z = zoneOf(left, yt, right, ym);
    // Two horns share the upper half of the height; the third uses the same zone slid down by its
    // own height to form the lower half.
    _editPort->paintHorn(z, e, 3, 1);
    _editPort->paintHorn(z, e, 1, 0);
    _editPort->paintHorn(moved(z, 0, ym - yt), e, 2, 0);
}

// Radical ----------------------------------------------------------------------------------

eTemplateGeometry eRoot::placeContents(const eSlotMetrics& metrics) const {
    return eRootGeometry(metrics);
}

void eRoot::drawDecorations() {
    const int32_t t = eThinStroke(size);
    const int32_t y0 = _drawRect.top;
    const int32_t x1 = _drawRect.right;
    const int32_t y1 = _drawRect.bottom;
    // The bar ends where the radicand begins, and the whole sign is laid out leftward from here in
    // proportion to the height.
    const int32_t x = slotLeft(_drawRect, 0);
    const int32_t hd = _drawHeight;
    eStroke(t, x1 - t, y0, x, y0);
    const int32_t f = 3 * t / 4;
    const int32_t f1 = std::max(1, f);
    // g is the column of the sign's lowest point and d that of the short stroke's peak. For a
    // height of 60 and x = 100 they are 80 and 70, so n is 10.
    const int32_t g = x - hd / 3;
    const int32_t d = g - hd / 6;
    const int32_t ym = y0 + hd / 2;
    const int32_t k = 18 * t / 4;
    const int32_t n = g - d;
    // The outline of the sign as one filled polygon: from the top down the inner edge (0, 1), up
    // to the peak (2), out to the tail (3, 4), then back along the lower edge (5, 6) and up to the
    // bar (7, 8).
    std::array<oPoint, 9> p{};
    p[0] = oPoint{x - f1, y0};
    p[1] = oPoint{g + f, y1 - k};
    // The slope below divides by the difference of these two columns. In a very low sign they can
    // coincide, so one is moved to avoid a division by zero.
    if (p[1].x == p[0].x) {
        p[1].x = p[0].x + 1;
    }
    p[2] = oPoint{d + f, ym};
    p[3].x = std::min(d - f - 3 * n / 8, d - n / 2);
    // Keeps the tail's end out of the peak's column, where it lands when f is 0 and n is 0 or 1.
    if (p[3].x == p[2].x) {
        p[3].x += 1;
    }
    // The slope is divided first, in integers.
    p[3].y = ((p[1].y - p[0].y) / (p[1].x - p[0].x)) * (p[3].x - p[2].x) + p[2].y;
    p[4] = oPoint{p[3].x + 1, p[3].y + 1};
    p[5] = oPoint{d, ym + k};
    p[6] = oPoint{g, y1};
    p[7] = oPoint{x, y0 + t};
    p[8] = oPoint{x, y0};
    const oColor fill = _editPort->foreColor;
    _editPort->paintPolygon(p, &fill, TransferMode::TM_COPY, 0, 0);
}

// Overstrike -------------------------------------------------------------------------------

eTemplateGeometry eOverstrike::placeContents(const eSlotMetrics& metrics) const {
    // The structure option is passed on, so the placement depends on a display setting as well as
    // on the contents.
    return eOverstrikeGeometry(metrics, eDrawOption(OPTION_STRUCTURE));
}

// Reports the union of both slots' ink in this template's own coordinates, with the smaller of
// their extras. Ink of 2 to 10 at offset 0 and of 0 to 8 at offset 3 gives 2 to 11. With both
// slots absent, the full box width stands.
void eOverstrike::getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const {
    left = 0;
    right = boxWidth();
    extra = 0;
    bool first = true;
    for (int32_t i = 0; i < 2; ++i) {
        const eExpr* item = getSlot(i);
        if (item == nullptr) {
            continue;
        }
        int32_t l = 0;
        int32_t r = 0;
        int32_t e = 0;
        item->getInkExtent(l, r, e);
        l += item->boxLeft;
        r += item->boxLeft;
        // The first item found replaces the defaults instead of being compared with them;
        // otherwise the initial 0 and box width would widen ink that is narrower than the box.
        left = first ? l : std::min(left, l);
        right = first ? r : std::max(right, r);
        extra = first ? e : std::min(extra, e);
        first = false;
    }
}

// Frame ------------------------------------------------------------------------------------

eTemplateGeometry eBox::placeContents(const eSlotMetrics& metrics) const {
    // The frame width comes from the same call as in drawDecorations. The two must agree, or the
    // room left around the contents would not match the frame drawn.
    return eBoxGeometry(metrics, option,
                        eBoxFrameWidth(option, eResolution(), eDrawOption(OPTION_DOUBLE)));
}

void eBox::drawDecorations() {
    constexpr int32_t SHADOW = 0x10;
    constexpr int32_t SHADOW_LEFT = 0x20;
    const int32_t f = eBoxFrameWidth(option, eResolution(), eDrawOption(OPTION_DOUBLE));
    oZone z =
        zoneOf(_drawRect.left + f, _drawRect.top + f, _drawRect.right - f, _drawRect.bottom - f);
    if ((option & SHADOW) != 0) {
        // The frame gives up 2 * f at the bottom, and at one side below, to make room for a shadow
        // stroke of that width. SHADOW_LEFT counts only together with SHADOW.
        z.bottom -= 2 * f;
        _editPort->startLine(2 * f);
        if ((option & SHADOW_LEFT) != 0) {
            z.left += 2 * f;
            // The shadow is one path along the bottom and up the side, set off from the frame's
            // corners. With f = 1 and a box 100 wide, the frame's left edge moves from 1 to 3 and
            // the upright shadow fills 1 to 3.
            _editPort->moveTo(z.right - 4 * f, z.bottom);
            _editPort->lineTo(z.left - 2 * f, z.bottom);
            _editPort->lineTo(z.left - 2 * f, z.top + 2 * f);
        } else {
            z.right -= 2 * f;
            _editPort->moveTo(z.left + 2 * f, z.bottom);
            _editPort->lineTo(z.right, z.bottom);
            _editPort->lineTo(z.right, z.top + 2 * f);
        }
        _editPort->endLine();
    }
    const oColor pen = _editPort->foreColor;
    _editPort->frameZone(z, f, &pen, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
}

// Accent -----------------------------------------------------------------------------------

eTemplateGeometry eMark::placeContents(const eSlotMetrics& metrics) const {
    return eMarkGeometry(metrics, option);
}

void eMark::getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const {
    const eExpr* base = getSlot(0);
    if (base == nullptr) {
        eExpr::getInkExtent(left, right, extra);
        return;
    }
    // Only the base's ink counts, shifted into this template's coordinates; the accent itself does
    // not widen it.
    base->getInkExtent(left, right, extra);
    left += base->boxLeft;
    right += base->boxLeft;
}

namespace {

// Where an accent goes and its strokes: the span over (or under) the base, and the line it
// stands on (above the base) or hangs from (below it).
struct AccentSpan {
    int32_t left = 0;
    int32_t width = 0;
    // The strokes are measured upward from this level in both cases, so below the base it is the
    // bottom of the accent's room.
    int32_t y = 0;
    int32_t size = 0;
    int32_t stroke = 0;
    int32_t thin = 0;
    int32_t dotDiameter = 0;
    bool below = false;
};

void accentDot(const AccentSpan& m, int32_t left) {
    _editPort->paintCircle(zoneOf(left, m.y - m.dotDiameter, left + m.dotDiameter, m.y));
}

// An arrow's head at (x, y), pointing right or left.
void accentHead(const AccentSpan& m, int32_t x, int32_t y, bool right) {
    _editPort->startLine(m.stroke);
    _editPort->moveTo(x, y);
    if (right) {
        // Here (x, y) is the tip: the pen steps back to the upper barb without drawing, then draws
        // to the tip and on to the lower barb.
        _editPort->move(-2 * m.thin, -2 * m.thin);
        _editPort->line(2 * m.thin, 2 * m.thin);
        _editPort->line(-2 * m.thin, 2 * m.thin);
    } else {
        // Here (x, y) is the end of the upper barb, not the tip, which lies 2 * thin to the left
        // and below. Callers have to offset the point accordingly.
        _editPort->line(-2 * m.thin, 2 * m.thin);
        _editPort->line(2 * m.thin, 2 * m.thin);
    }
    _editPort->endLine();
}

void drawAccentDots(AccentKind accent, const AccentSpan& m) {
    const int32_t eighth = m.width / 8;
    if (accent == AccentKind::DOT) {
        accentDot(m, m.left + (m.width - m.dotDiameter) / 2);
    } else if (accent == AccentKind::DOUBLE_DOT) {
        // Each dot is centred one eighth of the width in from its end of the span.
        accentDot(m, m.left + eighth - m.dotDiameter / 2);
        accentDot(m, m.left + m.width - eighth - m.dotDiameter / 2);
    } else {
        // Spreads three dots over the middle three quarters. With a width of 80 and a dot of 8,
        // spacing is (80 - 20 - 8) / 2 = 26, so the dots start at 10, 36 and 62 and the last ends
        // at 70.
        const int32_t spacing = (m.width - m.width / 4 - m.dotDiameter) / 2;
        accentDot(m, m.left + eighth);
        accentDot(m, m.left + eighth + spacing);
        accentDot(m, m.left + eighth + 2 * spacing);
    }
}

void drawAccentTilde(const AccentSpan& m) {
    const int32_t quarter = m.width / 4;
    const int32_t eighth = m.width / 8;
    _editPort->startLine(m.stroke);
    _editPort->moveTo(m.left + eighth, m.y - m.stroke);
    _editPort->line(quarter - eighth, -2 * m.thin);
    _editPort->line(eighth, 0);
    // The long middle stroke goes to an absolute point, which absorbs the rounding of the relative
    // steps and fixes the right half from the right end of the span.
    _editPort->lineTo(m.left + m.width - quarter - eighth - m.stroke, m.y - m.stroke);
    _editPort->line(eighth, 0);
    _editPort->line(quarter - eighth, -2 * m.thin);
    _editPort->endLine();
}

// A shaft with a head at its right end (a vector), its left end, or both.
void drawAccentArrow(AccentKind accent, const AccentSpan& m) {
    const int32_t eighth = m.width / 8;
    // The shaft is raised by the height of half a head, so the lower barbs end one stroke above
    // m.y.
    const int32_t shaftY = m.y - 2 * m.thin - m.stroke;
    const int32_t shaftLeft = m.left + eighth;
    const int32_t shaftRight = shaftLeft + m.width - 2 * eighth - m.stroke;
    eStroke(m.stroke, shaftLeft, shaftY, shaftRight, shaftY);
    // The two tests are exclusions, so DOUBLE_ARROW passes both and gets a head at each end.
    if (accent != AccentKind::LEFT_ARROW) {
        accentHead(m, shaftRight, shaftY, true);
    }
    if (accent != AccentKind::VECTOR) {
        // Shifted 2 * thin right and up from the shaft's left end, because accentHead takes the
        // upper barb of a left head; its tip then falls on the shaft.
        accentHead(m, m.left + eighth + 2 * m.thin, m.y - 4 * m.thin - m.stroke, false);
    }
}

void drawAccentBars(AccentKind accent, const AccentSpan& m) {
    if (accent == AccentKind::BAR) {
        // A single bar is drawn in by a rounded sixteenth of the size at each end, while the
        // double bars below take the full span.
        const int32_t inset = (m.size + 8) / 16;
        eStroke(m.stroke, m.left + inset, m.y - m.stroke,
                m.left + inset + m.width - 2 * inset - m.stroke, m.y - m.stroke);
        return;
    }
    eStroke(m.stroke, m.left, m.y - m.stroke, m.left + m.width - m.stroke, m.y - m.stroke);
    // Two strokes higher than the first bar, which leaves a gap of one stroke between them.
    eStroke(m.stroke, m.left, m.y - 3 * m.stroke, m.left + m.width - m.stroke, m.y - 3 * m.stroke);
}

// A hat over the base, or a caron (the hat upside down) under it.
void drawAccentHat(const AccentSpan& m) {
    const int32_t half = m.width / 2;
    const int32_t eighth = m.width / 8;
    _editPort->startLine(m.stroke);
    if (!m.below) {
        _editPort->moveTo(m.left + eighth, m.y - m.stroke);
        _editPort->line(half - eighth, -3 * m.thin);
        // The second leg takes what is left of the width instead of repeating the first, so an odd
        // width still ends an eighth from the right: for 41 the legs are 15 and 16.
        _editPort->line(m.width - half - eighth, 3 * m.thin);
    } else {
        _editPort->moveTo(m.left + eighth, m.y - 3 * m.thin - m.stroke);
        _editPort->line(half - eighth, 3 * m.thin);
        _editPort->line(m.width - half - eighth, -3 * m.thin);
    }
    _editPort->endLine();
}

// An arc bowed up over the base, or down under it.
void drawAccentArc(const AccentSpan& m) {
    const int32_t quarter = m.width / 4;
    const int32_t eighth = m.width / 8;
    const int32_t thin = m.thin;
    const int32_t baseY = m.y - m.stroke;
    const int32_t rise = 3 * thin / 2;
    // Six points, symmetric about the middle, stand in for the curve. With a width of 80 and a
    // stroke of 2 they lie at 10, 20, 30, 48, 58 and 68 from the left.
    const std::array<int32_t, 6> xs = {m.left + eighth,
                                       m.left + 2 * eighth,
                                       m.left + quarter + eighth,
                                       m.left + m.width - quarter - eighth - m.stroke,
                                       m.left + m.width - 2 * eighth - m.stroke,
                                       m.left + m.width - eighth - m.stroke};
    const std::array<int32_t, 6> above = {
        baseY, baseY - rise, baseY - 2 * thin, baseY - 2 * thin, baseY - rise, baseY};
    // The same heights turned over within the same band, so either arc occupies the same vertical
    // room.
    const std::array<int32_t, 6> under = {
        baseY - 2 * thin,        baseY - 2 * thin + rise, baseY, baseY,
        baseY - 2 * thin + rise, baseY - 2 * thin};
    const std::array<int32_t, 6>& ys = m.below ? under : above;
    _editPort->startLine(m.stroke);
    _editPort->moveTo(xs[0], ys[0]);
    for (size_t i = 1; i < xs.size(); ++i) {
        _editPort->lineTo(xs[i], ys[i]);
    }
    _editPort->endLine();
}

void drawAccent(AccentKind accent, const AccentSpan& m) {
    switch (accent) {
    case AccentKind::DOT:
    case AccentKind::DOUBLE_DOT:
    case AccentKind::TRIPLE_DOT:
        drawAccentDots(accent, m);
        break;
    case AccentKind::TILDE:
        drawAccentTilde(m);
        break;
    case AccentKind::VECTOR:
    case AccentKind::DOUBLE_ARROW:
    case AccentKind::LEFT_ARROW:
        drawAccentArrow(accent, m);
        break;
    case AccentKind::BAR:
    case AccentKind::DOUBLE_BAR:
        drawAccentBars(accent, m);
        break;
    case AccentKind::HAT:
        drawAccentHat(m);
        break;
    case AccentKind::ARC:
        drawAccentArc(m);
        break;
    default:
        break;
    }
}

} // namespace

void eMark::drawDecorations() {
    // Flags above the kind in the low four bits of the option.
    constexpr int32_t HIGH = 0x10;
    constexpr int32_t BELOW = 0x20;
    constexpr int32_t NARROW = 0x40;
    // Widest span per accent kind, in eighths of the size, indexed by the kind bits. An entry of 4
    // at size 12 allows 6; an entry of 72 allows nine times the size, which seldom trims anything.
    static constexpr std::array<int32_t, 16> NARROW_EIGHTHS = {72, 1, 2, 4, 4,  6,  2,  3,
                                                               6,  7, 4, 2, 72, 72, 72, 72};
    AccentSpan m;
    m.size = size;
    m.stroke = eMediumStroke(size);
    m.thin = eThinStroke(size);
    m.dotDiameter = std::max(1, (12 * size + 64) / 128);
    const int32_t glyphStroke = eGlyphStroke(size);
    const int32_t baseHeight = _childMetrics[0].height;
    const int32_t baseWidth = _childMetrics[0].width;
    m.below = (option & BELOW) != 0;
    m.y = _drawRect.bottom;
    if (!m.below) {
        // Starts one glyph stroke above the base's box; without HIGH the accent drops by a fifth
        // of the size towards the base. For a bottom of 100, a base 40 high, a stroke of 2 and
        // size 20, that is 58 with HIGH and 62 without.
        m.y = _drawRect.bottom - baseHeight - glyphStroke + ((option & HIGH) != 0 ? 0 : size / 5);
    }
    int32_t inkLeft = 0;
    int32_t inkRight = baseWidth;
    int32_t inkExtra = 0;
    if (const eExpr* base = getSlot(0)) {
        base->getInkExtent(inkLeft, inkRight, inkExtra);
    }
    // The span of the accent: over the base's ink, or the whole template below it.
    m.left = m.below ? _drawRect.left : _drawRect.left + inkLeft;
    // The ink's width plus whatever the template is wider than its base. Ink from 2 to 18 in a
    // base of 20 within a template of 24 gives 16 + 4 = 20.
    m.width = (inkRight - inkLeft) + (_drawWidth - baseWidth);
    const int32_t kind = option & KIND_MASK;
    if ((option & NARROW) != 0) {
        const int32_t narrowWidth = (NARROW_EIGHTHS[static_cast<size_t>(kind)] * size) / 8;
        const int32_t trim = (m.width - narrowWidth) / 2;
        // Narrows only, never widens, and trims both ends equally to stay centred. A span of 20
        // with a limit of 6 loses 7 at each end.
        if (trim > 0) {
            m.width -= 2 * trim;
            m.left += trim;
        }
    }
    drawAccent(static_cast<AccentKind>(kind), m);
}

// Header, scripts, tensors -----------------------------------------------------------------

eTemplateGeometry eHeader::placeContents(const eSlotMetrics& metrics) const {
    return eHeaderGeometry(metrics);
}

eTemplateGeometry eSSScript::placeContents(const eSlotMetrics& metrics) const {
    int32_t extra = 0;
    const eScriptSlots k = eScriptSlotsFor(option, slotCount());
    // The base's ink extra shifts the script placement only when the structure option is off. With
    // it on, or with no base, extra stays 0; the left and right extents are not used.
    if (!eDrawOption(OPTION_STRUCTURE)) {
        if (const eExpr* base = getSlot(k.base)) {
            int32_t left = 0;
            int32_t right = 0;
            base->getInkExtent(left, right, extra);
        }
    }
    return eScriptGeometry(metrics, option, extra);
}

eTemplateGeometry eTensor::placeContents(const eSlotMetrics& metrics) const {
    return eTensorGeometry(metrics, option);
}

// Integral ---------------------------------------------------------------------------------

eTemplateGeometry eIntegral::placeContents(const eSlotMetrics& metrics) const {
    return eIntegralGeometry(metrics, option);
}

void eIntegral::drawDecorations() {
    constexpr int32_t BAR = 0x08;
    constexpr int32_t CONTOUR = 0x10;
    constexpr int32_t ONE_SIZE = 0x40;
    constexpr int32_t ARROW = 0x80;
    const int32_t s = size;
    const eChildMetrics& c0 = _childMetrics[0];
    const int32_t h0 = (option & ONE_SIZE) != 0 ? s : 2 * s;
    // The sign is centred on the reference line, so it needs twice the larger reach of slot 0
    // above or below that line to cover it. With s = 12 and reaches of 10 and 16, the height is
    // max(24, 32) = 32.
    const int32_t hd = std::max(h0, 2 * std::max(c0.referenceLine, c0.depth()));
    const int32_t yt = _drawRect.top + referenceLine - hd / 2;
    const int32_t yb = yt + hd;
    const int32_t thin = std::max(1, s / 32);
    // This form draws only an upright stroke, a quarter of the size right of slot 0, and no
    // integral sign.
    if ((option & BAR) != 0) {
        const int32_t x = _drawRect.left + _childBoxes[0].right + s / 4;
        eStroke(thin, x, yt, x, yt + yb - yt - thin);
        return;
    }
    // Rounded up to an even width: s = 12 and hd = 32 give 8, while s = 14 gives 9, which becomes
    // 10.
    const int32_t wd = (s / 2 + hd / 16 + 1) & ~1;
    const int32_t left = _drawRect.left + thin;
    // Two independent bits: 1 for the contour and 2 for the arrow, so both together give 3.
    const uint32_t kind = ((option & ARROW) != 0 ? 2U : 0U) + ((option & CONTOUR) != 0 ? 1U : 0U);
    _editPort->integralSign(zoneOf(left, yt, left + wd, yb), wd, (option & 7) + 1, kind,
                            std::max(1, (4 * s + 16) / 32), false);
}

// Tree -------------------------------------------------------------------------------------

eTemplateGeometry eTreeNode::placeContents(const eSlotMetrics& metrics) const {
    return eTreeGeometry(metrics, option);
}

void eTreeNode::drawDecorations() {
    const bool transposed = (option & 1) != 0;
    // Stays set while the branches are drawn and is cleared at the end, as in
    // eFence::drawDecorations.
    _transposed = transposed;
    const int32_t n = slotCount();
    // Every measure in the tree's own direction: exchanged when it grows to the right.
    auto boxOf = [transposed, this](int32_t i) {
        const eExpr* item = getSlot(i);
        // An absent slot yields an all-zero box instead of stopping the drawing.
        eDrawBox b{};
        if (item != nullptr) {
            b = eItemBoxIn(*item, _drawRect);
        }
        if (transposed) {
            eTSwap(b.left, b.top);
            eTSwap(b.right, b.bottom);
        }
        return b;
    };
    int32_t x0 = _drawRect.left;
    int32_t y0 = _drawRect.top;
    int32_t x1 = _drawRect.right;
    int32_t y1 = _drawRect.bottom;
    if (transposed) {
        eTSwap(x0, y0);
        eTSwap(x1, y1);
    }
    // Slot 0 is the root; slots 1 up to n - 1 are its branches.
    const eDrawBox root = boxOf(0);
    const int32_t h0 = root.bottom - root.top;
    const int32_t s = size;
    const int32_t u = std::max(1, s / 32);
    const int32_t xc = (x0 + x1 - u) / 2;
    const int32_t yr = y0 + h0 + u;
    // With several branches the slanted part drops by an eighth of the tree's width, so wide trees
    // do not get nearly flat lines. For a width of 80 and u = 2, k is 16 and yj lies 10 below yr.
    const int32_t k = n < 3 ? s / 2 : 3 * u + (x1 - x0) / 8;
    const int32_t yj = yr - 3 * u + k;
    const std::vector<bool> flagged = eTreeBranchFlags(option, n);
    bool any = false;
    // The highest top among the unflagged branches, which form a second, lower row. Where none are
    // flagged, all are drawn as one row and this is not used.
    int32_t topSecond = y1;
    // Flagged slots in rising order, closed by 0 and n as end marks, so the search below finds a
    // neighbour on both sides of every unflagged branch.
    std::vector<int32_t> list{0};
    for (int32_t i = 1; i < n; ++i) {
        if (flagged[static_cast<size_t>(i)]) {
            any = true;
            list.push_back(i);
        } else {
            topSecond = std::min(topSecond, boxOf(i).top);
        }
    }
    list.push_back(n);
    const int32_t yt2 = topSecond - 2 * u;
    // Mirrors the upper slant: lines to the second row run straight down to this level and fan out
    // from there to yt2.
    const int32_t yj2 = yt2 + 3 * u - k;
    // The left limit for the next line to the second row: the right edge of the last flagged
    // branch, or the tree's left edge before there is one.
    int32_t rp = x0;
    for (int32_t i = 1; i < n; ++i) {
        const eDrawBox b = boxOf(i);
        _editPort->startLine(u);
        eTMoveTo(xc, yr);
        if (!any || flagged[static_cast<size_t>(i)]) {
            // A single branch hangs straight from the root. The maximum below stops the final
            // stroke from turning back up when a branch's top lies close to the joint.
            const int32_t x = n == 2 ? xc : (b.left + b.right - u) / 2;
            eTLineTo(x, yj);
            eTLineTo(x, std::max(b.top - 2 * u, yj));
            rp = b.right;
        } else {
            int32_t p = 0;
            int32_t q = n;
            for (const int32_t at : list) {
                if (at < i) {
                    p = at;
                } else if (at > i) {
                    q = at;
                    break;
                }
            }
            const int32_t xq = q == n ? x1 : boxOf(q).left;
            // Places the line in the gap between the flagged neighbours p and q, by its rank among
            // them. With p = 1, q = 4, rp = 30 and xq = 60, branch 2 gets (1 * 60 + 2 * 30) / 3 =
            // 40.
            const int32_t x = ((i - p) * xq + (q - i) * rp) / std::max(1, q - p);
            eTLineTo(x, yj);
            eTLineTo(x, yj2);
            eTLineTo((b.left + b.right) / 2, yt2);
            eTLineTo((b.left + b.right) / 2, std::max(b.top - 2 * u, yt2));
            // Moves the limit on so the next line in the same gap keeps its distance. This makes
            // the result depend on visiting the branches from left to right.
            rp += 3 * u;
        }
        _editPort->endLine();
    }
    _transposed = false;
}

} // namespace qv
