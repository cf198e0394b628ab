/*
 * Checks clipping of rectangles and segments to a coordinate span of -16384 to 32767. The clip
 * functions overwrite the variables passed to them and return whether anything is left to draw, so
 * each check loads fresh values, calls, then reads the same variables back. Results are compared
 * only where something remains.
 */
#include "x11/x_coordinates.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(XCoordinates, RectanglesAreCutToTheSpanEveryDrawableLiesIn) {
    struct Case {
        const char* name;
        int32_t x, y, w, h;
        bool kept;
        int32_t cx, cy, cw, ch;
    };
    const Case cases[] = {
        {"inside", 10, 20, 30, 40, true, 10, 20, 30, 40},
        {"past the right", 32000, 0, 5000, 10, true, 32000, 0, 767, 10},
        {"far left reaching in", -100000, 5, 100100, 10, true, -16384, 5, 16484, 10},
        {"wholly beyond", 40000, 0, 100, 10, false, 0, 0, 0, 0},
        {"wholly before", -50000, 0, 100, 10, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t x = c.x;
        int32_t y = c.y;
        int32_t w = c.w;
        int32_t h = c.h;
        // The far edge stays put when the near one is cut: x -100000 with width 100100 ends at
        // 100, so starting at -16384 leaves width 16484. ASSERT_EQ ends the whole test here, so
        // later rows don't run after a mismatch.
        ASSERT_EQ(xClipRect(x, y, w, h), c.kept);
        if (c.kept) {
            EXPECT_EQ(x, c.cx);
            EXPECT_EQ(y, c.cy);
            EXPECT_EQ(w, c.cw);
            EXPECT_EQ(h, c.ch);
        }
    }
}

TEST(XCoordinates, SegmentsKeepTheirLineWithinTheRange) {
    // A horizontal rule from far left to far right keeps its height.
    int32_t x1 = -100000;
    int32_t y1 = 50;
    int32_t x2 = 100000;
    int32_t y2 = 50;
    ASSERT_TRUE(xClipSegment(x1, y1, x2, y2));
    EXPECT_EQ(x1, X_CLIP_MIN);
    EXPECT_EQ(x2, X_CLIP_MAX);
    EXPECT_EQ(y1, 50);
    EXPECT_EQ(y2, 50);
    // A diagonal keeps its slope: from (0, 0) to (80000, 40000) ends at (32767, 16384).
    x1 = 0;
    y1 = 0;
    x2 = 80000;
    y2 = 40000;
    ASSERT_TRUE(xClipSegment(x1, y1, x2, y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 32767);
    EXPECT_EQ(y2, 16384);
    // Beyond the range altogether: nothing to draw.
    x1 = 40000;
    y1 = 0;
    x2 = 50000;
    y2 = 10;
    EXPECT_FALSE(xClipSegment(x1, y1, x2, y2));
    // Within the range: untouched.
    x1 = -5;
    y1 = 7;
    x2 = 30000;
    y2 = -30000;
    ASSERT_TRUE(xClipSegment(x1, y1, x2, y2));
    EXPECT_EQ(x1, -5);
    EXPECT_EQ(y2, -30000);
    // Both limits are inclusive, and one value past the maximum is enough to fail the pair.
    EXPECT_TRUE(xFitsCoordinates(X_COORDINATE_MIN, X_COORDINATE_MAX));
    EXPECT_FALSE(xFitsCoordinates(X_COORDINATE_MAX + 1, 0));
}

} // namespace
} // namespace qv
