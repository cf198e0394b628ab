/*
 * Computes the outlines of horns and integral signs in integer arithmetic and draws nothing
 * itself. xIntegralSignParts divides a sign's zone and has xHornPolygon build both hooks;
 * xHornPolygon takes a centre and radii from hornGeometry and joins an outer and an inner arc from
 * xQuarterArc. One quarter-ellipse walk serves every quadrant, its points being swapped and
 * mirrored into place afterwards. No state is kept between calls.
 */
#include "framework/horn_raster.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>

namespace qv {
namespace {

// Saturates instead of wrapping, so sums made in 64 bits near the int32_t limits stay at the edge
// they passed.
int32_t toCoord(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Keeps the sign, which tells the side of the centre, and makes the later casts to int32_t
// lossless.
int64_t clampRadius(int64_t radius) {
    return std::clamp<int64_t>(radius, -MAX_ARC_RADIUS, MAX_ARC_RADIUS);
}

// Maps arc coordinates (x along the major axis unless swapped) around the centre.
oPoint plotted(oPoint centre, int64_t x, int64_t y, int32_t quadrant, bool swapped) {
    if (swapped) {
        std::swap(x, y);
    }
    const int64_t cx = centre.x;
    const int64_t cy = centre.y;
    // Device y grows downward, so the upper quadrants 1 and 4 subtract y. Callers have already
    // rejected values outside 1..4, which leaves 4 for the default.
    switch (quadrant) {
    case 1:
        return {toCoord(cx + x), toCoord(cy - y)};
    case 2:
        return {toCoord(cx + x), toCoord(cy + y)};
    case 3:
        return {toCoord(cx - x), toCoord(cy + y)};
    default:
        return {toCoord(cx - x), toCoord(cy - y)};
    }
}

// Midpoint ellipse generation over one quarter from (0, b) to (a, 0), keeping the last
// point of each row in the first region and of each column in the second.
std::vector<std::pair<int64_t, int64_t>> keptArcPoints(int64_t a, int64_t b) {
    // For a = 4, b = 3 the walk keeps (2, 3) and (3, 2); the end (4, 0) is left to the caller.
    std::vector<std::pair<int64_t, int64_t>> kept;
    const int64_t aa = a * a;
    const int64_t bb = b * b;
    int64_t d = bb + aa / 4 - aa * b;
    int64_t x = 0;
    int64_t y = b;
    int64_t dx = 0;
    int64_t dy = 2 * aa * b;
    // With b = 0 this region is skipped and the second one leaves its loop before keeping a point,
    // so a flat arc is empty.
    if (dy > 0) {
        int64_t s = 3 * bb;
        do {
            if (d > 0) {
                kept.emplace_back(x, y);
                --y;
                dy -= 2 * aa;
                d -= dy;
            }
            ++x;
            dx += 2 * bb;
            d += s;
            s += 2 * bb;
        } while (dy > dx);
    }
    if (y >= 0) {
        // Moves the decision value from the midpoint (x + 1, y - 1/2) to (x + 1/2, y - 1), because
        // from here each step goes down a row and only sometimes across a column.
        d += ((3 * (aa - bb)) / 2 - dy - dx) / 2;
        int64_t t = 3 * aa - dy;
        while (true) {
            if (d < 0) {
                kept.emplace_back(x, y);
                ++x;
                dx += 2 * bb;
                d += dx;
            }
            t += 2 * aa;
            --y;
            if (y < 0) {
                break;
            }
            // t has already advanced to the next row, so this row's increment is t less 2 * aa.
            d += t - 2 * aa;
        }
    }
    return kept;
}

// Radii are signed offsets from the centre to the outline along each axis. xHornPolygon uses the
// signs for the points on the axes, while xQuarterArc drops them and relies on arcQuadrant.
struct HornGeometry {
    oPoint centre;
    int32_t arcQuadrant = 0;
    int64_t outerRx = 0;
    int64_t outerRy = 0;
    int64_t innerRx = 0;
    int64_t innerRy = 0;
};

// The centre corner sits on the left for arc quadrants 1 and 2 and on top for 2 and 3. The
// inner arc pulls the far vertical edge in by the thickness (orientation 0) or by 1, and
// the far horizontal edge by the other amount.
HornGeometry hornGeometry(const oZone& zone, int32_t quadrant, int32_t orientation,
                          int32_t thickness) {
    // A turned horn is generated in the mirrored quadrant (by index: 1 <-> 3).
    constexpr std::array<int32_t, QUADRANT_LAST + 1> TURNED{0, 3, 2, 1, 4};
    HornGeometry g;
    g.arcQuadrant = orientation == 0 ? quadrant : TURNED[quadrant];
    const bool centreLeft = g.arcQuadrant == 1 || g.arcQuadrant == 2;
    const bool centreTop = g.arcQuadrant == 2 || g.arcQuadrant == 3;
    const int64_t left = zone.left;
    const int64_t top = zone.top;
    const int64_t right = zone.right;
    const int64_t bottom = zone.bottom;
    const int64_t cx = centreLeft ? left : right;
    const int64_t cy = centreTop ? top : bottom;
    const int64_t xInset = orientation == 0 ? thickness : 1;
    const int64_t yInset = orientation == 0 ? 1 : thickness;
    g.centre = {toCoord(cx), toCoord(cy)};
    // Zone (0, 0)-(10, 20), quadrant 4, orientation 0, thickness 3: the centre is (10, 20), the
    // outer radii are -10 and -20, the inner ones -7 and -19. The horn is 3 wide on the horizontal
    // axis and 1 on the vertical.
    g.outerRx = clampRadius((centreLeft ? right : left) - cx);
    g.outerRy = clampRadius((centreTop ? bottom : top) - cy);
    g.innerRx = clampRadius((centreLeft ? right - xInset : left + xInset) - cx);
    g.innerRy = clampRadius((centreTop ? bottom - yInset : top + yInset) - cy);
    return g;
}

oPoint offsetPoint(oPoint centre, int64_t dx, int64_t dy) {
    return {toCoord(int64_t{centre.x} + dx), toCoord(int64_t{centre.y} + dy)};
}

} // namespace

int32_t xQuarterArc(std::vector<oPoint>& out, oPoint centre, int32_t rx, int32_t ry,
                    int32_t quadrant, ArcOrder order) {
    if (quadrant < QUADRANT_FIRST || quadrant > QUADRANT_LAST) {
        return 0;
    }
    // Widening before abs keeps the magnitude of the smallest int32_t representable.
    int64_t a = std::min<int64_t>(std::abs(int64_t{rx}), MAX_ARC_RADIUS);
    int64_t b = std::min<int64_t>(std::abs(int64_t{ry}), MAX_ARC_RADIUS);
    bool reverse = order == ArcOrder::REVERSE;
    // The arc is generated along its longer axis.
    const bool swapped = b > a;
    if (swapped) {
        std::swap(a, b);
        // Swapping the axes also swaps the ends of the walk. Flipping the order keeps FORWARD
        // running from the vertical axis to the horizontal one for tall and wide arcs alike.
        reverse = !reverse;
    }
    std::vector<std::pair<int64_t, int64_t>> kept = keptArcPoints(a, b);
    if (reverse) {
        std::reverse(kept.begin(), kept.end());
    }
    for (const auto& [x, y] : kept) {
        out.push_back(plotted(centre, x, y, quadrant, swapped));
    }
    return static_cast<int32_t>(kept.size());
}

std::vector<oPoint> xHornPolygon(const oZone& zone, int32_t quadrant, int32_t orientation,
                                 int32_t thickness) {
    std::vector<oPoint> polygon;
    if (quadrant < QUADRANT_FIRST || quadrant > QUADRANT_LAST) {
        return polygon;
    }
    const HornGeometry g = hornGeometry(zone, quadrant, orientation, thickness);
    const auto arc = [&](int64_t rx, int64_t ry, ArcOrder order) {
        xQuarterArc(polygon, g.centre, static_cast<int32_t>(rx), static_cast<int32_t>(ry),
                    g.arcQuadrant, order);
    };
    if (orientation == 0) {
        // The axis points are added by hand because an arc omits its major-axis end. The outline
        // runs out along the outer arc and back along the inner one, so the arcs need opposite
        // orders or the polygon would cross itself.
        polygon.push_back(offsetPoint(g.centre, g.outerRx, 0));
        arc(g.outerRx, g.outerRy, ArcOrder::REVERSE);
        polygon.push_back(offsetPoint(g.centre, 0, g.outerRy));
        polygon.push_back(offsetPoint(g.centre, 0, g.innerRy));
        arc(g.innerRx, g.innerRy, ArcOrder::FORWARD);
        polygon.push_back(offsetPoint(g.centre, g.innerRx, 0));
    } else {
        polygon.push_back(offsetPoint(g.centre, 0, g.outerRy));
        arc(g.outerRx, g.outerRy, ArcOrder::FORWARD);
        polygon.push_back(offsetPoint(g.centre, g.outerRx, 0));
        polygon.push_back(offsetPoint(g.centre, g.innerRx, 0));
        arc(g.innerRx, g.innerRy, ArcOrder::REVERSE);
        polygon.push_back(offsetPoint(g.centre, 0, g.innerRy));
    }
    return polygon;
}

IntegralSignParts xIntegralSignParts(const oZone& zone, uint32_t flags, int32_t thickness) {
    constexpr int64_t EVEN_MASK = ~int64_t{1};
    const int64_t left = zone.left;
    const int64_t top = zone.top;
    // An even height lets two hooks of height / 2 meet exactly: 101 becomes 100, giving 50 and 50
    // with no row between them.
    const int64_t height = (int64_t{zone.bottom} - top) & EVEN_MASK;
    const int64_t width = int64_t{zone.right} - left;
    const int64_t k = std::min<int64_t>(thickness, width);
    // Across the width lie three strokes and two gaps of f. Width 30 and thickness 4 give k = 4, f
    // = 9, o = 2: from left 0, the lower end covers 0..4, the shared middle stroke 13..17 and the
    // upper end 26..30. The hooks span 2..17 and 13..28, so their thin tips reach the middle of
    // the round ends.
    const int64_t f = (width - 3 * k) / 2;
    const int64_t o = (k + 1) / 2;
    const bool stem = (flags & INTEGRAL_STRAIGHT_STEM) != 0;
    const int64_t hook = stem ? height / 4 : height / 2;
    const auto zoneOf = [](int64_t l, int64_t t, int64_t r, int64_t b) {
        return oZone{toCoord(l), toCoord(t), toCoord(r), toCoord(b), 0, 0};
    };
    const int32_t strokes = toCoord(k);
    IntegralSignParts parts;
    parts.upperHook = xHornPolygon(zoneOf(left + k + f, top, left + 2 * f + 3 * k - o, top + hook),
                                   /*quadrant=*/4,
                                   /*orientation=*/0, strokes);
    parts.lowerHook = xHornPolygon(
        zoneOf(left + o, top + height - hook, left + f + 2 * k, top + height), /*quadrant=*/2,
        /*orientation=*/0, strokes);
    parts.hasStem = stem;
    if (stem) {
        // In that example with height 100, hook is 25 and the stem runs from (13, 25) to (13, 71),
        // one stroke above the lower hook's top at 75.
        parts.stemFrom = {toCoord(left + k + f), toCoord(top + hook)};
        parts.stemTo = {toCoord(left + k + f), toCoord(top + height - hook - k)};
    }
    parts.upperEnd = zoneOf(left + 2 * f + 2 * k, top, left + 2 * f + 3 * k, top + k);
    parts.lowerEnd = zoneOf(left, top + height - k, left + k, top + height);
    return parts;
}

} // namespace qv
