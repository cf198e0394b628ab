/*
 * Checks integer geometry in layers: quarter arcs, horn polygons built from two such arcs, and the
 * hooks, stem and ends of an integral sign. The functions take zones and numbers and give points
 * back, so no port is needed. Coordinates grow to the right and down, and quadrant 2 at the origin
 * serves as the plain form from which the other quadrants are mirrored.
 */
#include "framework/horn_raster.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "framework/zone.h"

namespace qv {
namespace {

using Points = std::vector<oPoint>;

// Quadrant 2 around (0, 0) maps arc coordinates to themselves, so these are the generator's
// own (x, y).
Points arc(int32_t rx, int32_t ry, ArcOrder order = ArcOrder::FORWARD) {
    Points out;
    const int32_t count = xQuarterArc(out, oPoint{0, 0}, rx, ry, 2, order);
    // The returned count is the number of points appended, which equals the size here because the
    // vector starts empty.
    EXPECT_EQ(static_cast<size_t>(count), out.size());
    return out;
}

// A run of pixels in one row, or in one column once the arc is steep, is kept as its last point.
// For the circle of radius 10, row 10 ends at x = 3 and column 9 at y = 4; the run in column 10
// that meets the axis is left out. The tall ellipse is the wide one with x and y swapped and the
// order reversed, so (99, 1) becomes its first point (1, 99).
TEST(HornRaster, ArcKeepsOnePointPerRowThenColumn) {
    struct Case {
        const char* name = nullptr;
        int32_t rx = 0;
        int32_t ry = 0;
        size_t count = 0;
        Points first{};
        oPoint last{};
    };
    const Case cases[] = {
        {"circle", 10, 10, 6, {{3, 10}, {5, 9}, {6, 8}, {7, 7}}, {9, 4}},
        {"wide ellipse", 100, 10, 10, {{31, 10}, {52, 9}, {66, 8}}, {99, 1}},
        {"tall ellipse in mirrored order", 10, 100, 10, {{1, 99}, {2, 98}, {3, 96}}, {10, 31}},
        {"small", 5, 3, 2, {{2, 3}, {4, 2}}, {4, 2}},
        {"signs are ignored", -5, -3, 2, {{2, 3}, {4, 2}}, {4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points points = arc(c.rx, c.ry);
        // Has to stop the test on a mismatch: std::equal reads as many points as c.first holds,
        // and back() needs a non-empty vector.
        ASSERT_EQ(points.size(), c.count);
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), points.begin()));
        EXPECT_EQ(points.back(), c.last);
    }
}

TEST(HornRaster, DegenerateArcsKeepNothing) {
    struct Case {
        const char* name = nullptr;
        int32_t rx = 0;
        int32_t ry = 0;
    };
    constexpr Case CASES[] = {{"one pixel", 1, 1}, {"flat", 5, 0}, {"thin", 0, 5}, {"point", 0, 0}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(arc(c.rx, c.ry).empty());
    }
}

TEST(HornRaster, ReverseOrderReversesTheKeptPoints) {
    Points forward = arc(100, 10);
    std::reverse(forward.begin(), forward.end());
    EXPECT_EQ(arc(100, 10, ArcOrder::REVERSE), forward);
}

TEST(HornRaster, QuadrantsMirrorTheArcAroundTheCentre) {
    struct Case {
        const char* name = nullptr;
        int32_t quadrant = 0;
        int32_t signX = 0;
        int32_t signY = 0;
    };
    constexpr Case CASES[] = {
        {"right and up", 1, 1, -1},
        {"right and down", 2, 1, 1},
        {"left and down", 3, -1, 1},
        {"left and up", 4, -1, -1},
    };
    const Points plain = arc(10, 4);
    ASSERT_FALSE(plain.empty());
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Points out;
        xQuarterArc(out, oPoint{100, 200}, 10, 4, c.quadrant, ArcOrder::FORWARD);
        ASSERT_EQ(out.size(), plain.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i], (oPoint{100 + c.signX * plain[i].x, 200 + c.signY * plain[i].y}));
        }
    }
}

TEST(HornRaster, ArcOutsideTheQuadrantsWritesNothing) {
    // The point already present shows that an unknown quadrant leaves the vector as it was, rather
    // than clearing it.
    Points out{{7, 7}};
    EXPECT_EQ(xQuarterArc(out, oPoint{0, 0}, 10, 10, 5, ArcOrder::FORWARD), 0);
    EXPECT_EQ(xQuarterArc(out, oPoint{0, 0}, 10, 10, 0, ArcOrder::FORWARD), 0);
    EXPECT_EQ(out, (Points{{7, 7}}));
}

TEST(HornRaster, HornIsOuterArcInThenInnerArcOut) {
    // Lower right horn from (0, 0), 3 thick at the top, 1 thick at the left.
    const Points expected{{10, 0}, {9, 4}, {8, 6}, {7, 7}, {6, 8}, {5, 9}, {3, 10}, {0, 10},
                          {0, 9},  {3, 8}, {4, 7}, {5, 6}, {6, 5}, {7, 3}, {7, 0}};
    // The outer arc supplies 6 points and the inner one, 10 - 3 = 7 wide and 10 - 1 = 9 high,
    // supplies 5. Arcs leave out their ends on the axes, so the polygon adds two for each: 6 + 2 +
    // 5 + 2 = 15.
    EXPECT_EQ(xHornPolygon(oZone{0, 0, 10, 10, 0, 0}, 2, 0, 3), expected);
}

TEST(HornRaster, ThickHornInANarrowZoneGetsRoomForEveryPoint) {
    // The arcs decide the size: 4 wide, 100 high and 20 thick needs 23 points, where a
    // buffer sized from the narrow side held 14.
    struct Case {
        const char* name = nullptr;
        oZone zone{};
        int32_t thickness = 0;
        size_t points = 0;
    };
    // The counts agree with 4 - 20 = -16 being read as an inner radius of 16: 4 outer points, 15
    // inner points and 4 ends make 23.
    constexpr Case CASES[] = {
        {"4 wide, 20 thick", {0, 0, 4, 100, 0, 0}, 20, 23},
        {"2 wide, 12 thick", {0, 0, 2, 60, 0, 0}, 12, 15},
    };
    for (const Case& c : CASES) {
        for (int32_t quadrant = 1; quadrant <= 4; ++quadrant) {
            SCOPED_TRACE(std::string(c.name) + ", quadrant " + std::to_string(quadrant));
            EXPECT_EQ(xHornPolygon(c.zone, quadrant, 0, c.thickness).size(), c.points);
        }
    }
}

TEST(HornRaster, HornSpansItsZone) {
    constexpr oZone ZONE{20, 30, 60, 130, 0, 0};
    for (int32_t orientation = 0; orientation <= 1; ++orientation) {
        for (int32_t quadrant = 1; quadrant <= 4; ++quadrant) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", quadrant " +
                         std::to_string(quadrant));
            const Points horn = xHornPolygon(ZONE, quadrant, orientation, 6);
            ASSERT_FALSE(horn.empty());
            const auto [minX, maxX] = std::minmax_element(
                horn.begin(), horn.end(), [](oPoint a, oPoint b) { return a.x < b.x; });
            const auto [minY, maxY] = std::minmax_element(
                horn.begin(), horn.end(), [](oPoint a, oPoint b) { return a.y < b.y; });
            // The polygon reaches right and bottom themselves; they are not exclusive edges here.
            EXPECT_EQ((oZone{minX->x, minY->y, maxX->x, maxY->y, 0, 0}), ZONE);
        }
    }
}

TEST(HornRaster, TurnedHornIsThickOnTheOtherAxis) {
    // Orientation 0 ends the inner arc `thickness` in from the far side on the horizontal
    // axis; a turned horn does so on the vertical axis.
    const oZone zone{0, 0, 40, 40, 0, 0};
    const Points flat = xHornPolygon(zone, 2, 0, 6);
    const Points turned = xHornPolygon(zone, 2, 1, 6);
    // The last point is where the inner arc meets its axis, at 40 - 6 = 34.
    EXPECT_EQ(flat.back(), (oPoint{34, 0}));
    EXPECT_EQ(turned.back(), (oPoint{0, 34}));
}

TEST(HornRaster, NoHornOutsideTheQuadrants) {
    EXPECT_TRUE(xHornPolygon(oZone{0, 0, 10, 10, 0, 0}, 0, 0, 2).empty());
    EXPECT_TRUE(xHornPolygon(oZone{0, 0, 10, 10, 0, 0}, 5, 1, 2).empty());
}

TEST(HornRaster, HugeZonesStayBounded) {
    const Points horn =
        xHornPolygon(oZone{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0}, 2, 0, INT32_MAX);
    EXPECT_FALSE(horn.empty());
    // An arc keeps at most one point per row and one per column, so two arcs with capped radii
    // stay within 4 * MAX_ARC_RADIUS and the four ends fit in the remainder. The zone's true width
    // would overflow int32_t.
    EXPECT_LT(horn.size(), 5 * size_t{MAX_ARC_RADIUS});
}

// An odd height loses its last row: 41 gives two halves of 20 that meet at y = 20, and the lower
// end stops at 40. With a straight stem each hook takes 10 of the 40, leaving y from 10 to 30
// between them. The hooks share x from 4 to 6, the stroke of 2 around the middle at 5.
TEST(HornRaster, IntegralSignParts) {
    struct Case {
        const char* name = nullptr;
        oZone zone{};
        uint32_t flags = 0;
        int32_t thickness = 0;
        oZone upperHook{};
        oZone lowerHook{};
        oZone upperEnd{};
        oZone lowerEnd{};
    };
    // Hooks are given as the bounding box of their polygon (edges inclusive).
    constexpr Case CASES[] = {
        {"curved",
         {0, 0, 10, 41, 0, 0},
         0,
         2,
         {4, 0, 9, 20, 0, 0},
         {1, 20, 6, 40, 0, 0},
         {8, 0, 10, 2, 0, 0},
         {0, 38, 2, 40, 0, 0}},
        {"straight stem shortens the hooks",
         {0, 0, 10, 40, 0, 0},
         INTEGRAL_STRAIGHT_STEM,
         2,
         {4, 0, 9, 10, 0, 0},
         {1, 30, 6, 40, 0, 0},
         {8, 0, 10, 2, 0, 0},
         {0, 38, 2, 40, 0, 0}},
    };
    const auto box = [](const Points& points) {
        // Starts inside out so that the first point replaces all four edges; an empty polygon
        // would keep these values and fail the comparison.
        oZone zone{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 0, 0};
        for (const oPoint p : points) {
            zone = {std::min(zone.left, p.x),
                    std::min(zone.top, p.y),
                    std::max(zone.right, p.x),
                    std::max(zone.bottom, p.y),
                    0,
                    0};
        }
        return zone;
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const IntegralSignParts parts = xIntegralSignParts(c.zone, c.flags, c.thickness);
        EXPECT_EQ(box(parts.upperHook), c.upperHook);
        EXPECT_EQ(box(parts.lowerHook), c.lowerHook);
        EXPECT_EQ(parts.upperEnd, c.upperEnd);
        EXPECT_EQ(parts.lowerEnd, c.lowerEnd);
        EXPECT_EQ(parts.hasStem, c.flags != 0);
    }
}

TEST(HornRaster, IntegralSignNarrowerThanItsStrokeUsesTheWidth) {
    const IntegralSignParts parts = xIntegralSignParts(oZone{5, 5, 6, 25, 0, 0}, 0, 4);
    // The width of 1 replaces the thickness of 4, so each end is a 1 by 1 square in its corner.
    EXPECT_EQ(parts.upperEnd, (oZone{5, 5, 6, 6, 0, 0}));
    EXPECT_EQ(parts.lowerEnd, (oZone{5, 24, 6, 25, 0, 0}));
    EXPECT_FALSE(parts.upperHook.empty());
    EXPECT_FALSE(parts.lowerHook.empty());
}

TEST(HornRaster, StraightStemRunsBetweenTheHooks) {
    const IntegralSignParts parts =
        xIntegralSignParts(oZone{0, 0, 10, 40, 0, 0}, INTEGRAL_STRAIGHT_STEM, 2);
    EXPECT_EQ(parts.stemFrom, (oPoint{4, 10}));
    // x is the middle less half the stroke, 5 - 1 = 4. The line stops at 28 because a stroke 2
    // thick, measured down from there, reaches 30, where the lower hook begins.
    EXPECT_EQ(parts.stemTo, (oPoint{4, 28}));
}

} // namespace
} // namespace qv
