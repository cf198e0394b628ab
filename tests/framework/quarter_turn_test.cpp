/*
 * Checks the in-place rotation of points and zones by angles counted in hundredths of a degree, so
 * that 9000 is a quarter turn. Every table row rotates the same start value and compares the whole
 * result. The tested angles that are not a quarter or half turn leave the value as it was.
 */
#include "framework/quarter_turn.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "framework/zone.h"

namespace qv {
namespace {

TEST(QuarterTurn, RotatePoint) {
    struct Case {
        const char* name = nullptr;
        int32_t angle = 0;
        oPoint expected{};
    };
    constexpr Case CASES[] = {
        {"quarter turn", 9000, {5, -2}},
        {"quarter turn back", -9000, {-5, 2}},
        {"half turn", 18000, {-2, -5}},
        {"half turn back", -18000, {-2, -5}},
        {"no turn", 0, {2, 5}},
        {"eighth turn is ignored", 4500, {2, 5}},
        {"full turn is ignored", 36000, {2, 5}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        oPoint point{2, 5};
        // A quarter turn maps (x, y) to (y, -x), so (2, 5) becomes (5, -2).
        oRotatePoint(c.angle, point.x, point.y);
        EXPECT_EQ(point, c.expected);
    }
}

TEST(QuarterTurn, RotateZoneKeepsEdgesOrderedAndOffsets) {
    struct Case {
        const char* name = nullptr;
        int32_t angle = 0;
        oZone expected{};
    };
    // The corner (10, 20) turns to (20, -10), so the edges must be sorted again to keep the
    // smaller y first; the last two members, 3 and 4, do not turn.
    constexpr Case CASES[] = {
        {"quarter turn", 9000, {0, -10, 20, 0, 3, 4}},
        {"quarter turn back", -9000, {-20, 0, 0, 10, 3, 4}},
        {"half turn", 18000, {-10, -20, 0, 0, 3, 4}},
        {"eighth turn is ignored", 4500, {0, 0, 10, 20, 3, 4}},
        {"no turn", 0, {0, 0, 10, 20, 3, 4}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        oZone zone{0, 0, 10, 20, 3, 4};
        oRotateZone(c.angle, zone);
        EXPECT_EQ(zone, c.expected);
    }
}

TEST(QuarterTurn, MostNegativeCoordinateDoesNotOverflow) {
    int32_t x = INT32_MIN;
    int32_t y = 0;
    // The negation of INT32_MIN does not fit in int32_t; the expected result is the same value
    // again.
    oRotatePoint(18000, x, y);
    EXPECT_EQ(x, INT32_MIN);
}

} // namespace
} // namespace qv
