#include "display/window_placement.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WindowPlacement, WindowsFromAFileAreMovedOnTheScreenOnlyAsFarAsNeeded) {
    constexpr int32_t W = 1280;
    constexpr int32_t H = 1024;
    struct Case {
        const char* name;
        oZone wanted;
        oZone placed;
    };
    const Case cases[] = {
        {"fits: kept as the file says", {5, 143, 554, 432}, {5, 143, 554, 432}},
        // top 5000, left -2000: the right 100 pixels and the top 60 on the screen.
        {"far below and left", {-2000, 5000, -1451, 5289}, {-449, 964, 100, 1253}},
        {"far right and above", {5000, -2000, 5549, -1711}, {1180, 24, 1729, 313}},
        {"one pixel square", {5, 143, 6, 144}, {5, 143, 205, 263}},
        {"larger than the screen", {0, 30, 3000, 3000}, {0, 30, 1280, 1030}},
        {"just on the screen stays", {-449, 964, 100, 1253}, {-449, 964, 100, 1253}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const oZone placed = PlaceWindowOnScreen(c.wanted, W, H);
        EXPECT_EQ(placed, c.placed)
            << placed.left << " " << placed.top << " " << placed.right << " " << placed.bottom;
        // The title bar's room and at least 100 x 60 pixels are on the screen.
        EXPECT_GE(placed.top, WINDOW_TITLE_BAR_HEIGHT);
        EXPECT_GE(std::min(placed.right, W) - std::max(placed.left, 0), WINDOW_VISIBLE_WIDTH);
        EXPECT_GE(std::min(placed.bottom, H) - std::max(placed.top, 0), WINDOW_VISIBLE_HEIGHT);
        EXPECT_GE(placed.width(), NOTEBOOK_WINDOW_MIN_WIDTH);
        EXPECT_GE(placed.height(), NOTEBOOK_WINDOW_MIN_HEIGHT);
    }
    // Without a screen only the size is mended.
    EXPECT_EQ(PlaceWindowOnScreen({-2000, 5000, -1999, 5001}, 0, 0),
              (oZone{-2000, 5000, -1800, 5120}));
}

} // namespace
} // namespace qv
