/*
 * Edge arithmetic on rectangles, written in place or through an out parameter. Nothing reorders
 * inverted edges; such a zone contains no point.
 */
#include "framework/zone.h"

#include <algorithm>

namespace qv {

void oZoneClear(oZone& zone) {
    zone.left = 0;
    zone.top = 0;
    zone.right = 0;
    zone.bottom = 0;
    zone.baseline = 0;
}

void oZoneSet(oZone& zone, int32_t left, int32_t top, int32_t right, int32_t bottom,
              int32_t baseline, int32_t second) {
    zone.left = left;
    zone.top = top;
    zone.right = right;
    zone.bottom = bottom;
    if (baseline > 0) {
        zone.baseline = baseline;
    }
    if (second > 0) {
        zone.second = second;
    }
}

oZone& oZoneOffset(oZone& zone, int32_t dx, int32_t dy) {
    zone.left += dx;
    zone.right += dx;
    zone.top += dy;
    zone.bottom += dy;
    return zone;
}

oZone& oZoneInset(oZone& zone, int32_t dx, int32_t dy) {
    zone.left += dx;
    zone.right -= dx;
    zone.top += dy;
    zone.bottom -= dy;
    // Both offsets count from top, so they lose what top gains: top 10, baseline 12 and dy 2 give
    // 12 and 10, still y 22.
    zone.baseline -= dy;
    zone.second -= dy;
    return zone;
}

void oZoneUnion(oZone& out, const oZone& a, const oZone& b) {
    // Each edge reads only its own counterparts, so out may be a or b. Empty zones still count: an
    // all-zero one stretches the box to the origin.
    out.left = std::min(a.left, b.left);
    out.top = std::min(a.top, b.top);
    out.right = std::max(a.right, b.right);
    out.bottom = std::max(a.bottom, b.bottom);
    out.baseline = 0;
    out.second = 0;
}

bool oPtInZone(const oZone& zone, oPoint point) {
    return zone.left <= point.x && point.x < zone.right && zone.top <= point.y &&
           point.y < zone.bottom;
}

void oPinPtToZone(const oZone& zone, oPoint& point) {
    // The upper limit is applied last, so right wins if the edges are inverted. A point pinned to
    // right or bottom fails oPtInZone.
    point.x = std::min(std::max(point.x, zone.left), zone.right);
    point.y = std::min(std::max(point.y, zone.top), zone.bottom);
}

bool oZoneContains(const oZone& zone, const oZone& other) {
    return other.left >= zone.left && other.top >= zone.top && other.right <= zone.right &&
           other.bottom <= zone.bottom;
}

void oZoneMoveTo(oZone& zone, int32_t x, int32_t y) {
    const int32_t width = zone.width();
    const int32_t height = zone.height();
    zone.left = x;
    // Top 0, bottom 20, baseline 15 and y 100 give top 85 and bottom 105.
    zone.top = y - zone.baseline;
    zone.right = x + width;
    zone.bottom = zone.top + height;
}

bool oZoneIntersect(const oZone& a, const oZone& b, oZone& out) {
    // Computed before writing: `out` may be a or b.
    const int32_t left = std::max(a.left, b.left);
    const int32_t top = std::max(a.top, b.top);
    const int32_t right = std::min(a.right, b.right);
    const int32_t bottom = std::min(a.bottom, b.bottom);
    out.left = left;
    out.top = top;
    out.right = right;
    out.bottom = bottom;
    // Zones that merely touch give false, though out has been overwritten by then.
    return top < bottom && left < right;
}

void oZoneClipAway(oZone& zone, oPoint point, const oZone& other) {
    // A side is cut only when other lies wholly beyond the point and its edge falls inside the
    // zone: left 0, point 50 and other ending at 30 give left 30. A diagonal neighbour can cut two
    // sides.
    if (other.right < point.x && zone.left < other.right) {
        zone.left = other.right;
    }
    if (point.x < other.left && other.left < zone.right) {
        zone.right = other.left;
    }
    if (other.bottom < point.y && zone.top < other.bottom) {
        zone.top = other.bottom;
    }
    if (point.y < other.top && other.top < zone.bottom) {
        zone.bottom = other.top;
    }
}

} // namespace qv
