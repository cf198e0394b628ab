#pragma once

// Points, sizes and zones: the rectangles of the drawing interface. Coordinates are signed
// 32-bit integers; y grows downward.

#include <cstdint>

namespace qv {

struct oPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const oPoint&, const oPoint&) = default;
};

struct oSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const oSize&, const oSize&) = default;
};

// A rectangle with two reference lines. Right and bottom are exclusive. `baseline` and
// `second` are measured down from `top`, so moving a zone keeps them and insetting its top
// changes them.
struct oZone {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t baseline = 0;
    int32_t second = 0;

    [[nodiscard]] constexpr int32_t width() const { return right - left; }
    [[nodiscard]] constexpr int32_t height() const { return bottom - top; }
    friend bool operator==(const oZone&, const oZone&) = default;
};

// Left, top, right, bottom and baseline become 0; `second` is kept.
void oZoneClear(oZone& zone);
// Sets the four edges; baseline and second are stored only when above 0.
void oZoneSet(oZone& zone, int32_t left, int32_t top, int32_t right, int32_t bottom,
              int32_t baseline, int32_t second);
oZone& oZoneOffset(oZone& zone, int32_t dx, int32_t dy);
// Moves each edge inward (outward for negative amounts); the offsets follow the top edge.
oZone& oZoneInset(oZone& zone, int32_t dx, int32_t dy);
// The bounding box of a and b, with both offsets 0.
void oZoneUnion(oZone& out, const oZone& a, const oZone& b);
[[nodiscard]] bool oPtInZone(const oZone& zone, oPoint point);
// Pins the point into the zone, the right and bottom edges themselves included.
void oPinPtToZone(const oZone& zone, oPoint& point);
[[nodiscard]] bool oZoneContains(const oZone& zone, const oZone& other);
// Keeps the size and puts the left edge at x and the baseline at y.
void oZoneMoveTo(oZone& zone, int32_t x, int32_t y);
// out's edges become the overlap of a and b (its offsets are kept); true when it has area.
bool oZoneIntersect(const oZone& a, const oZone& b, oZone& out);
// Shrinks the zone so that it stops at the edges of `other` lying between it and the point.
void oZoneClipAway(oZone& zone, oPoint point, const oZone& other);

} // namespace qv
