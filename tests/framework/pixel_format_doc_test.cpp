/*
 * Tests the pixel format word and the conversions built on it. A format holds a byte index for
 * each colour component plus flags for depth, colour, alpha and the display; by these indexes
 * colours are packed into integers and unpacked again, and single pixels or rows of bytes are
 * converted from one format to another. The display's own format sits in the global xgGraph, so a
 * test that changes it does so through DisplayFormatScope, which puts the old value back for later
 * tests.
 */
#include "framework/pixel_format.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "framework/colour.h"
#include "framework/zone.h"
#include "support/assertion_expectations.h"
#include "x11/graphics.h"

namespace qv {
namespace {

// Red at byte 0, green 1, blue 2, alpha 3, 32 bits per pixel with alpha.
constexpr uint32_t RGBA_BYTES = (0U << OCC_RED_SHIFT) | (1U << OCC_GREEN_SHIFT) |
                                (2U << OCC_BLUE_SHIFT) | (3U << OCC_ALPHA_SHIFT) | OCC_COLOR |
                                OCC_32BIT | OCC_ALPHA;
// Blue at byte 0, green 1, red 2, 24 bits per pixel.
constexpr uint32_t BGR_BYTES = (2U << OCC_RED_SHIFT) | (1U << OCC_GREEN_SHIFT) | OCC_COLOR;

// Restores the display format a test changes.
class DisplayFormatScope {
public:
    explicit DisplayFormatScope(uint32_t format)
        : saved(xgGraph.displayPixelFormat) {
        // The old value is already in saved, since the initialiser list runs before this body.
        xgGraph.displayPixelFormat = static_cast<int32_t>(format);
    }
    ~DisplayFormatScope() { xgGraph.displayPixelFormat = saved; }
    // A copy would restore the global a second time, perhaps after another scope had set it.
    DisplayFormatScope(const DisplayFormatScope&) = delete;
    DisplayFormatScope& operator=(const DisplayFormatScope&) = delete;
    DisplayFormatScope(DisplayFormatScope&&) = delete;
    DisplayFormatScope& operator=(DisplayFormatScope&&) = delete;

private:
    int32_t saved = 0;
};

TEST(PixelFormat, BitsPerPixelByPriority) {
    struct Case {
        const char* name = nullptr;
        uint32_t format = 0;
        int32_t bits = 0;
    };
    // The 8-bit flag beats the 16-bit flag, which beats colour. Colour alone is 24 bits, whereas
    // OCC_TRUE_COLOR_24 takes 32 despite its name. Alpha does not count as depth, so on its own it
    // gives 1 like an empty format.
    constexpr Case CASES[] = {
        {"true colour display", OCC_TRUE_COLOR_24, 32},
        {"colormapped", OCC_8BIT, 8},
        {"8 bit wins over 16 and colour", OCC_8BIT | OCC_16BIT | OCC_COLOR, 8},
        {"16 bit", OCC_16BIT | OCC_COLOR, 16},
        {"packed colour", OCC_COLOR, 24},
        {"monochrome", 0, 1},
        {"alpha alone is monochrome", OCC_ALPHA, 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oBitsPerPixel(c.format), c.bits);
    }
}

TEST(PixelFormat, FormatsCompareOnTheirLowThirteenBits) {
    // The display flag lies above the compared bits and alpha within them, so alpha alone makes
    // two formats differ.
    EXPECT_TRUE(oSameFormat(OCC_TRUE_COLOR_24, OCC_TRUE_COLOR_24 | OCC_DISPLAY));
    EXPECT_FALSE(oSameFormat(OCC_TRUE_COLOR_24, OCC_TRUE_COLOR_24 | OCC_ALPHA));
    EXPECT_TRUE(occIsColor(OCC_TRUE_COLOR_24));
    EXPECT_FALSE(occIsColor(OCC_8BIT));
}

TEST(PixelFormat, RGBAToPixelShiftsByByteIndex) {
    struct Case {
        const char* name = nullptr;
        oColor color{};
        uint32_t format = 0;
        uint32_t pixel = 0;
    };
    // Each component is shifted by 8 times its byte index: with RGBA_BYTES, 0x11, 0x22 << 8, 0x33
    // << 16 and 0x44 << 24 make 0x44332211. BGR_BYTES names no blue index because it is 0. In the
    // last case all three colours have index 0, so 0x10, 0x01 and 0x02 merge into 0x13 and alpha
    // is left out.
    constexpr Case CASES[] = {
        {"alpha ignored without 0x400", {0x11, 0x22, 0x33, 0x44}, OCC_TRUE_COLOR_24, 0x112233},
        {"alpha placed with 0x400", {0x11, 0x22, 0x33, 0x44}, RGBA_BYTES, 0x44332211},
        {"reversed bytes", {0x11, 0x22, 0x33, 0x44}, BGR_BYTES, 0x112233},
        {"all at byte 0 combine", {0x10, 0x01, 0x02, 0xFF}, OCC_COLOR, 0x13},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oRGBAToPixel(c.color, c.format), c.pixel);
    }
}

TEST(PixelFormat, DisplayFormatStandsInForTheDisplayBit) {
    const DisplayFormatScope display(RGBA_BYTES);
    // The flag is passed without any indexes, so a result in RGBA_BYTES order shows that the
    // global was consulted.
    EXPECT_EQ(oRGBAToPixel(oColor{0x11, 0x22, 0x33, 0x44}, OCC_DISPLAY), 0x44332211U);
    oColor back;
    oPixelToRGBA(back, 0x44332211U, OCC_DISPLAY);
    EXPECT_EQ(back, (oColor{0x11, 0x22, 0x33, 0x44}));
}

TEST(PixelFormat, PixelToRGBAIsTheInverse) {
    oColor out;
    // Without the alpha flag the top byte 0xAA is ignored and the colour comes out opaque.
    oPixelToRGBA(out, 0xAA112233U, OCC_TRUE_COLOR_24);
    EXPECT_EQ(out, (oColor{0x11, 0x22, 0x33, 255}));
    oPixelToRGBA(out, 0x44332211U, RGBA_BYTES);
    EXPECT_EQ(out, (oColor{0x11, 0x22, 0x33, 0x44}));
}

TEST(PixelFormat, ConvertPixelMovesComponentsAndAlpha) {
    struct Case {
        const char* name = nullptr;
        uint32_t dstFormat = 0;
        std::array<uint8_t, 4> src{};
        uint32_t srcFormat = 0;
        std::array<uint8_t, 4> expected{};
    };
    // Byte 3 is what sets the cases apart. A 24-bit target leaves it at the 0xEE filled in
    // beforehand, a target with alpha gets 0xFF when the source has none (its 0x99 is ignored),
    // and between two alpha formats it is copied.
    constexpr Case CASES[] = {
        {"RGBA to BGR keeps the spare byte",
         BGR_BYTES,
         {0x11, 0x22, 0x33, 0x44},
         RGBA_BYTES,
         {0x33, 0x22, 0x11, 0xEE}},
        {"BGR to RGBA makes it opaque",
         RGBA_BYTES,
         {0x33, 0x22, 0x11, 0x99},
         BGR_BYTES,
         {0x11, 0x22, 0x33, 0xFF}},
        {"RGBA to RGBA copies alpha",
         RGBA_BYTES,
         {0x01, 0x02, 0x03, 0x04},
         RGBA_BYTES,
         {0x01, 0x02, 0x03, 0x04}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 4> dst{0xEE, 0xEE, 0xEE, 0xEE};
        oConvertPixel(dst.data(), c.dstFormat, c.src.data(), c.srcFormat);
        EXPECT_EQ(dst, c.expected);
    }
}

TEST(PixelFormat, ConvertRowsStepsByPixelSizeAndStride) {
    // Two rows of two RGBA pixels, rows 10 bytes apart; into BGR rows 8 bytes apart.
    const std::vector<uint8_t> src{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16};
    // 8 bytes to reach the second row and 2 * 3 for its pixels make 14: the last row needs no
    // padding. The source likewise has 10 + 2 * 4 = 18 bytes.
    std::vector<uint8_t> dst(14, 0);
    oConvertPixelRows(dst, 8, BGR_BYTES, src, 10, RGBA_BYTES, oSize{2, 2}, oConvertPixel);
    // Blue first turns 1 2 3 into 3 2 1, and the alpha 4 is dropped. The two zeros are the gap
    // between the rows, which stays untouched.
    const std::vector<uint8_t> expected{3, 2, 1, 7, 6, 5, 0, 0, 11, 10, 9, 15, 14, 13};
    EXPECT_EQ(dst, expected);
}

TEST(PixelFormat, ConvertRowsRefusesRowsPastTheBuffer) {
    const std::vector<uint8_t> src(16, 1);
    // Two rows of 8 bytes need 16, so this buffer is one byte short.
    std::vector<uint8_t> dst(15, 0);
    test::expectAssertion("pixel rows fit their buffers");
    oConvertPixelRows(dst, 8, RGBA_BYTES, src, 8, RGBA_BYTES, oSize{2, 2}, oConvertPixel);
    // The sizes are checked before anything is written: even the first row, which would fit, is
    // left alone.
    EXPECT_EQ(dst, std::vector<uint8_t>(15, 0));
}

} // namespace
} // namespace qv
