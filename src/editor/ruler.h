#pragma once

// The ruler of a paragraph: a band above its text with ticks and labels in the notebook's
// ruler units, a marker for each tab stop, the right margin, and a row of icons for the
// tab kinds and line alignments.

#include <cstdint>

#include "framework/zone.h"

namespace qv {

class eDxString;
struct eDrawBox;

// The ruler's images: the five tab kinds (left, centred, right, decimal, relation), then the
// three line alignments (left, centred, right).
constexpr int32_t RULER_IMAGE_FIRST = 524891;
constexpr int32_t RULER_IMAGE_COUNT = 8;
constexpr int32_t RULER_TAB_KINDS = 5;
// Icon positions in icon spacings from the paragraph's left: tab kinds at 1..5, alignments
// at 10..12.
constexpr int32_t RULER_FIRST_ALIGNMENT_ICON = 10;

// The ruler's measures at port resolution r (sixteenths of a device unit per point).
struct eRulerMeasures {
    int32_t band = 0;      // the band's height: 2r
    int32_t tickBase = 0;  // the ticks' base line below the band's top
    int32_t longTick = 0;  // labelled ticks
    int32_t shortTick = 0; // the others, and the step of the inch ticks
    int32_t iconTop = 0;   // the icon row's top below the band's top
    int32_t markerHeight = 0;
    int32_t markerWidth = 0;
    int32_t halfMarker = 0;
    int32_t iconSpacing = 0;
    int32_t stroke = 0; // the port's scale
};
[[nodiscard]] eRulerMeasures eRulerMeasuresFor(int32_t r);

// Draws the ruler of the paragraph whose box is `box` (pane coordinates), along its top.
void eDrawRuler(const eDxString& paragraph, const eDrawBox& box);
// Draws ruler image `rid` (RULER_IMAGE_FIRST + 0..7) into the zone in the pane's foreground.
void eDrawRulerImage(int32_t rid, const oZone& zone);

} // namespace qv
