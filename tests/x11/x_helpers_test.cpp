/*
 * Checks helpers that turn drawing values into what X accepts: dash lengths, device rectangles,
 * and a resolution derived from screen size. The tests need no display connection, since all
 * inputs are plain numbers or a locally built port.
 */
#include "x11/x_helpers.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/graph_port.h"
#include "x11/graphics.h"

namespace qv {
namespace {

TEST(XHelpers, DashBytesAreClampedToOneByte) {
    struct Case {
        const char* name;
        int32_t width;
        LineStyle style;
        std::vector<uint8_t> dashes;
    };
    // Dotted lines use the width and three times the width, dashed lines four times the width
    // twice; the limit of 255 applies after multiplying. Solid gives an empty list.
    const std::vector<Case> cases = {
        {"dotted 1", 1, LineStyle::DASH_DOTTED, {1, 3}},
        {"dashed 2", 2, LineStyle::DASH_DASHED, {8, 8}},
        // 300 would wrap to 44 on the wire.
        {"dotted 100", 100, LineStyle::DASH_DOTTED, {100, 255}},
        // 256 would wrap to 0, which the server refuses.
        {"dashed 64", 64, LineStyle::DASH_DASHED, {255, 255}},
        {"dotted 256", 256, LineStyle::DASH_DOTTED, {255, 255}},
        {"solid", 5, LineStyle::DASH_SOLID, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xDashBytes(c.width, static_cast<int32_t>(c.style)), c.dashes);
    }
}

TEST(XHelpers, DeviceRectClipsNegativeCoordinates) {
    oGraphPort port;
    const DeviceRect r = xZoneToDeviceRect(port, oZone{-10, 5, 20, 15, 0, 0});
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.y, 5);
    EXPECT_EQ(r.height, 10);
    port.originX = 3;
    port.originY = -7;
    // The origin is added before clipping: y runs from 5 - 7 = -2 to 15 - 7 = 8, and cutting at 0
    // leaves height 8.
    const DeviceRect moved = xZoneToDeviceRect(port, oZone{0, 5, 10, 15, 0, 0});
    EXPECT_EQ(moved.x, 3);
    EXPECT_EQ(moved.y, 0);
    EXPECT_EQ(moved.height, 8);
    // The last two fields start as 4 and 9 to show that the conversion overwrites only the four
    // edges; the comparison below ignores those two fields.
    oZone back{0, 0, 0, 0, 4, 9};
    xRectToZone(moved, back);
    EXPECT_EQ(back, (oZone{3, 0, 13, 8, 4, 9}));
    EXPECT_TRUE(xSameZone(back, oZone{3, 0, 13, 8, 0, 0}));
}

TEST(Graphics, ScreenDensityGivesTheResolution) {
    struct Case {
        const char* name;
        int32_t widthPx, widthMm, heightPx, heightMm;
        int32_t dpi;
        int32_t resolution;
    };
    // Density is pixels * 25.4 / millimetres with the fraction dropped: 1280 * 25.4 / 339 is about
    // 95.9, giving 95. The result is held to 72 through 106, and a size of zero millimetres falls
    // back to 96.
    constexpr Case CASES[] = {
        {"test server at -dpi 96", 1280, 339, 1024, 271, 95, 21},
        {"default test server", 1280, 325, 1024, 260, 100, 22},
        {"72 dpi", 720, 254, 720, 254, 72, 15},
        {"low density clamps to 72", 320, 254, 240, 254, 72, 15},
        {"high density clamps to 106", 3840, 300, 2160, 170, 106, 23},
        {"no size reported", 1280, 0, 1024, 0, 96, 21},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const int32_t dpi = xScreenDpi(c.widthPx, c.widthMm, c.heightPx, c.heightMm);
        EXPECT_EQ(dpi, c.dpi);
        EXPECT_EQ(xResolutionForDpi(dpi), c.resolution);
    }
    EXPECT_EQ(xResolutionForDpi(96), 21);
    EXPECT_EQ(xScaleForResolution(21), 1);
    EXPECT_EQ(xScaleForResolution(64), 4);
}

} // namespace
} // namespace qv
