/*
 * Checks the arithmetic between a scrolled panorama, measured in points, and a scroll bar whose
 * full range is 10000. The functions take plain numbers and return plain numbers, so no window is
 * needed. Tables and single calls cover the proportions, the limits at both ends and the scrolling
 * caused by dragging outside the view.
 */
#include "framework/scroll_bars.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ScrollBars, ScaleFollowsThePanorama) {
    struct Case {
        const char* name = nullptr;
        int32_t panorama = 0;
        int32_t visible = 0;
        int32_t value = 0;
        int32_t resolution = 0;
        ScrollBarScale expected;
    };
    // The first row gives slider 500 * 10000 / 20000 = 250, increment 16 * 10000 / 20000 = 8 and a
    // page step of nine tenths of the slider, 225. The value is already in bar units and may reach
    // 10000 - slider at most, hence 7500 in the third row.
    constexpr Case CASES[] = {
        {"arrow step of 16 points", 20000, 500, 0, 16, {250, 8, 225, 0}},
        {"narrow panorama fills the bar", 300, 500, 4000, 21, {10000, 700, 9000, 0}},
        {"value kept below range - slider", 1000, 250, 9000, 21, {2500, 210, 2250, 7500}},
        {"tiny slider is at least 1", 10'000'000, 100, 0, 21, {1, 1, 1, 0}},
        {"page step is at least one arrow step", 2000, 2, 0, 21, {10, 105, 105, 0}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const ScrollBarScale s = xScrollBarScale(c.panorama, c.visible, c.value, c.resolution);
        EXPECT_EQ(s.slider, c.expected.slider);
        EXPECT_EQ(s.increment, c.expected.increment);
        EXPECT_EQ(s.pageIncrement, c.expected.pageIncrement);
        EXPECT_EQ(s.value, c.expected.value);
    }
}

TEST(ScrollBars, PositionsAndValuesConvert) {
    EXPECT_EQ(xScrollBarValueFor(333, 1000, 2500), 3330);
    // 900 of 1000 would be 9000, but a slider of 2500 leaves 7500 as the highest value.
    EXPECT_EQ(xScrollBarValueFor(900, 1000, 2500), 7500);
    EXPECT_EQ(xScrollBarValueFor(-5, 1000, 2500), 0);
    // Large panoramas: the product exceeds 32 bits.
    EXPECT_EQ(xScrollPositionFromBar(9999, 2'000'000), 1'999'800);
    // The fraction is dropped: 333.3 becomes 333.
    EXPECT_EQ(xScrollPositionFromBar(3333, 1000), 333);
    EXPECT_EQ(xClampScrollPosition(50, 300, 500), 0);
    EXPECT_EQ(xClampScrollPosition(900, 1000, 400), 600);
    EXPECT_EQ(xClampScrollPosition(-3, 1000, 400), 0);
}

TEST(ScrollBars, BottomIsTheLastTenPixels) {
    // 590 + 400 leaves exactly 10 of the 1000 below the view; 589 leaves 11.
    EXPECT_TRUE(xScrolledToBottom(590, 1000, 400));
    EXPECT_FALSE(xScrolledToBottom(589, 1000, 400));
    // A panorama that fits the view is never "at the bottom".
    EXPECT_FALSE(xScrolledToBottom(0, 400, 400));
}

TEST(ScrollBars, DraggingOutsideScrollsByDistanceTimesIncrement) {
    struct Case {
        const char* name = nullptr;
        int32_t pointer = 0;
        int32_t position = 0;
        int32_t room = 0;
        int32_t expected = 0;
    };
    // Axis of 300 pixels, increment 8.
    constexpr Case CASES[] = {
        {"20 below scrolls on by 160", 320, 100, 5000, -160},
        {"stops at the end", 320, 100, 60, -60},
        {"nothing left below", 320, 100, 0, 0},
        {"10 above scrolls back by 80", -10, 1000, 0, 80},
        {"not past the start", -10, 50, 0, 50},
        {"inside does nothing", 150, 100, 100, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // The distance beyond the axis times 8 is the wish, and the sign is negative when
        // scrolling on. The room caps the way on and the position the way back: 10 above wants 80,
        // but position 50 allows only 50.
        EXPECT_EQ(xAutoScrollAmount(c.pointer, 300, c.position, c.room, 8), c.expected);
    }
}

} // namespace
} // namespace qv
