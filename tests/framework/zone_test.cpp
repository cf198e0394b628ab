/*
 * Checks the zone helpers by value: a test builds a zone, calls a helper and compares all six
 * fields at once, so an unwanted change to a neighbouring field fails too. The fields run left,
 * top, right, bottom, then a baseline and a second offset, both measured down from the top. Tests
 * that modify a zone work on a local copy, and the table-driven ones make a new copy for each row,
 * so no result depends on an earlier one.
 */
#include "framework/zone.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A zone whose every field differs, so that a helper touching the wrong field shows.
constexpr oZone SAMPLE{10, 20, 110, 220, 15, 30};

// The second offset survives a clear, so a zone reused after clearing still carries its old value,
// here 30.
TEST(Zone, ClearKeepsOnlyTheSecondOffset) {
    oZone zone = SAMPLE;
    oZoneClear(zone);
    EXPECT_EQ(zone, (oZone{0, 0, 0, 0, 0, 30}));
}

TEST(Zone, SetStoresOffsetsOnlyWhenPositive) {
    struct Case {
        const char* name = nullptr;
        int32_t baseline = 0;
        int32_t second = 0;
        oZone expected{};
    };
    // The middle row passes -1 and 6: the baseline stays at SAMPLE's 15 while the second offset
    // becomes 6, so each offset is decided on its own.
    constexpr Case CASES[] = {
        {"both stored", 5, 6, {1, 2, 3, 4, 5, 6}},
        {"minus one keeps the baseline", -1, 6, {1, 2, 3, 4, 15, 6}},
        {"zero keeps both", 0, 0, {1, 2, 3, 4, 15, 30}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        oZone zone = SAMPLE;
        oZoneSet(zone, 1, 2, 3, 4, c.baseline, c.second);
        EXPECT_EQ(zone, c.expected);
    }
}

TEST(Zone, OffsetMovesEdgesAndKeepsOffsets) {
    oZone zone = SAMPLE;
    // Comparing addresses proves that the helper returns the zone it was given, not a copy.
    EXPECT_EQ(&oZoneOffset(zone, -5, 7), &zone);
    EXPECT_EQ(zone, (oZone{5, 27, 105, 227, 15, 30}));
}

// The offsets shrink by the vertical inset so that the lines they mark stay put: 20 + 15 before
// and 24 + 11 after are both 35.
TEST(Zone, InsetMovesOffsetsWithTheTop) {
    oZone zone = SAMPLE;
    EXPECT_EQ(&oZoneInset(zone, 3, 4), &zone);
    EXPECT_EQ(zone, (oZone{13, 24, 107, 216, 11, 26}));
    oZoneInset(zone, -3, -4);
    EXPECT_EQ(zone, SAMPLE);
}

TEST(Zone, UnionBoundsBothAndClearsOffsets) {
    oZone out = SAMPLE;
    oZoneUnion(out, oZone{0, 50, 20, 60, 3, 4}, oZone{-5, 70, 10, 90, 5, 6});
    EXPECT_EQ(out, (oZone{-5, 50, 20, 90, 0, 0}));
}

TEST(Zone, PointTests) {
    struct Case {
        const char* name = nullptr;
        oPoint point{};
        bool inside = false;
        oPoint pinned{};
    };
    constexpr oZone ZONE{0, 0, 10, 20, 0, 0};
    // Inside is half-open but pinning is closed: x = 15 pins to 10, a point that still counts as
    // outside.
    constexpr Case CASES[] = {
        {"inside", {5, 5}, true, {5, 5}},
        {"top left corner is inside", {0, 0}, true, {0, 0}},
        {"right edge is outside", {10, 5}, false, {10, 5}},
        {"bottom edge is outside", {5, 20}, false, {5, 20}},
        {"past the right pins to the right edge itself", {15, 5}, false, {10, 5}},
        {"above and left pins to the corner", {-3, -4}, false, {0, 0}},
        {"below pins to the bottom edge", {2, 99}, false, {2, 20}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oPtInZone(ZONE, c.point), c.inside);
        oPoint pinned = c.point;
        oPinPtToZone(ZONE, pinned);
        EXPECT_EQ(pinned, c.pinned);
    }
}

TEST(Zone, ContainsIncludesSharedEdges) {
    constexpr oZone OUTER{0, 0, 10, 10, 0, 0};
    EXPECT_TRUE(oZoneContains(OUTER, OUTER));
    EXPECT_TRUE(oZoneContains(OUTER, oZone{2, 2, 10, 10, 0, 0}));
    EXPECT_FALSE(oZoneContains(OUTER, oZone{2, 2, 11, 10, 0, 0}));
    EXPECT_FALSE(oZoneContains(OUTER, oZone{-1, 2, 5, 5, 0, 0}));
}

// The new top is y minus the baseline, 100 - 15 = 85; width 100 and height 200 are kept.
TEST(Zone, MoveToPutsTheBaselineAtY) {
    oZone zone = SAMPLE;
    oZoneMoveTo(zone, 0, 100);
    EXPECT_EQ(zone, (oZone{0, 85, 100, 285, 15, 30}));
}

TEST(Zone, Intersect) {
    struct Case {
        const char* name = nullptr;
        oZone a{};
        oZone b{};
        bool overlaps = false;
        oZone out{};
    };
    constexpr Case CASES[] = {
        {"overlap", {0, 0, 10, 10, 0, 0}, {5, 6, 20, 20, 0, 0}, true, {5, 6, 10, 10, 1, 2}},
        {"touching sides do not intersect",
         {0, 0, 10, 10, 0, 0},
         {10, 0, 20, 10, 0, 0},
         false,
         {10, 0, 10, 10, 1, 2}},
        {"touching top and bottom do not intersect",
         {0, 0, 10, 10, 0, 0},
         {0, 10, 10, 20, 0, 0},
         false,
         {0, 10, 10, 10, 1, 2}},
        {"apart", {0, 0, 5, 5, 0, 0}, {8, 8, 9, 9, 0, 0}, false, {8, 8, 5, 5, 1, 2}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // The 99s show that the edges are written even when the answer is false, possibly crossed
        // as in "apart" (left 8, right 5); 1 and 2 show that the offsets are left alone.
        oZone out{99, 99, 99, 99, 1, 2};
        EXPECT_EQ(oZoneIntersect(c.a, c.b, out), c.overlaps);
        EXPECT_EQ(out, c.out);
    }
}

TEST(Zone, IntersectMayWriteIntoAnInput) {
    oZone a{0, 0, 10, 10, 4, 5};
    EXPECT_TRUE(oZoneIntersect(a, oZone{5, 5, 20, 20, 0, 0}, a));
    EXPECT_EQ(a, (oZone{5, 5, 10, 10, 4, 5}));
}

TEST(Zone, ClipAwayStopsAtEdgesBetweenThePointAndTheZone) {
    struct Case {
        const char* name = nullptr;
        oPoint point{};
        oZone other{};
        oZone expected{};
    };
    constexpr oZone ZONE{0, 0, 100, 100, 7, 8};
    // Clipping moves one edge to the near side of the other zone: with the point at x = 50 and the
    // other spanning 10 to 30, left becomes 30.
    constexpr Case CASES[] = {
        {"other left of the point", {50, 50}, {10, 40, 30, 60, 0, 0}, {30, 0, 100, 100, 7, 8}},
        {"other right of the point", {50, 50}, {70, 40, 90, 60, 0, 0}, {0, 0, 70, 100, 7, 8}},
        {"other above the point", {50, 50}, {40, 10, 60, 20, 0, 0}, {0, 20, 100, 100, 7, 8}},
        {"other below the point", {50, 50}, {40, 80, 60, 90, 0, 0}, {0, 0, 100, 80, 7, 8}},
        {"other around the point", {50, 50}, {40, 40, 60, 60, 0, 0}, ZONE},
        {"other outside the zone", {50, 50}, {-30, 40, -10, 60, 0, 0}, ZONE},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        oZone zone = ZONE;
        oZoneClipAway(zone, c.point, c.other);
        EXPECT_EQ(zone, c.expected);
    }
}

} // namespace
} // namespace qv
