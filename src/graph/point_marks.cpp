/*
 * Works out the geometry of one marker around a pixel without drawing it. Sizes of 0 or less give
 * no mark and size 1 gives a dot; above that the style selects either a filled square zone or runs
 * of points to be joined by a pen.
 */
#include "graph/point_marks.h"

namespace qv {
namespace {

// Both filled styles, 17 and 21, have this bit set; the outline styles 1 to 6 do not.
constexpr int32_t FILLED_STYLES = 0x10;
constexpr int32_t WIDTH_SHIFT = 3;

} // namespace

MarkShape MarkerShape(int32_t style, int32_t size, int32_t x, int32_t y) {
    MarkShape m;
    if (size <= 0) {
        return m;
    }
    if (size == 1) {
        m.kind = MarkKind::DOT;
        m.runs.push_back({{x, y}});
        return m;
    }
    // Rounding down to an even size makes the mark reach equally far on both sides of the centre:
    // size 7 gives e = 6 and h = 3.
    const int32_t e = size & ~1;
    const int32_t h = e / 2;
    if ((style & FILLED_STYLES) != 0) {
        m.zone = {x - h, y - h, x + h, y + h};
        m.kind = style == MARKER_DISC    ? MarkKind::DISC
                 : style == MARKER_BLOCK ? MarkKind::BLOCK
                                         : MarkKind::NONE;
        return m;
    }
    m.width = size >> WIDTH_SHIFT;
    if (m.width == 0) {
        m.width = 1;
    }
    // k is the corner cut of the octagon and r the reach of the diamond: h = 10 gives 6 and 15, so
    // the octagon's top edge runs from x + 4 to x - 4.
    const int32_t k = 3 * h / 5;
    const int32_t r = h + h / 2;
    switch (style) {
    case MARKER_OCTAGON:
        m.runs.push_back({{x + h - k, y - h},
                          {x - h + k, y - h},
                          {x - h, y - h + k},
                          {x - h, y + h - k},
                          {x - h + k, y + h},
                          {x + h - k, y + h},
                          {x + h, y + h - k},
                          {x + h, y - h + k},
                          {x + h - k, y - h}});
        break;
    case MARKER_CROSS:
        m.runs.push_back({{x + h, y}, {x - h, y}});
        m.runs.push_back({{x, y + h}, {x, y - h}});
        break;
    case MARKER_DIAGONAL_CROSS:
        m.runs.push_back({{x + h, y + h}, {x - h, y - h}});
        m.runs.push_back({{x + h, y - h}, {x - h, y + h}});
        break;
    case MARKER_TRIANGLE:
        m.runs.push_back({{x, y}, {x, y - h}, {x - h, y + h}, {x + h, y + h}, {x, y - h}});
        break;
    case MARKER_SQUARE:
        m.runs.push_back({{x, y},
                          {x, y - h},
                          {x - h, y - h},
                          {x - h, y + h},
                          {x + h, y + h},
                          {x + h, y - h},
                          {x, y - h}});
        break;
    case MARKER_DIAMOND:
        m.runs.push_back({{x, y}, {x, y - r}, {x - r, y}, {x, y + r}, {x + r, y}, {x, y - r}});
        break;
    default:
        // An unknown style leaves the kind at NONE, so nothing is drawn for it.
        return m;
    }
    m.kind = MarkKind::STROKES;
    return m;
}

} // namespace qv
