/*
 * Checks how the base port handles colours and calls it does not draw, through a subclass whose
 * `paintZone` logs fills instead of painting them.
 */
#include "x11/native_port.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/colour.h"
#include "framework/zone.h"

namespace qv {
namespace {

// Records the fills that reach the X drawing primitive.
class FillLog final : public oNativePort {
public:
    struct Fill {
        oZone zone;
        oColor color;
    };
    // A null colour is resolved here, so each logged fill holds a real colour that can be
    // compared.
    void paintZone(const oZone& zone, const oColor* color) override {
        fills.push_back({zone, oForeOrDefault(color)});
    }
    std::vector<Fill> fills;
};

// `eraseZone` has to arrive as one `paintZone` call with the same zone and the back colour.
TEST(NativePort, EraseFillsWithTheBackground) {
    FillLog port;
    constexpr oColor GREY{128, 128, 128, 255};
    port.setColors(nullptr, &GREY);
    port.eraseZone(oZone{1, 2, 3, 4, 0, 0});
    ASSERT_EQ(port.fills.size(), 1U);
    EXPECT_EQ(port.fills[0].zone, (oZone{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(port.fills[0].color, GREY);
}

TEST(NativePort, NullColoursSetTheDefaults) {
    FillLog port;
    constexpr oColor RED{255, 0, 0, 255};
    // Red goes in first so that the defaults can be told from colours left unchanged.
    port.setColors(&RED, &RED);
    port.setColors(nullptr, nullptr);
    EXPECT_EQ(port.foreColor, (oColor{0, 0, 0, 255}));
    EXPECT_EQ(port.backColor, (oColor{255, 255, 255, 255}));
}

TEST(NativePort, BracketsAndUnsupportedTextAreQuietNoOps) {
    // Any assertion logged here fails the test.
    FillLog port;
    port.setPort();
    port.unsetPort();
    port.drawRotatedString("a", 0, 1, 2, 9000);
    port.drawAsianString("a", 0, 1, 2);
    EXPECT_TRUE(port.fills.empty());
}

} // namespace
} // namespace qv
