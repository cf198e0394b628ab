#pragma once

// Regions collect rectangles. A normal region keeps each rectangle exactly as given, newest
// first, so highlight rectangles can be toggled and redrawn one by one; an erase region is
// an X server region that merges them and can clip erasing and window updates.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "framework/zone.h"

struct _XRegion; // NOLINT(bugprone-reserved-identifier): Xlib's Region

namespace qv {

// NOLINTNEXTLINE(readability-identifier-naming): the region modes keep their established names
enum class RegionMode : int32_t { RM_normal = 0, RM_erase = 1 };

class xRegion {
public:
    explicit xRegion(RegionMode mode);
    ~xRegion();
    xRegion(const xRegion&) = delete;
    xRegion& operator=(const xRegion&) = delete;
    xRegion(xRegion&&) = delete;
    xRegion& operator=(xRegion&&) = delete;

    const RegionMode mode;
    // RM_normal: the rectangles, newest first, and the iteration position.
    std::deque<oZone> rects;
    size_t cursor = 0;
    // RM_erase: the X region.
    _XRegion* region = nullptr;
};

using RegionPtr = std::unique_ptr<xRegion>;

// A normal region holding a copy of the zone, or empty for null.
[[nodiscard]] RegionPtr xNewRegion(const oZone* zone);
// An erase region holding the zone's rectangle, or empty for null.
[[nodiscard]] RegionPtr xNewEraseRegion(const oZone* zone);
void xDisposeRegion(RegionPtr region);

// Normal regions only: pushes a copy of the zone, duplicates included.
void xRegionAddRect(xRegion& region, const oZone& zone);
// Adds the zone unless a rectangle with the same four edges is listed (normal), or unites
// it into the X region (erase).
void xRegionUnionRect(xRegion& region, const oZone& zone);
// Toggles the zone: removes the first listed rectangle with its edges, else adds it
// (normal); symmetric difference (erase).
void xXorRegionRect(xRegion& region, const oZone& zone);
// Iteration over a normal region, newest first; null past the end.
const oZone* xRegionFirst(xRegion& region);
const oZone* xRegionNext(xRegion& region);
const oZone* xRegionCurrent(xRegion& region);
void xOffsetRegion(xRegion& region, int32_t dx, int32_t dy);
// Erase: the X regions are equal. Normal: every rectangle of a has one with the same edges
// in b (b may hold more).
[[nodiscard]] bool xEqualRegion(xRegion& a, xRegion& b);
// A region of the same mode; a normal copy lists the rectangles in the reverse order.
[[nodiscard]] RegionPtr xCopyRegion(xRegion& region);
// The bounding box of the region (all zero when empty).
[[nodiscard]] oZone xRegionBounds(const xRegion& region);
// True when the region holds no area (erase) or no rectangle (normal).
[[nodiscard]] bool xRegionIsEmpty(const xRegion& region);

} // namespace qv
