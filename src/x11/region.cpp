/*
 * Two kinds of rectangle collection stand behind one set of calls, each of which picks its path by
 * the region's fixed mode. Erase regions pass zones through toX to Xlib's region functions, while
 * normal regions search and edit a deque. Iteration state lives in the region itself as a cursor,
 * so comparing or copying normal regions disturbs an iteration already under way on them.
 */
#include "x11/region.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/assert_log.h"
#include "x11/x_helpers.h"

namespace qv {
namespace {

// Callers leave the region alone on false, so a list operation on an erase region is reported and
// has no effect.
bool checkNormal(const xRegion& region) {
    if (region.mode != RegionMode::RM_normal) {
        xAssertFailed(__FILE__, __LINE__, "mode == RM_normal");
        return false;
    }
    return true;
}

XRectangle toX(const oZone& zone) {
    const DeviceRect r = xZoneToXRect(zone);
    return {r.x, r.y, r.width, r.height};
}

void uniteRect(xRegion& region, const oZone& zone) {
    XRectangle rect = toX(zone);
    XUnionRectWithRegion(&rect, region.region, region.region);
}

} // namespace

// Only erase mode allocates; a normal region's X pointer stays null, which the destructor tests
// because XDestroyRegion takes no null.
xRegion::xRegion(RegionMode mode)
    : mode(mode) {
    if (mode == RegionMode::RM_erase) {
        region = XCreateRegion();
    }
}

xRegion::~xRegion() {
    if (region != nullptr) {
        XDestroyRegion(region);
    }
}

RegionPtr xNewRegion(const oZone* zone) {
    auto region = std::make_unique<xRegion>(RegionMode::RM_normal);
    if (zone != nullptr) {
        region->rects.push_front(*zone);
    }
    return region;
}

RegionPtr xNewEraseRegion(const oZone* zone) {
    auto region = std::make_unique<xRegion>(RegionMode::RM_erase);
    if (zone != nullptr) {
        uniteRect(*region, *zone);
    }
    return region;
}

// The region is freed as the by-value parameter goes out of scope; the caller has to move its
// pointer in.
void xDisposeRegion(RegionPtr /*region*/) {
}

void xRegionAddRect(xRegion& region, const oZone& zone) {
    if (checkNormal(region)) {
        region.rects.push_front(zone);
    }
}

void xRegionUnionRect(xRegion& region, const oZone& zone) {
    if (region.mode == RegionMode::RM_erase) {
        uniteRect(region, zone);
        return;
    }
    // Only identical edges count as listed. Zones spanning 0 to 10 and 5 to 15 overlap but stay
    // two entries, where an erase region would merge them.
    const bool listed = std::any_of(region.rects.begin(), region.rects.end(),
                                    [&](const oZone& z) { return xSameZone(z, zone); });
    if (!listed) {
        region.rects.push_front(zone);
    }
}

void xXorRegionRect(xRegion& region, const oZone& zone) {
    if (region.mode == RegionMode::RM_erase) {
        // XXorRegion combines two regions, not a region and a rectangle, so the zone gets a
        // temporary region of its own, which must be destroyed before returning.
        Region single = XCreateRegion();
        XRectangle rect = toX(zone);
        XUnionRectWithRegion(&rect, single, single);
        XXorRegion(region.region, single, region.region);
        XDestroyRegion(single);
        return;
    }
    // A zone listed twice through xRegionAddRect loses just its newest entry here, so it is still
    // listed after one toggle.
    const auto it = std::find_if(region.rects.begin(), region.rects.end(),
                                 [&](const oZone& z) { return xSameZone(z, zone); });
    if (it != region.rects.end()) {
        region.rects.erase(it);
    } else {
        region.rects.push_front(zone);
    }
}

// The pointer leads into the list itself, so removing a rectangle may invalidate it. Adding one
// shifts the positions: with the cursor at 0 on A, pushing B in front makes A number 1, and
// xRegionNext returns A a second time.
const oZone* xRegionCurrent(xRegion& region) {
    if (!checkNormal(region) || region.cursor >= region.rects.size()) {
        return nullptr;
    }
    return &region.rects[region.cursor];
}

const oZone* xRegionFirst(xRegion& region) {
    region.cursor = 0;
    return xRegionCurrent(region);
}

const oZone* xRegionNext(xRegion& region) {
    // The cursor stops at the list's size. With two rectangles it goes 0, 1, 2, and further calls
    // stay at 2 and keep returning null.
    if (region.cursor < region.rects.size()) {
        ++region.cursor;
    }
    return xRegionCurrent(region);
}

void xOffsetRegion(xRegion& region, int32_t dx, int32_t dy) {
    if (region.mode == RegionMode::RM_erase) {
        XOffsetRegion(region.region, dx, dy);
        return;
    }
    for (oZone& z : region.rects) {
        oZoneOffset(z, dx, dy);
    }
}

// Regions of different modes are reported and count as unequal. For normal regions this walks both
// lists, moving both cursors; an empty a equals whatever b holds.
bool xEqualRegion(xRegion& a, xRegion& b) {
    if (a.mode != b.mode) {
        xAssertFailed(__FILE__, __LINE__, "xr1->mode == xr2->mode");
        return false;
    }
    if (a.mode == RegionMode::RM_erase) {
        return XEqualRegion(a.region, b.region) != 0;
    }
    for (const oZone* z = xRegionFirst(a); z != nullptr; z = xRegionNext(a)) {
        bool found = false;
        for (const oZone* w = xRegionFirst(b); w != nullptr && !found; w = xRegionNext(b)) {
            found = xSameZone(*z, *w);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

RegionPtr xCopyRegion(xRegion& region) {
    auto copy = std::make_unique<xRegion>(region.mode);
    if (region.mode == RegionMode::RM_erase) {
        // The copy starts empty, so uniting the source into it gives exactly the source's area.
        XUnionRegion(copy->region, region.region, copy->region);
        return copy;
    }
    // Pushing to the front while reading from the front turns the order round: C, B, A is copied
    // as A, B, C. The source's cursor is left past its end.
    for (const oZone* z = xRegionFirst(region); z != nullptr; z = xRegionNext(region)) {
        copy->rects.push_front(*z);
    }
    return copy;
}

oZone xRegionBounds(const xRegion& region) {
    oZone box;
    if (region.mode == RegionMode::RM_erase) {
        XRectangle rect{};
        XClipBox(region.region, &rect);
        xRectToZone({rect.x, rect.y, rect.width, rect.height}, box);
        return box;
    }
    if (region.rects.empty()) {
        return box;
    }
    // The box starts from a listed rectangle, not from the default zone, so that the zone at the
    // origin plays no part in the union. The empty case has to return earlier, as front() needs an
    // element.
    box = region.rects.front();
    for (const oZone& z : region.rects) {
        oZoneUnion(box, box, z);
    }
    return box;
}

bool xRegionIsEmpty(const xRegion& region) {
    if (region.mode == RegionMode::RM_erase) {
        return XEmptyRegion(region.region) != 0;
    }
    return region.rects.empty();
}

} // namespace qv
