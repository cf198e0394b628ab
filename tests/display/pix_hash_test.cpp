#include "display/pix_hash.h"

#include <gtest/gtest.h>

#include "display/draw.h"
#include "support/recording_port.h"

namespace qv {
namespace {

TEST(PixHash, SlotOfAHandleFoldsItsHighBits) {
    // b = a / 4 + (a >> 18), slot = (b + (b >> 8)) mod 256.
    EXPECT_EQ(PixHashIndex(0x1000), (0x400U + 0x4U) % 256U);
    EXPECT_EQ(PixHashIndex(0x40000), (0x10001U + 0x100U) % 256U);
    // 64-bit handles use the same formula on the whole value.
    const uintptr_t high = uintptr_t{0x7F12} << 32;
    const uintptr_t b = high / 4 + (high >> 18);
    EXPECT_EQ(PixHashIndex(high), static_cast<size_t>((b + (b >> 8)) % 256));
}

TEST(PixHash, FixedPointProductsRoundAndClampsDropOutOfRangeValues) {
    struct Case {
        int32_t a;
        int32_t b;
        int32_t product;
    };
    // 1 x 1, 1.5 x -2, 0.5 x 1/4096 (rounds up), and a value given as its 16-bit pattern.
    for (const Case c : {Case{0x1000, 0x1000, 0x1000}, Case{0x1800, -0x2000, -0x3000},
                         Case{0x0800, 1, 1}, Case{0xF000, 0x1000, -0x1000}}) {
        EXPECT_EQ(Fix12Mul(c.a, c.b), c.product) << c.a << " x " << c.b;
    }
    EXPECT_EQ(Fix12Clamp(0x3000), 0x3000);
    EXPECT_EQ(Fix12Clamp(-0x3000), -0x3000);
    EXPECT_EQ(Fix12Clamp(0x3001), FIX12_NONE);
    EXPECT_EQ(Fix12Clamp(-0x3001), FIX12_NONE);
}

TEST(PixHash, WithoutAScreenRowsAreDrawnDirectly) {
    test::RecordingPort port(100, 100);
    _curPort = &port;
    int dummy = 0;
    const auto obj = reinterpret_cast<MathObj>(&dummy);
    EXPECT_TRUE(PixHashBeginDraw(obj, oZone{0, 0, 50, 50, 0, 0}, PIX_DEFAULT_FORMAT));
    PixHashEndDraw();
    EXPECT_EQ(_curPort, &port);
    EXPECT_EQ(PixHashGet(obj), nullptr);
    // While printing the cache is not even looked at.
    _printMode = true;
    _curPort = nullptr;
    EXPECT_TRUE(PixHashBeginDraw(obj, oZone{0, 0, 50, 50, 0, 0}, PIX_DEFAULT_FORMAT));
    _printMode = false;
}

} // namespace
} // namespace qv
