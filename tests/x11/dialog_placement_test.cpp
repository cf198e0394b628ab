/*
 * Checks, case by case, that a dialog is centred on its parent rectangle and then moved to lie on
 * the screen.
 */
#include "x11/dialog_placement.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr ScreenRect SCREEN{0, 0, 1280, 1024};

TEST(DialogPlacement, CentresOnTheParentAndStaysOnTheScreen) {
    struct Case {
        const char* name;
        ScreenRect parent;
        int32_t width;
        int32_t height;
        ScreenRect placed;
    };
    // At the right edge, centring gives x = 1100 + (180 - 400) / 2 = 990, which would end at 1390,
    // so x becomes 1280 - 400 = 880; y = -50 becomes 0.
    const Case cases[] = {
        {"over a window", {100, 50, 600, 400}, 200, 100, {300, 200, 200, 100}},
        {"over the screen", SCREEN, 560, 420, {360, 302, 560, 420}},
        {"window at the right edge", {1100, 0, 180, 100}, 400, 200, {880, 0, 400, 200}},
        {"window off the top left", {-300, -300, 200, 200}, 300, 150, {0, 0, 300, 150}},
        {"dialog larger than the screen", SCREEN, 1400, 1100, {0, 0, 1400, 1100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xCentredPlacement(c.parent, c.width, c.height, SCREEN), c.placed);
    }
}

} // namespace
} // namespace qv
