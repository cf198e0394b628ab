#pragma once

// Geometry of the large mathematical glyphs drawn without fonts: horns (the crescent between
// two concentric quarter ellipses sharing a corner of a zone, thick at one end and one pixel
// thin at the other) and integral signs made of two horns, a stem and two round ends. All
// coordinates are device coordinates; the port fills what these functions compute.

#include <cstdint>
#include <vector>

#include "framework/zone.h"

namespace qv {

enum class ArcOrder : uint8_t { FORWARD, REVERSE };

// Radii are clamped to this magnitude, far beyond any drawable, so that the integer
// arithmetic of the arc generator cannot overflow.
constexpr int32_t MAX_ARC_RADIUS = 1 << 20;

// Quadrants, y growing downward: 1 right and up, 2 right and down, 3 left and down, 4 left
// and up.
constexpr int32_t QUADRANT_FIRST = 1;
constexpr int32_t QUADRANT_LAST = 4;

// Appends to `out` the points of the quarter ellipse of radii |rx|, |ry| around `centre`
// that outline it at one point per pixel row (then column): the last point of each row
// along the longer axis. The end on the major axis is not included. Returns the number of
// points appended; 0 for a quadrant outside 1..4.
int32_t xQuarterArc(std::vector<oPoint>& out, oPoint centre, int32_t rx, int32_t ry,
                    int32_t quadrant, ArcOrder order);

// The closed polygon of a horn in the zone: orientation 0 is `thickness` thick where it
// meets the horizontal axis through the centre corner and one pixel thick on the vertical
// axis; any other orientation the other way round. Empty for a quadrant outside 1..4. Its
// size follows from the arcs, whatever the thickness.
[[nodiscard]] std::vector<oPoint> xHornPolygon(const oZone& zone, int32_t quadrant,
                                               int32_t orientation, int32_t thickness);

// Integral sign flag: a sign with a straight stem and shorter hooks.
constexpr uint32_t INTEGRAL_STRAIGHT_STEM = 0x10;

struct IntegralSignParts {
    std::vector<oPoint> upperHook;
    std::vector<oPoint> lowerHook;
    bool hasStem = false;
    oPoint stemFrom;
    oPoint stemTo;
    // The round ends: circles inscribed in these zones.
    oZone upperEnd;
    oZone lowerEnd;
};

// One integral sign in the zone with strokes `thickness` thick (at most the zone's width).
// The height is rounded down to an even number of pixels.
[[nodiscard]] IntegralSignParts xIntegralSignParts(const oZone& zone, uint32_t flags,
                                                   int32_t thickness);

} // namespace qv
