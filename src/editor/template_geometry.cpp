/*
 * Computes where a template's slot contents go and how large the whole becomes, using integer
 * arithmetic on measures alone, with no drawing and no stored state. Positions are relative to the
 * template's top left corner and y grows downwards. A layout function starts from sized, reads its
 * contents through slot, settles the outer measures and then places the contents through put,
 * which usually lines up reference lines rather than tops. Fences, scripts and trees first have
 * helpers decode their option or glyph sizes, so that decoding and placement stay in step.
 */
#include "editor/template_geometry.h"

#include <algorithm>
#include <array>

#include "editor/accent_kind.h"
#include "editor/fence_kind.h"

namespace qv {

namespace {

// Keeps the eight option bits that tensors and trees use as per-slot flags.
constexpr int32_t OPTION_BYTE = 0xFF;
constexpr int32_t GEOMETRY_KIND_MASK = 0xF;

// An index outside the vector, including the -1 of an absent script group, yields default
// measures. Layouts can therefore read all their slots up front and test for presence later.
eChildMetrics slot(const eSlotMetrics& c, int32_t k) {
    return k >= 0 && static_cast<size_t>(k) < c.size() ? c[static_cast<size_t>(k)]
                                                       : eChildMetrics{};
}

// The positions are sized here because put drops writes beyond the vector. The template takes the
// size of slot 0, or 0 when there are no slots, and the strokes and gaps of most layouts derive
// from it.
eTemplateGeometry sized(const eSlotMetrics& c) {
    eTemplateGeometry g;
    g.at.resize(c.size());
    g.size = c.empty() ? 0 : c[0].size;
    return g;
}

// Ignoring an index out of range lets a layout place contents that the given slots don't include.
void put(eTemplateGeometry& g, int32_t k, int32_t x, int32_t y) {
    if (k >= 0 && static_cast<size_t>(k) < g.at.size()) {
        g.at[static_cast<size_t>(k)] = oPoint{x, y};
    }
}

} // namespace

// Kinds 1 to 3 thicken with the extent e, while the others depend on the size alone and kind 0
// takes no room. Each division truncates by itself, so merging terms would shift results. With e =
// 160 and s = 32, kind 1 gives 10 + 4 + 2 = 16.
int32_t eFenceGlyphWidth(int32_t e, int32_t s, int32_t k) {
    switch (k) {
    case 0:
        return 0;
    case 1:
        return e / 16 + s / 8 + 2;
    case 2:
        return e / 16 + s / 4 + 3;
    case 3:
        return std::max(1, (e + s) / 8);
    case 4:
        return std::max(1, s / 4);
    case 8:
        return s / 4 + s / 8 + 2;
    case 10:
        return std::max(1, s / 4) + 2 * eMediumStroke(s);
    default:
        return s / 8 + s / 16 + 2;
    }
}

int32_t eScriptRaise(const eChildMetrics& b) {
    return std::min(b.size / 3, b.referenceLine / 2) - (b.size + 7) / 8;
}

// Measured from the top of the base like the raise, so the two can be subtracted to find how far
// apart the script lines are. Size 48, height 60 and baseline 46 give max(48, 46) - 3 = 45.
int32_t eScriptDrop(const eChildMetrics& b) {
    return std::max(b.height - b.size / 4, b.textBaseline) - b.size / 16;
}

// The glyphs stretch along the content, so the measure they span must be settled before
// eFenceGlyphWidth is asked for their thickness.
eTemplateGeometry eFenceGeometry(const eSlotMetrics& c, int32_t option) {
    eTemplateGeometry g = sized(c);
    const eChildMetrics m = slot(c, 0);
    const int32_t s = g.size;
    const FenceOption fence = UnpackFenceOption(option);
    const auto ko = static_cast<int32_t>(fence.opening);
    const auto kc = static_cast<int32_t>(fence.closing);
    const int32_t gap = eGlyphStroke(s);
    if (!fence.vertical) {
        // At least half the size is kept on either side of the reference line, so small content
        // still gets a fence about as tall as the size.
        g.referenceLine = std::max(s / 2, m.referenceLine);
        g.height = g.referenceLine + std::max(s / 2, m.depth());
        const int32_t go = eFenceGlyphWidth(g.height, s, ko);
        const int32_t gc = eFenceGlyphWidth(g.height, s, kc);
        // Two gaps separate each glyph from the content, which is why the content starts at go + 2
        // * gap.
        g.width = m.width + go + gc + 4 * gap;
        g.textBaseline = m.textBaseline + g.referenceLine - m.referenceLine;
        put(g, 0, go + 2 * gap, g.referenceLine - m.referenceLine);
        return g;
    }
    // In the vertical form the glyphs lie above and below and span the width, which is at least s.
    // Their thickness now adds to the height, and narrower content is centred.
    const int32_t e = std::max(m.width, s);
    const int32_t go = eFenceGlyphWidth(e, s, ko);
    const int32_t gc = eFenceGlyphWidth(e, s, kc);
    g.width = e;
    g.height = m.height + go + gc + 4 * gap;
    g.referenceLine = go + 2 * gap + m.referenceLine;
    g.textBaseline = m.textBaseline + go + 2 * gap;
    put(g, 0, (g.width - m.width) / 2, go + 2 * gap);
    return g;
}

// Style 1 stacks the two contents around a bar. The other styles share the code below it: the
// numerator goes to the top left corner, the denominator to the bottom right, and the style just
// adjusts the box, which decides how far they overlap.
eTemplateGeometry eFractionGeometry(const eSlotMetrics& c, int32_t style) {
    eTemplateGeometry g = sized(c);
    const eChildMetrics n = slot(c, 0);
    const eChildMetrics d = slot(c, 1);
    const int32_t s = g.size;
    if (style == 1) {
        const int32_t t = eThinStroke(s);
        // An eighth of the size, rounded to nearest and at least 1: s = 20 gives 192 / 64 = 3.
        const int32_t gap = std::max(1, (8 * s + 32) / 64);
        g.height = n.height + t + d.height + 2 * gap;
        g.width = std::max(n.width, d.width) + s / 8 + 2 * t;
        // The reference line runs through the middle of the bar, which starts one gap below the
        // numerator.
        g.referenceLine = gap + n.height + t / 2;
        g.textBaseline = g.height + d.textBaseline - d.height;
        put(g, 0, (g.width - n.width) / 2, 0);
        put(g, 1, (g.width - d.width) / 2, g.height - d.height);
        return g;
    }
    const int32_t t3 = 3 * eThinStroke(s);
    int32_t h = n.height + d.height + t3;
    int32_t w = n.width + d.width + t3;
    // The extent both contents have in common around their reference lines. Styles 2, 5 and 7 size
    // their adjustment from it.
    const int32_t m = std::min(d.depth(), n.depth()) + std::min(d.referenceLine, n.referenceLine);
    switch (style) {
    // The contents overlap vertically by half of m, and the width grows to make up for it: m = 20
    // takes 10 off the height and adds 80 / 20 = 4 to the width.
    case 2:
        w += (8 * (m / 2)) / 20;
        h -= m / 2;
        break;
    // The height is that of one line holding both contents, so they stand side by side and the
    // width gets the slant's room.
    case 5:
        h = std::max(n.depth(), d.depth()) + std::max(n.referenceLine, d.referenceLine);
        w += (8 * m) / 30;
        break;
    case 6: {
        // The height below needs the width from before the cut, so it is saved first. A width of
        // 90 becomes 60 and adds 90 / 8 = 11 to the height.
        const int32_t w0 = w;
        w = w - w / 3;
        h = h + ((w0 / 3) * 3) / 8;
        break;
    }
    case 7: {
        // Seven eighths of the common extent overlap, close to style 5: m = 32 gives v = 28, which
        // takes 28 off the height and adds 224 / 24 = 9 to the width.
        const int32_t v = (7 * m) / 8;
        w += (8 * v) / 24;
        h -= v;
        break;
    }
    default:
        break;
    }
    g.width = w;
    g.height = h;
    g.textBaseline = h + d.textBaseline - d.height;
    // Halfway between the two reference lines: the numerator's lies at n.referenceLine, the
    // denominator's at h - d.height + d.referenceLine.
    g.referenceLine = (h + n.referenceLine + d.referenceLine - d.height) / 2;
    put(g, 0, 0, 0);
    put(g, 1, w - d.width, h - d.height);
    return g;
}

// Slots 0 and 1 share the middle row and its reference line, slot 1 on the left. Slot 2 stands
// above and slot 3 below, both starting at the left edge of slot 0.
eTemplateGeometry eLongDivisionGeometry(const eSlotMetrics& c) {
    eTemplateGeometry g = sized(c);
    const eChildMetrics c0 = slot(c, 0);
    const eChildMetrics c1 = slot(c, 1);
    const eChildMetrics c2 = slot(c, 2);
    const eChildMetrics c3 = slot(c, 3);
    const int32_t s = g.size;
    const int32_t am = std::max(c0.referenceLine, c1.referenceLine);
    const int32_t dm = std::max(c0.depth(), c1.depth());
    // The room between slot 1 and slot 0 grows with the height of their row, am + dm, as well as
    // with the size.
    const int32_t k = (dm + am) / 8 + s / 4;
    g.height = c2.height + c3.height + s / 2 + 2 + am + dm;
    g.width = std::max({c3.width, c2.width, c0.width}) + c1.width + k;
    // Of the s / 2 + 2 spare units in the height, s / 4 + 2 go above the middle row and the rest
    // stay below it.
    g.referenceLine = am + c2.height + s / 4 + 2;
    g.textBaseline = g.height + c3.textBaseline - c3.height;
    put(g, 0, k + c1.width, g.referenceLine - c0.referenceLine);
    put(g, 1, 0, g.referenceLine - c1.referenceLine);
    put(g, 2, k + c1.width, 0);
    put(g, 3, k + c1.width, g.height - c3.height);
    return g;
}

eTemplateGeometry eRootGeometry(const eSlotMetrics& c) {
    eTemplateGeometry g = sized(c);
    const eChildMetrics r = slot(c, 0);
    const eChildMetrics i = slot(c, 1);
    const int32_t t = 2 * eThinStroke(g.size);
    // Half the height must hold half the radicand, rounded up, and also the whole index, since the
    // index is placed in the upper half. With t = 2, a radicand 41 high and an index 10 high it is
    // max(23, 12) = 23, so the height is 46.
    const int32_t half = std::max(t + (r.height + 1) / 2, t + i.height);
    g.height = 2 * half;
    const int32_t q = g.height / 4;
    const int32_t e = g.height / 8;
    // The index column keeps a minimum width, so an empty or narrow index still leaves room for
    // the left part of the sign.
    const int32_t ai = std::max(t + q, i.width);
    g.width = r.width + 3 * e + q + ai;
    g.referenceLine = g.height + r.referenceLine - r.height;
    g.textBaseline = g.height + r.textBaseline - r.height;
    // The radicand sits on the bottom edge with e units free to its right. The index is centred in
    // its own column and in the upper half.
    put(g, 0, g.width - r.width - e, g.height - r.height);
    put(g, 1, e + (ai - i.width) / 2, (half - i.height) / 2);
    return g;
}

// Without the structure marks both contents are centred on each other with their reference lines
// together, so they overprint.
eTemplateGeometry eOverstrikeGeometry(const eSlotMetrics& c, bool structure) {
    eTemplateGeometry g = sized(c);
    const eChildMetrics a = slot(c, 0);
    const eChildMetrics b = slot(c, 1);
    g.referenceLine = std::max(a.referenceLine, b.referenceLine);
    g.height = std::max(a.depth(), b.depth()) + g.referenceLine;
    g.textBaseline = g.referenceLine + a.textBaseline - a.referenceLine;
    g.width = std::max(a.width, b.width);
    if (!structure) {
        put(g, 0, (g.width - a.width) / 2, g.referenceLine - a.referenceLine);
        put(g, 1, (g.width - b.width) / 2, g.referenceLine - b.referenceLine);
        return g;
    }
    // Half as much again in both directions gives room to pull the contents apart, the first to
    // the bottom left and the second to the top right.
    g.height += g.height / 2;
    g.width += g.width / 2;
    put(g, 0, 0, g.height - a.height);
    put(g, 1, g.width - b.width, 0);
    return g;
}

int32_t eBoxFrameWidth(int32_t option, int32_t r, bool doubled) {
    static constexpr std::array<int32_t, 16> WIDTHS = {1,  2,  3,  4,  6,  8,  10, 12,
                                                       14, 16, 20, 24, 28, 32, 40, 48};
    // The mask limits the index to 0 to 15, which is exactly the extent of the table.
    int32_t n = WIDTHS[static_cast<size_t>(option & GEOMETRY_KIND_MASK)];
    if (doubled) {
        n *= 2;
    }
    // Scales to the resolution, rounded to nearest and at least one unit. Index 3 means 4, so r =
    // 100 gives 432 / 64 = 6, and doubled 832 / 64 = 13. Doubling comes before the rounding, so it
    // need not give twice the single width.
    return std::max(1, (n * r + 32) / 64);
}

// The frame width arrives ready computed, as eBoxFrameWidth gives it, and isn't derived from the
// option here.
eTemplateGeometry eBoxGeometry(const eSlotMetrics& c, int32_t option, int32_t frame) {
    constexpr int32_t SHADOW = 0x10;
    constexpr int32_t SHADOW_LEFT = 0x20;
    constexpr int32_t HEIGHT_SNAPPED = 0x40;
    constexpr int32_t WIDTH_SNAPPED = 0x80;
    eTemplateGeometry g = sized(c);
    const eChildMetrics m = slot(c, 0);
    const int32_t s = g.size;
    const int32_t step = (9 * s / 8) + 2;
    // Snapping takes the next multiple of step strictly above the content's width. With s = 32 the
    // step is 38, so a width of 100 gives 114 and a width of exactly 38 gives 76.
    const int32_t w0 =
        (option & WIDTH_SNAPPED) != 0 ? step * ((step + m.width) / step) : s / 4 + m.width;
    int32_t h0 = 0;
    int32_t a0 = 0;
    if ((option & HEIGHT_SNAPPED) != 0) {
        const int32_t c2 = std::max(1, step / 2);
        // A snapped height is built from equal halves, each a multiple of half a step that exceeds
        // the larger side of the content, so the reference line falls in the middle.
        a0 = c2 * ((c2 + std::max(m.depth(), m.referenceLine)) / c2);
        h0 = 2 * a0;
    } else {
        h0 = s / 4 + m.height;
        a0 = s / 8 + m.referenceLine;
    }
    const int32_t f = frame;
    // Two frame widths are added on each of the four sides. The reference line moves down by the
    // top share.
    g.width = w0 + 4 * f;
    g.height = h0 + 4 * f;
    g.referenceLine = a0 + 2 * f;
    g.textBaseline = g.referenceLine + m.textBaseline - m.referenceLine;
    // The left flag counts only together with SHADOW. The shadow's 2 * f then lies on the left, so
    // the content moves right by that much.
    const bool both = (option & (SHADOW | SHADOW_LEFT)) == (SHADOW | SHADOW_LEFT);
    // Centring has to use the width before the shadow is added, otherwise the content would drift
    // off the middle of the frame.
    put(g, 0, (g.width - m.width) / 2 + (both ? 2 * f : 0), g.referenceLine - m.referenceLine);
    if ((option & SHADOW) != 0) {
        g.width += 2 * f;
        g.height += 2 * f;
    }
    return g;
}

// The kind picks the mark's least width and its height. The mark's room d is then added above or
// below the base.
eTemplateGeometry eMarkGeometry(const eSlotMetrics& c, int32_t option) {
    constexpr int32_t HIGH = 0x10;
    constexpr int32_t BELOW = 0x20;
    eTemplateGeometry g = sized(c);
    const eChildMetrics b = slot(c, 0);
    const int32_t s = g.size;
    const int32_t t = eThinStroke(s);
    const int32_t m = eMediumStroke(s);
    // The least width in eighths of the size, followed by the height of the mark. These starting
    // values also serve the kinds without a case of their own.
    int32_t e8 = 6;
    int32_t hm = m + t;
    switch (static_cast<AccentKind>(option & GEOMETRY_KIND_MASK)) {
    case AccentKind::DOT:
        e8 = 1;
        hm = 2 * t;
        break;
    case AccentKind::DOUBLE_DOT:
        e8 = 2;
        hm = 2 * t;
        break;
    case AccentKind::TILDE:
        e8 = 4;
        hm = m + 2 * t;
        break;
    case AccentKind::VECTOR:
    case AccentKind::LEFT_ARROW:
        e8 = 4;
        hm = m + 4 * t;
        break;
    case AccentKind::DOUBLE_ARROW:
        e8 = 6;
        hm = m + 4 * t;
        break;
    case AccentKind::BAR:
        e8 = 2;
        hm = m;
        break;
    case AccentKind::HAT:
        e8 = 3;
        hm = m + 3 * t;
        break;
    case AccentKind::ARC:
        e8 = 6;
        hm = m + 2 * t;
        break;
    case AccentKind::TRIPLE_DOT:
        e8 = 3;
        hm = 2 * t;
        break;
    case AccentKind::DOUBLE_BAR:
        e8 = 2;
        hm = 4 * m;
        break;
    default:
        break;
    }
    // The mark's height plus a gap. Without HIGH the mark moves a fifth of the size closer,
    // stopping at 0: a BAR at s = 64 has 3 + 4 = 7, less 12, so it takes no extra room.
    int32_t d = hm + eGlyphStroke(s);
    if ((option & HIGH) == 0) {
        d = std::max(0, d - s / 5);
    }
    g.width = std::max(b.width, (e8 * s) / 8);
    g.height = d + b.height;
    // A mark above pushes the base and its lines down by d. With BELOW they stay put and the extra
    // height ends up underneath.
    if ((option & BELOW) == 0) {
        g.referenceLine = d + b.referenceLine;
        g.textBaseline = d + b.textBaseline;
        put(g, 0, (g.width - b.width + 1) / 2, d);
    } else {
        g.referenceLine = b.referenceLine;
        g.textBaseline = b.textBaseline;
        put(g, 0, (g.width - b.width + 1) / 2, 0);
    }
    return g;
}

// The template adds nothing of its own: it takes over the content's measures and puts it at the
// origin.
eTemplateGeometry eHeaderGeometry(const eSlotMetrics& c) {
    eTemplateGeometry g = sized(c);
    const eChildMetrics m = slot(c, 0);
    g.width = m.width;
    g.height = m.height;
    g.referenceLine = m.referenceLine;
    g.textBaseline = m.textBaseline;
    put(g, 0, 0, 0);
    return g;
}

// Slots are handed out in one fixed order: operand, base, right pair, limits, left pair. Option
// 0x3 with seven slots gives base 0, sub and super 1 and 2, lower and upper 3 and 4, preSub and
// preSuper 5 and 6. Adding OPERAND shifts them all up by one.
eScriptSlots eScriptSlotsFor(int32_t option, int32_t slotCount) {
    constexpr int32_t PRE = 0x1;
    constexpr int32_t LIMITS = 0x2;
    constexpr int32_t OPERAND = 0x4;
    constexpr int32_t NO_RIGHT = 0x8;
    eScriptSlots k;
    int32_t next = 0;
    // Once the slots run out this keeps answering -1 without moving on, so too small a count marks
    // the later groups absent.
    auto take = [&next, slotCount] {
        return next < slotCount ? next++ : -1;
    };
    // A pair counts only when both of its slots are there.
    auto pair = [&take](int32_t& a, int32_t& b) {
        a = take();
        b = take();
        if (a < 0 || b < 0) {
            a = -1;
            b = -1;
        }
    };
    if ((option & OPERAND) != 0) {
        k.operand = take();
    }
    k.base = take();
    if ((option & NO_RIGHT) == 0) {
        pair(k.sub, k.super);
    }
    if ((option & LIMITS) != 0) {
        pair(k.lower, k.upper);
    }
    if ((option & PRE) != 0) {
        pair(k.preSub, k.preSuper);
    }
    return k;
}

// The first half finds how far the groups reach above and below the base, as up and down. The
// second half walks x from left to right and places them, so all heights must be final before the
// first put.
eTemplateGeometry eScriptGeometry(const eSlotMetrics& c, int32_t option, int32_t baseInkExtra) {
    eTemplateGeometry g = sized(c);
    const eScriptSlots k = eScriptSlotsFor(option, static_cast<int32_t>(c.size()));
    const eChildMetrics o = slot(c, k.operand);
    const eChildMetrics b = slot(c, k.base);
    const eChildMetrics s1 = slot(c, k.sub);
    const eChildMetrics s2 = slot(c, k.super);
    const eChildMetrics u1 = slot(c, k.lower);
    const eChildMetrics u2 = slot(c, k.upper);
    const eChildMetrics p1 = slot(c, k.preSub);
    const eChildMetrics p2 = slot(c, k.preSuper);
    const int32_t r = eScriptRaise(b);
    const int32_t dr = eScriptDrop(b);
    // With an operand the template follows the operand's size, not that of the base.
    const int32_t s = k.operand >= 0 ? o.size : b.size;
    const int32_t u = std::max(1, (s + 8) / 16);
    int32_t up = 0;
    int32_t down = 0;
    int32_t lp = 0;
    if (k.preSub >= 0) {
        lp = std::max(0, p1.referenceLine + p2.depth() + r - dr) / 2;
        up = std::max(0, p2.referenceLine - r + lp);
        down = std::max(0, p1.depth() + dr + lp - b.height);
    }
    if (k.upper >= 0) {
        // Each group can only enlarge up and down, so the one reaching furthest decides and the
        // order of these blocks doesn't matter.
        up = std::max(up, u + u2.height);
        down = std::max(down, u + u1.height);
    }
    int32_t ls = 0;
    if (k.sub >= 0) {
        ls = std::max(0, s1.referenceLine + s2.depth() + r - dr) / 2;
        up = std::max(up, s2.referenceLine - r + ls);
        down = std::max(down, s1.depth() + dr + ls - b.height);
    }
    if (k.operand >= 0) {
        // The operand shares the base's reference line, so it adds height just where it reaches
        // past the base.
        up = std::max(up, o.referenceLine - b.referenceLine);
        down = std::max(down, b.referenceLine + o.depth() - b.height);
    }
    g.height = up + down + b.height;
    g.referenceLine = up + b.referenceLine;
    g.textBaseline = up + b.textBaseline;
    g.size = s;
    int32_t x = 0;
    if (k.preSub >= 0) {
        // The left scripts are flushed right against the base, whichever is wider.
        x = std::max(p1.width, p2.width);
        put(g, k.preSub, x - p1.width, up + dr + lp - p1.referenceLine);
        put(g, k.preSuper, x - p2.width, up + r - lp - p2.referenceLine);
    }
    if (k.upper >= 0) {
        // Base and limits are centred in a column as wide as the widest of them, and the walk
        // continues from the column's right edge.
        const int32_t m = std::max({u1.width, u2.width, b.width});
        put(g, k.lower, x + (m - u1.width) / 2, up + b.height + u);
        put(g, k.upper, x + (m - u2.width) / 2, up - u2.height - u);
        put(g, k.base, x + (m - b.width) / 2, up);
        x += m;
    } else {
        put(g, k.base, x, up);
        x += b.width;
    }
    if (k.sub >= 0) {
        // Only the subscript is pulled left by baseInkExtra, tucking it under the base, while the
        // superscript keeps its distance from x.
        const int32_t subX = x - baseInkExtra + s1.size / 8;
        const int32_t superX = x + s2.size / 8;
        put(g, k.sub, subX, up + dr + ls - s1.referenceLine);
        put(g, k.super, superX, up + r - ls - s2.referenceLine);
        x = std::max(subX + s1.width, superX + s2.width);
    }
    if (k.operand >= 0) {
        x += s / 4;
        put(g, k.operand, x, up + b.referenceLine - o.referenceLine);
        x += o.width;
    }
    g.width = x;
    return g;
}

// Each index gets a column of its own, in slot order, so upper and lower ones are staggered and
// don't stand above one another.
eTemplateGeometry eTensorGeometry(const eSlotMetrics& c, int32_t option) {
    eTemplateGeometry g = sized(c);
    const eChildMetrics b = slot(c, 0);
    // Only eight index flags are kept (the option is a byte in every stored form).
    const int32_t flags = option & OPTION_BYTE;
    // Bit i belongs to slot i. The test on i comes first to keep the shift in range, and slots
    // from 8 on count as lower.
    auto isUpper = [flags](size_t i) {
        return i < 8 && ((flags >> i) & 1) != 0;
    };
    int32_t ua = 0;
    int32_t ld = 0;
    for (size_t i = 1; i < c.size(); ++i) {
        if (isUpper(i)) {
            ua = std::max(ua, c[i].referenceLine);
        } else {
            ld = std::max(ld, c[i].depth());
        }
    }
    const int32_t r = eScriptRaise(b);
    const int32_t dr = eScriptDrop(b);
    // The base moves down just as far as the tallest upper index reaches above it.
    const int32_t up = std::max(0, ua - r);
    g.height = up + std::max(b.height, ld + dr);
    g.referenceLine = up + b.referenceLine;
    g.textBaseline = up + b.textBaseline;
    put(g, 0, 0, up);
    int32_t x = b.width + slot(c, 1).size / 8;
    for (size_t i = 1; i < c.size(); ++i) {
        // All upper indexes share one reference line and all lower ones another, so indexes of
        // different heights still line up.
        const int32_t y = isUpper(i) ? ua : g.height - ld;
        put(g, static_cast<int32_t>(i), x, y - c[i].referenceLine);
        x += c[i].width;
    }
    g.width = x;
    return g;
}

// Slot 0 is the integrand, slot 1 the lower limit and slot 2 the upper limit. The sign's height
// comes first, then the vertical measures, the sign's width and finally the positions for each
// combination of bar and limit placement.
eTemplateGeometry eIntegralGeometry(const eSlotMetrics& c, int32_t option) {
    constexpr int32_t BAR = 0x08;
    constexpr int32_t LIMITS_ABOVE = 0x20;
    constexpr int32_t ONE_SIZE = 0x40;
    constexpr int32_t COUNT_MASK = 0x7;
    eTemplateGeometry g = sized(c);
    const eChildMetrics c0 = slot(c, 0);
    const eChildMetrics c1 = slot(c, 1);
    const eChildMetrics c2 = slot(c, 2);
    const int32_t s = g.size;
    const int32_t g16 = std::max(1, s / 16);
    const int32_t g32 = std::max(1, s / 32);
    const int32_t q = s / 4;
    const int32_t h0 = (option & ONE_SIZE) != 0 ? s : 2 * s;
    // The sign is at least h0 high and, centred on the reference line, covers twice the largest of
    // the listed extents.
    const int32_t hs =
        std::max(h0, 2 * std::max({c0.referenceLine, c0.depth(), c2.depth(), c1.referenceLine}));
    const int32_t half = hs / 2;
    const bool above = (option & LIMITS_ABOVE) != 0;
    const bool bar = (option & BAR) != 0;
    if (above) {
        g.referenceLine = c2.height + g16 + half;
        g.height = c2.height + c1.height + 2 * g16 + hs;
    } else {
        // Limits at the side need the row to be high enough that they clear the integrand as well
        // as reach the ends of the sign.
        g.referenceLine = c2.referenceLine + std::max(half, c0.referenceLine + c2.depth());
        g.height = g.referenceLine + std::max(half, c1.referenceLine + c0.depth()) + c1.depth();
    }
    int32_t w = 0;
    int32_t count = 1;
    int32_t ml = 0;
    int32_t mr = 0;
    if (bar) {
        w = s / 2 > 3 ? s / 2 : 3;
    } else {
        // Rounded up to an even width: s = 48 and hs = 96 give 24 + 6 + 1 = 31, cut to 30. The low
        // option bits hold the number of signs less one.
        w = (s / 2 + hs / 16 + 1) & ~1;
        count = (option & COUNT_MASK) + 1;
        // Following the sign's slant, the lower limit moves left by ml and the upper one right by
        // mr. A bar is upright and keeps both at 0.
        ml = w / 3;
        mr = w / 8;
    }
    const int32_t ws = w * count;
    const int32_t a = g.referenceLine;
    if (above) {
        const int32_t mx = std::max({ws, c1.width, c2.width});
        const int32_t xc = mx / 2 + g32;
        // Measured from the centre of the sign column, the right side must hold either half the
        // signs, a gap and the integrand, or half the wider limit.
        g.width = xc + std::max(ws / 2 + q + c0.width, std::max(c1.width, c2.width) / 2);
        if (bar) {
            // With a bar the integrand stands on the left and the limits follow it. Otherwise it
            // is flush with the right edge.
            put(g, 0, 0, a - c0.referenceLine);
            put(g, 1, c0.width + std::max(0, (ws - c1.width) / 2), a + g16 + half);
            put(g, 2, c0.width + std::max(0, (ws - c2.width) / 2), a - half - c2.height - g16);
        } else {
            put(g, 0, g.width - c0.width, a - c0.referenceLine);
            put(g, 1, g32 + std::max(0, (ws - c1.width) / 2 - ml), a + g16 + half);
            put(g, 2, g32 + std::max(0, (ws - c2.width) / 2 + mr), a - half - c2.height - g16);
        }
    } else {
        g.width = q + c0.width + g32 + ws + std::max(c1.width - ml, c2.width + mr);
        // A side limit's reference line lies a quarter of the limit's own size inside the end of
        // the sign.
        const int32_t lowerY = a + half - c1.size / 4 - c1.referenceLine;
        const int32_t upperY = a - half + c2.size / 4 - c2.referenceLine;
        if (bar) {
            put(g, 0, 0, a - c0.referenceLine);
            put(g, 1, ws + c0.width, lowerY);
            put(g, 2, ws + c0.width, upperY);
        } else {
            put(g, 0, g.width - c0.width, a - c0.referenceLine);
            put(g, 1, g32 + ws - ml, lowerY);
            put(g, 2, g32 + ws + mr, upperY);
        }
    }
    g.textBaseline = c0.textBaseline + a - c0.referenceLine;
    return g;
}

// Slots 1 to 7 read option bits 1 to 7; bit 0 isn't a branch flag. The vector has at least one
// entry, and entry 0 stays false.
std::vector<bool> eTreeBranchFlags(int32_t option, int32_t slotCount) {
    std::vector<bool> flagged(static_cast<size_t>(std::max(slotCount, 1)), false);
    int32_t f = (option & OPTION_BYTE) / 2;
    for (int32_t i = 1; i < slotCount; ++i) {
        flagged[static_cast<size_t>(i)] = (f & 1) != 0;
        const int32_t shifted = f / 2;
        // Copying bit 4 into bit 6 after the shift makes later slots repeat the last two flags in
        // turn: slot 8 takes slot 6's, slot 9 takes slot 7's. Option 0x40 flags slots 6, 8, 10 and
        // so on.
        f = (shifted & 0x7F) | ((shifted & 0x10) * 4);
    }
    return flagged;
}

// Flagged branches form a first row under the root and the others a second row below it. Slot 0,
// the root, must exist. A tree growing to the right is laid out the same way with width and height
// exchanged, and the result is turned back at the end.
eTemplateGeometry eTreeGeometry(const eSlotMetrics& c, int32_t option) {
    eTemplateGeometry g = sized(c);
    const bool transposed = (option & 1) != 0;
    eSlotMetrics m = c;
    if (transposed) {
        // Grown to the right: the rules run on exchanged measures.
        for (eChildMetrics& k : m) {
            const int32_t w = k.width;
            k.width = k.height;
            k.height = w;
            k.referenceLine = w / 2;
        }
    }
    const int32_t n = static_cast<int32_t>(m.size());
    const std::vector<bool> flagged = eTreeBranchFlags(option, n);
    const eChildMetrics root = slot(m, 0);
    const int32_t s = g.size;
    const int32_t u = std::max(1, s / 32);
    int32_t a1 = 0;
    int32_t p1 = 0;
    int32_t s1 = 0;
    int32_t c1 = 0;
    int32_t a2 = 0;
    int32_t p2 = 0;
    int32_t s2 = 0;
    int32_t c2 = 0;
    for (int32_t i = 1; i < n; ++i) {
        const eChildMetrics& b = m[static_cast<size_t>(i)];
        if (flagged[static_cast<size_t>(i)]) {
            a1 = std::max(a1, b.referenceLine);
            p1 = std::max(p1, b.depth());
            s1 += b.width + s / 2;
            ++c1;
        } else {
            a2 = std::max(a2, b.referenceLine);
            p2 = std::max(p2, b.depth());
            s2 += b.width + s / 2;
            // A second-row branch also reserves 3 * u in the first row at its place in slot order.
            // The placing loop below advances x1 by the same amount, so the two must change
            // together.
            s1 += 3 * u;
            ++c2;
        }
    }
    const int32_t mw = std::max({s1, s2, s + root.width});
    // With a single branch the gap depends on the size alone, otherwise it widens with the tree.
    const int32_t gap = n <= 2 ? 16 * u : mw / 8 + 3 * u;
    const int32_t h = a2 + a1 + root.height + p1 + p2 + (c1 > 0 ? gap : 0) + (c2 > 0 ? gap : 0);
    std::vector<oPoint> at(static_cast<size_t>(n));
    at[0] = oPoint{(mw - root.width) / 2, 0};
    const int32_t y1 = gap + root.height + a1;
    int32_t x1 = 0;
    int32_t d1 = 0;
    if (c1 > 1) {
        if (c2 > 0) {
            // s1 holds s / 2 per branch, so adding that back leaves the free width to share out.
            // With a second row there are c1 + 1 spaces, including both margins; without one the
            // branches run from edge to edge. Two branches of 40 at s = 32 in a width of 112 get
            // 32 between them.
            d1 = (c1 * s / 2 - s1 + mw) / (c1 + 1);
            x1 = d1;
        } else {
            d1 = (c1 * s / 2 - s1 + mw) / (c1 - 1);
        }
    } else if (c1 == 1) {
        x1 = (s / 2 - s1 + mw) / 2;
    }
    // If no branch is flagged, the second row moves up to where the first would have been.
    const int32_t y2 = c1 >= 1 ? p1 + a2 + gap + y1 : gap + root.height + a2;
    int32_t x2 = 0;
    int32_t d2 = 0;
    if (c2 > 1) {
        d2 = (c2 * s / 2 - s2 + mw) / (c2 - 1);
    } else {
        // A lone branch is centred. With no unflagged branch the value goes unused.
        x2 = (s / 2 - s2 + mw) / 2;
    }
    for (int32_t i = 1; i < n; ++i) {
        const eChildMetrics& b = m[static_cast<size_t>(i)];
        if (flagged[static_cast<size_t>(i)]) {
            at[static_cast<size_t>(i)] = oPoint{x1, y1 - b.referenceLine};
            x1 += d1 + b.width;
        } else {
            at[static_cast<size_t>(i)] = oPoint{x2, y2 - b.referenceLine};
            x2 += d2 + b.width;
            x1 += 3 * u;
        }
    }
    // Taken from the untouched input, because m may hold exchanged measures.
    const eChildMetrics original = slot(c, 0);
    if (!transposed) {
        g.width = mw;
        g.height = h;
        g.at = at;
        g.referenceLine = original.referenceLine;
        g.textBaseline = h;
        return g;
    }
    g.width = h;
    g.height = mw;
    // Exchanging x and y turns the rows into columns, matching the exchanged width and height.
    for (size_t i = 0; i < at.size(); ++i) {
        g.at[i] = oPoint{at[i].y, at[i].x};
    }
    // The root's top after the exchange, centred over the tree's height. It equals the y that the
    // loop above gave slot 0.
    const int32_t yr = (mw - original.height) / 2;
    g.referenceLine = yr + original.referenceLine;
    g.textBaseline = yr + mw;
    return g;
}

} // namespace qv
