/*
 * Checks the arithmetic that places the header bar's buttons between a left and a right picture,
 * using plain numbers for the label widths. Each test runs a layout into a HeaderBarCache first,
 * because the button widths and their total are kept there for later layouts and for hit tests.
 * The picture widths go in as wanted and come back as kept. Hit tests start from the wanted widths
 * again and must still agree with the zones that the layout produced.
 */
#include "plugin/header_bar_layout.h"

#include <array>

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr std::array<int32_t, HEADER_BAR_BUTTONS> LABELS{40, 30, 30, 60};

// Each button is its label plus 20. The total of 245 is 60 + 50 + 50 + 80 plus five one-pixel
// frame lines, one before each button and one after the last.
TEST(HeaderBarLayout, ButtonsAreTheirLabelsPlusPadding) {
    HeaderBarCache cache;
    int32_t left = 100;
    int32_t right = 100;
    std::array<oZone, HEADER_BAR_BUTTONS> zones{};
    HeaderBarLayout(cache, {0, 0, 600, 11, 0, 0}, left, right, 11, zones, &LABELS);
    EXPECT_EQ(cache.buttonWidths, (std::array<int32_t, HEADER_BAR_BUTTONS>{60, 50, 50, 80}));
    EXPECT_EQ(cache.total, 245);
    EXPECT_EQ(cache.lastWidth, 600);
    // Centred between the pictures: x = 100 + (600 - 200 - 245) / 2 = 177.
    EXPECT_EQ(zones[0], (oZone{178, 1, 238, 10, 0, 0}));
    EXPECT_EQ(zones[1], (oZone{239, 1, 289, 10, 0, 0}));
    EXPECT_EQ(zones[3].right, 178 + 60 + 1 + 50 + 1 + 50 + 1 + 80);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 100);
}

struct NarrowCase {
    int32_t width;
    int32_t left;
    int32_t right;
    int32_t keptLeft;
    int32_t keptRight;
};

// The pictures share the bar width less the buttons' 245. At 380 that leaves 135, so the right
// picture drops from 40 to 35; at 300 it leaves 55, so the right one reaches 0 before the left
// shrinks to 55.
TEST(HeaderBarLayout, NarrowBarsShrinkTheRightPictureFirst) {
    const std::array<NarrowCase, 4> cases{{
        {380, 100, 40, 100, 35},
        {300, 100, 20, 55, 0},
        // The right picture alone wider than the room: the same rule, not a start past it.
        {300, 10, 200, 10, 45},
        // Narrower than the buttons: nothing is left for the pictures.
        {200, 100, 100, 0, 0},
    }};
    for (const NarrowCase& one : cases) {
        SCOPED_TRACE(one.width);
        HeaderBarCache cache;
        int32_t left = one.left;
        int32_t right = one.right;
        std::array<oZone, HEADER_BAR_BUTTONS> zones{};
        HeaderBarLayout(cache, {0, 0, one.width, 11, 0, 0}, left, right, 11, zones, &LABELS);
        EXPECT_EQ(left, one.keptLeft);
        EXPECT_EQ(right, one.keptRight);
        // With no slack to centre, the first button follows the kept left picture and one frame
        // line. This holds at width 200 too, where the slack is negative and must not pull the
        // buttons left.
        EXPECT_EQ(zones[0].left, one.keptLeft + 1);
    }
}

TEST(HeaderBarLayout, WidthsAreMeasuredAgainOnlyWhenTheBarWidthChanges) {
    HeaderBarCache cache;
    int32_t left = 0;
    int32_t right = 0;
    std::array<oZone, HEADER_BAR_BUTTONS> zones{};
    HeaderBarLayout(cache, {0, 0, 600, 11, 0, 0}, left, right, 11, zones, &LABELS);
    const std::array<int32_t, HEADER_BAR_BUTTONS> wider{50, 50, 50, 50};
    HeaderBarLayout(cache, {0, 0, 600, 11, 0, 0}, left, right, 11, zones, &wider);
    EXPECT_EQ(cache.total, 245);
    // A click lays out without labels: the cached widths stay.
    HeaderBarLayout(cache, {0, 0, 700, 11, 0, 0}, left, right, 11, zones, nullptr);
    EXPECT_EQ(cache.total, 245);
    // The bar is already 700 wide here, yet the labels are measured. The call without labels must
    // therefore not count as a measurement at 700, or the total would stay 245.
    HeaderBarLayout(cache, {0, 0, 700, 11, 0, 0}, left, right, 11, zones, &wider);
    EXPECT_EQ(cache.total, 4 * 71 + 1);
    // The bar's own position moves the zones with it.
    left = 0;
    right = 0;
    HeaderBarLayout(cache, {20, 30, 720, 41, 0, 0}, left, right, 11, zones, nullptr);
    EXPECT_EQ(zones[0].top, 31);
    EXPECT_EQ(zones[0].left, 20 + (700 - 285) / 2 + 1);
}

TEST(HeaderBarHit, ClicksFindTheButtonOrThePictureUnderThem) {
    HeaderBarCache cache;
    int32_t left = 100;
    int32_t right = 100;
    std::array<oZone, HEADER_BAR_BUTTONS> zones{};
    const oZone bar{0, 0, 600, 11, 0, 0};
    HeaderBarLayout(cache, bar, left, right, 11, zones, &LABELS);
    struct Case {
        oPoint point;
        int32_t index;
    };
    // Buttons [178,238), [239,289), [290,340), [341,421), rows 1 to 10; the picture's inner
    // part [1,99) x [1,11).
    const std::array<Case, 11> cases{{
        {{178, 5}, 0},
        {{237, 9}, 0},
        {{238, 5}, -1}, // the black frame between two buttons
        {{239, 5}, 1},
        {{300, 5}, 2},
        {{420, 5}, 3},
        {{421, 5}, -1},
        {{200, 0}, -1}, // the frame above the buttons
        {{1, 5}, HEADER_BAR_PICTURE},
        {{98, 10}, HEADER_BAR_PICTURE},
        {{99, 5}, -1},
    }};
    for (const Case& one : cases) {
        SCOPED_TRACE(testing::Message() << one.point.x << "," << one.point.y);
        const HeaderBarTarget hit = HeaderBarHit(cache, bar, 100, 100, 12, one.point);
        EXPECT_EQ(hit.index, one.index);
        // Only button indices may look into zones; -1 would read outside the array.
        if (one.index >= 0 && one.index < static_cast<int32_t>(HEADER_BAR_BUTTONS)) {
            EXPECT_EQ(hit.zone, zones[static_cast<size_t>(one.index)]);
        }
    }
}

// The hit test gets the wanted widths 100 and 20, not the kept ones, so it has to shrink them by
// the layout's rule to find the picture's edge at 55.
TEST(HeaderBarHit, ANarrowBarHitsThePictureItKept) {
    HeaderBarCache cache;
    int32_t left = 100;
    int32_t right = 20;
    std::array<oZone, HEADER_BAR_BUTTONS> zones{};
    const oZone bar{0, 0, 300, 11, 0, 0};
    HeaderBarLayout(cache, bar, left, right, 11, zones, &LABELS);
    ASSERT_EQ(left, 55);
    // The picture keeps 55 pixels: the first button starts right after them.
    EXPECT_EQ(HeaderBarHit(cache, bar, 100, 20, 12, {53, 5}).index, HEADER_BAR_PICTURE);
    EXPECT_EQ(HeaderBarHit(cache, bar, 100, 20, 12, {56, 5}).index, 0);
}

} // namespace
} // namespace qv
