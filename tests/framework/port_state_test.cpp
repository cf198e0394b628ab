/*
 * Checks that PortStateSaver puts back a port's origin, clip and colours when it leaves scope. A
 * RecordingPort stands in for a real port, keeping both the current state and a log of calls. One
 * test compares the state after the scope ends, the other the calls made while restoring.
 */
#include "framework/port_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/colour.h"
#include "framework/zone.h"
#include "support/recording_port.h"

namespace qv {
namespace {

constexpr oColor RED{255, 0, 0, 255};
constexpr oColor GREY{128, 128, 128, 255};

TEST(PortState, RestoresOriginClipAndColours) {
    test::RecordingPort port(100, 50);
    const oZone clipZone{10, 10, 40, 30, 0, 0};
    port.clipToZone(&clipZone);
    port.setColors(&RED, &GREY);
    {
        PortStateSaver saver(port);
        port.setOrigin(-20, 5);
        const oZone inner{0, 10, 5, 20, 0, 0};
        port.clipToZone(&inner);
        port.setColors(nullptr, nullptr);
    }
    EXPECT_EQ(port.bounds, (oZone{0, 0, 100, 50, 0, 0}));
    EXPECT_EQ(port.originX, 0);
    EXPECT_EQ(port.originY, 0);
    EXPECT_EQ(port.clip, clipZone);
    EXPECT_EQ(port.foreColor, RED);
    EXPECT_EQ(port.backColor, GREY);
}

TEST(PortState, UnclippedPortIsResetToItsBounds) {
    test::RecordingPort port(100, 50);
    {
        PortStateSaver saver(port);
        const oZone inner{0, 10, 5, 20, 0, 0};
        port.clipToZone(&inner);
        // Emptying the log here leaves only what the saver's destructor calls, so the expected
        // list also fixes the order: clip first, then colours.
        port.clear();
    }
    const std::vector<std::string> expected{
        "clipToZone(null)",
        "setColors(rgba(0,0,0,255), rgba(255,255,255,255))",
    };
    EXPECT_EQ(port.lines(), expected);
    EXPECT_EQ(port.clip, port.bounds);
}

} // namespace
} // namespace qv
