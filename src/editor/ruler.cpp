// Drawing of a paragraph's ruler. The tab markers and icons are drawn with strokes, so they
// follow the port's resolution and colours like the rest of the text.

#include "editor/ruler.h"

#include <algorithm>
#include <array>
#include <string>

#include "editor/layout.h"
#include "editor/paragraph.h"
#include "framework/colour.h"
#include "framework/graph_port.h"
#include "x11/font_table.h"

namespace qv {

namespace {

// One tick step of each ruler unit, in points as a fraction, the ticks between labels, and
// the label of the k-th labelled tick as k times a number.
struct RulerUnit {
    int32_t stepNumerator;
    int32_t stepDenominator;
    int32_t ticksPerLabel;
    int32_t labelStep;
};
// Inches: 8 ticks of 9 points; centimetres: 5 of 17/3 points; points: 5 of 10 labelled every
// 50; picas: 5 of 12 labelled every 5.
constexpr std::array<RulerUnit, 4> UNITS = {RulerUnit{9, 1, 8, 1}, RulerUnit{17, 3, 5, 1},
                                            RulerUnit{10, 1, 5, 50}, RulerUnit{12, 1, 5, 5}};
// Backgrounds brighter than this (red + green + blue) take the light frame.
constexpr int32_t LIGHT_BACKGROUND = 349;
constexpr oColor LIGHT_FRAME{160, 160, 160, 255};
constexpr oColor DARK_FRAME{96, 96, 96, 255};
constexpr int32_t LABEL_GAP = 2;
// Markers further right than this are not drawn.
constexpr int32_t MARKER_LIMIT = 32000;
constexpr size_t ALIGNMENT_LINES = 3;

void stroke(int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    _editPort->startLine(width);
    _editPort->moveTo(x1, y1);
    _editPort->lineTo(x2, y2);
    _editPort->endLine();
}

// A tab marker: a stem at the stop over a foot along the bottom, reaching right for a left
// stop, both ways for a centred one, left for a right one; a decimal stop adds a point
// and a relation stop an equals sign.
void drawTabImage(int32_t kind, const oZone& z, int32_t w) {
    const int32_t bottom = z.bottom - w;
    const int32_t stem = z.left + (z.right - z.left) / 2 - w / 2;
    stroke(w, stem, z.top, stem, bottom);
    const int32_t footLeft = kind == 0 ? stem : z.left;
    const int32_t footRight = kind == 2 ? stem : z.right - w;
    stroke(w, footLeft, bottom, footRight, bottom);
    const int32_t room = z.right - w - (stem + 2 * w);
    if (kind == 3) {
        _editPort->startLine(w + 1);
        _editPort->dotAt(stem + 2 * w + room / 2, z.top + (bottom - z.top) / 2);
        _editPort->endLine();
    } else if (kind == 4) {
        const int32_t x1 = stem + 2 * w;
        const int32_t x2 = z.right - w;
        const int32_t third = (bottom - z.top) / 3;
        stroke(w, x1, z.top + third - w, x2, z.top + third - w);
        stroke(w, x1, z.top + 2 * third - w, x2, z.top + 2 * third - w);
    }
}

// An alignment icon: three lines of text of different lengths set left, centred or right.
void drawAlignmentImage(int32_t alignment, const oZone& z, int32_t w) {
    const int32_t width = z.right - z.left;
    constexpr std::array<int32_t, ALIGNMENT_LINES> TWELFTHS = {12, 7, 10};
    const int32_t rowStep = std::max(w, (z.bottom - z.top - w) / 2);
    for (size_t i = 0; i < ALIGNMENT_LINES; ++i) {
        const int32_t length = std::max(w, width * TWELFTHS[i] / 12 - w);
        const int32_t x = z.left + alignment * (width - w - length) / 2;
        const int32_t y = z.top + static_cast<int32_t>(i) * rowStep;
        stroke(w, x, y, x + length, y);
    }
}

void drawTicks(const eDrawBox& box, const eRulerMeasures& m, int32_t r) {
    const RulerUnit& unit = UNITS[static_cast<size_t>(_rulerUnits) % UNITS.size()];
    const int64_t scaled = int64_t{unit.stepNumerator} * _lineScale * r;
    const int64_t per = int64_t{unit.stepDenominator} * RESOLUTION_POINTS;
    const int32_t base = box.top + m.tickBase;
    const int32_t right = std::min(box.right, _editPort->clip.right);
    // Only the ticks the port shows are visited, however wide the paragraph.
    int64_t i = box.left < _editPort->clip.left ? (int64_t{_editPort->clip.left} - box.left) * per /
                                                      std::max<int64_t>(1, scaled)
                                                : 0;
    const int32_t font = xStdFontIndex('h');
    for (;; ++i) {
        const int64_t x64 = box.left + i * scaled / per;
        if (x64 > right) {
            break;
        }
        const auto x = static_cast<int32_t>(x64);
        int32_t length = m.shortTick;
        const bool labelled = i % unit.ticksPerLabel == 0;
        if (labelled) {
            length = m.longTick;
        } else if (unit.ticksPerLabel == 8) {
            // Inches: longer at every half and again at every quarter inch.
            length += (i % 2 == 0 ? m.shortTick : 0) + (i % 4 == 0 ? m.shortTick : 0);
        }
        stroke(m.stroke, x, base, x, base - length);
        if (labelled && i > 0) {
            const std::string label = std::to_string(i / unit.ticksPerLabel * unit.labelStep);
            _editPort->drawString(label, font, x + LABEL_GAP, base - m.shortTick - 1);
        }
    }
}

} // namespace

eRulerMeasures eRulerMeasuresFor(int32_t r) {
    eRulerMeasures m;
    const int32_t s = std::max(1, (r + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS);
    m.band = 2 * r;
    m.tickBase = 14 * r / 16;
    m.longTick = 6 * r / 16;
    m.shortTick = std::max(1, 2 * r / 16);
    m.iconTop = m.band - 9 * r / 16;
    m.markerHeight = 7 * s;
    m.markerWidth = 13 * s;
    m.halfMarker = 6 * s;
    m.iconSpacing = 24 * r / 16;
    m.stroke = s;
    return m;
}

void eDrawRulerImage(int32_t rid, const oZone& zone) {
    if (_editPort == nullptr) {
        return;
    }
    const int32_t index = rid - RULER_IMAGE_FIRST;
    const int32_t w = std::max(1, (zone.bottom - zone.top) / 7);
    if (index >= 0 && index < RULER_TAB_KINDS) {
        drawTabImage(index, zone, w);
    } else if (index >= RULER_TAB_KINDS && index < RULER_IMAGE_COUNT) {
        drawAlignmentImage(index - RULER_TAB_KINDS, zone, w);
    }
}

void eDrawRuler(const eDxString& paragraph, const eDrawBox& box) {
    if (_editPort == nullptr) {
        return;
    }
    const int32_t r = eResolution();
    const eRulerMeasures m = eRulerMeasuresFor(r);
    const int32_t top = box.top;
    const oZone band{box.left, top, box.right, top + m.band, 0, 0};
    const oColor& back = _editPort->backColor;
    const bool light = back.red + back.green + back.blue > LIGHT_BACKGROUND;
    const oColor frame = light ? LIGHT_FRAME : DARK_FRAME;
    _editPort->frameZone(band, 1, &frame, LineStyle::DASH_SOLID, TransferMode::TM_COPY);

    const int32_t base = top + m.tickBase;
    stroke(m.stroke, box.left, base, box.right - m.stroke, base);
    drawTicks(box, m, r);

    // Markers hang below the tick base, their middle on the stop.
    const int32_t markerTop = base + m.stroke;
    if (paragraph.alignment == 0) {
        for (const uint16_t stop : paragraph.tabStops) {
            const int32_t position = eTabPosition(stop);
            if (position == TAB_POSITION_UNSET) {
                continue;
            }
            const int32_t offset =
                (_lineScale * r * position + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS;
            if (offset > MARKER_LIMIT) {
                continue;
            }
            const int32_t x = box.left + offset - m.halfMarker;
            const int32_t kind = std::min(eTabKind(stop), RULER_TAB_KINDS - 1);
            eDrawRulerImage(RULER_IMAGE_FIRST + kind, oZone{x, markerTop, x + m.markerWidth,
                                                            markerTop + m.markerHeight, 0, 0});
        }
    }

    // The right margin: a block half a marker wide left of the line's end and a line down
    // the band.
    const int32_t margin = box.left + eLineWidth(paragraph);
    _editPort->paintZone(
        oZone{margin - m.halfMarker / 2, markerTop, margin, markerTop + m.markerHeight, 0, 0},
        &_editPort->foreColor);
    stroke(m.stroke, margin, top, margin, top + m.band - m.stroke);

    // The icon row: the tab kinds, then the alignments.
    const int32_t rowTop = top + m.iconTop;
    const int32_t iconTop = rowTop + std::max(0, (m.band - m.iconTop - m.markerHeight) / 2);
    for (int32_t i = 0; i < RULER_IMAGE_COUNT; ++i) {
        const int32_t slot = i < RULER_TAB_KINDS ? i + 1 : RULER_FIRST_ALIGNMENT_ICON + i - 5;
        const int32_t x = box.left + slot * m.iconSpacing;
        eDrawRulerImage(RULER_IMAGE_FIRST + i,
                        oZone{x, iconTop, x + m.markerWidth, iconTop + m.markerHeight, 0, 0});
    }
}

} // namespace qv
