/*
 * Feeds sequences of mouse presses to the double-click detector and compares each answer with the
 * expected one. The detector remembers the previous press between calls, so the order of presses
 * matters and each case has to start from a known state. A second test goes through the entry
 * point that takes a widget and an X event.
 */
#include "x11/double_click.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

// After googletest: Xlib defines None, a name googletest uses.
#include <X11/Xlib.h>

#undef None

namespace qv {
namespace {

struct Press {
    int window;
    uint32_t time;
    int32_t x;
    int32_t y;
    bool doubleClick;
};

struct ClickCase {
    const char* name;
    std::vector<Press> presses;
};

// A pair needs a gap under 250 ms and at most 3 pixels on each axis. A completed pair is used up,
// so a third quick press answers false. Across the clock's wrap, 0x50 - 0xFFFFFFF0 is 96 ms modulo
// 2^32.
TEST(DoubleClick, PairsQuickNearPressesOnOneWidget) {
    const std::vector<ClickCase> cases = {
        {"three_quick_presses",
         {{1, 1000, 5, 5, false}, {1, 1100, 5, 5, true}, {1, 1200, 5, 5, false}}},
        {"four_quick_presses",
         {{1, 1000, 5, 5, false},
          {1, 1100, 5, 5, true},
          {1, 1200, 5, 5, false},
          {1, 1300, 5, 5, true}}},
        {"just_in_time", {{1, 1000, 5, 5, false}, {1, 1249, 5, 5, true}}},
        {"too_slow", {{1, 1000, 5, 5, false}, {1, 1250, 5, 5, false}, {1, 1300, 5, 5, true}}},
        {"three_pixels_away", {{1, 1000, 5, 5, false}, {1, 1010, 8, 2, true}}},
        {"four_pixels_away_in_x", {{1, 1000, 5, 5, false}, {1, 1010, 9, 5, false}}},
        {"four_pixels_away_in_y", {{1, 1000, 5, 5, false}, {1, 1010, 5, 1, false}}},
        {"other_widget_between",
         {{1, 1000, 5, 5, false}, {2, 1010, 5, 5, false}, {1, 1020, 5, 5, false}}},
        {"null_widget_changes_nothing",
         {{1, 1000, 5, 5, false}, {0, 1010, 5, 5, false}, {1, 1020, 5, 5, true}}},
        {"time_wraps", {{1, 0xFFFFFFF0, 5, 5, false}, {1, 0x50, 5, 5, true}}},
        {"time_going_back", {{1, 1000, 5, 5, false}, {1, 900, 5, 5, false}}},
    };
    int windows[3] = {};
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Start each case from a press on a widget it never uses.
        int fresh = 0;
        (void)xIsDoubleClickAt(&fresh, 0, 0, 0);
        for (const Press& p : c.presses) {
            // Only the address tells widgets apart; index 0 is given up to mean null.
            const void* window = p.window == 0 ? nullptr : &windows[p.window];
            EXPECT_EQ(xIsDoubleClickAt(window, p.time, p.x, p.y), p.doubleClick)
                << "press at " << p.time;
        }
    }
}

TEST(DoubleClick, ReadsTimeAndPlaceFromTheButtonEvent) {
    int widgetStandIn = 0;
    // There is no real widget behind this pointer, so the call must not read through it.
    auto* widget = reinterpret_cast<_WidgetRec*>(&widgetStandIn);
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.time = 5000;
    event.xbutton.x = 40;
    event.xbutton.y = 60;
    EXPECT_FALSE(xIsDoubleClick(widget, &event));
    event.xbutton.time = 5100;
    // 43 - 40 is exactly the 3 pixels still allowed.
    event.xbutton.x = 43;
    EXPECT_TRUE(xIsDoubleClick(widget, &event));
    EXPECT_FALSE(xIsDoubleClick(nullptr, &event));
    EXPECT_FALSE(xIsDoubleClick(widget, nullptr));
}

} // namespace
} // namespace qv
