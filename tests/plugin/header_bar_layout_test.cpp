#include "plugin/header_bar_layout.h"

#include <array>

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr std::array<int32_t, HEADER_BAR_BUTTONS> LABELS{40, 30, 30, 60};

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
    HeaderBarLayout(cache, {0, 0, 700, 11, 0, 0}, left, right, 11, zones, &wider);
    EXPECT_EQ(cache.total, 4 * 71 + 1);
    // The bar's own position moves the zones with it.
    left = 0;
    right = 0;
    HeaderBarLayout(cache, {20, 30, 720, 41, 0, 0}, left, right, 11, zones, nullptr);
    EXPECT_EQ(zones[0].top, 31);
    EXPECT_EQ(zones[0].left, 20 + (700 - 285) / 2 + 1);
}

} // namespace
} // namespace qv
