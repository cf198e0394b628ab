/*
 * Checks colour matching against numbers worked out beforehand, without opening a display. Apart
 * from the luminance test, each test describes a visual by hand, passes it to xApplyVisual and
 * then asks for pixels, levels or colours. xApplyVisual leaves its result in shared state, so the
 * calls after it answer for the last visual applied. Direct, mapped and monochrome visuals are
 * covered, as are descriptions that end in the monochrome fallback.
 */
#include "x11/colour_manager.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"
#include "x11/graphics.h"

namespace qv {
namespace {

VisualDescription trueColour(int32_t depth, uint32_t r, uint32_t g, uint32_t b) {
    VisualDescription v;
    v.visualClass = VisualClass::TRUE_COLOR;
    v.depth = depth;
    v.redMask = r;
    v.greenMask = g;
    v.blueMask = b;
    // The masks share no bits, so their OR sets each channel to its maximum: 0xF800 | 0x07E0 |
    // 0x001F is 0xFFFF.
    v.whitePixel = r | g | b;
    v.blackPixel = 0;
    return v;
}

VisualDescription monochrome() {
    VisualDescription v;
    v.visualClass = VisualClass::STATIC_GRAY;
    v.depth = 1;
    v.whitePixel = 1;
    v.blackPixel = 0;
    return v;
}

// An 8-bit PseudoColor map holding only black (pixel 0) and white (pixel 1).
VisualDescription blackAndWhiteMap() {
    VisualDescription v;
    v.visualClass = VisualClass::PSEUDO_COLOR;
    v.depth = 8;
    v.whitePixel = 1;
    v.blackPixel = 0;
    v.colormap = {{0, 0, 0, 0}, {1, 0xFFFF, 0xFFFF, 0xFFFF}};
    return v;
}

TEST(ColourManager, LuminanceOfEveryGreyIsOneBelowInExtendedPrecision) {
    EXPECT_EQ(xLuminance(0, 0, 0), 0);
    for (int32_t v = 1; v <= 255; ++v) {
        SCOPED_TRACE(v);
        // The fraction is dropped once, after the weighted channels are summed. Dropping it per
        // channel would fail here: with the usual weights 0.299, 0.587 and 0.114, grey 10 would
        // give 2 + 5 + 1 = 8 instead of 9.
        EXPECT_EQ(xLuminance(v, v, v), v - 1);
    }
    EXPECT_EQ(xLuminance(255, 0, 0), 76);
    EXPECT_EQ(xLuminance(0, 255, 0), 149);
    EXPECT_EQ(xLuminance(0, 0, 255), 29);
}

TEST(ColourManager, TrueColour24Bit) {
    EXPECT_EQ(xApplyVisual(trueColour(24, 0xFF0000, 0xFF00, 0xFF)), ColourMode::DIRECT);
    EXPECT_EQ(xgGraph.displayPixelFormat, 0x390);
    EXPECT_EQ(xPixelForRGB(0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(xColourLevels(), 255);
    int32_t r = -1;
    int32_t g = -1;
    int32_t b = -1;
    xRGBForPixel(0x123456, &r, &g, &b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
    EXPECT_EQ(xGreyOfPixel(0x808080), 127);
    // Null outputs are skipped.
    xRGBForPixel(0xFFFFFF, nullptr, &g, nullptr);
    EXPECT_EQ(g, 255);
}

TEST(ColourManager, TrueColour565) {
    EXPECT_EQ(xApplyVisual(trueColour(16, 0xF800, 0x07E0, 0x001F)), ColourMode::DIRECT);
    EXPECT_EQ(xPixelForRGB(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(xPixelForRGB(255, 0, 0), 0xF800u);
    EXPECT_EQ(xPixelForRGB(0, 255, 0), 0x07E0u);
    // The coarsest channel decides: red and blue have 5 bits, hence 31 steps, although green has
    // 63.
    EXPECT_EQ(xColourLevels(), 31);
    int32_t r = -1;
    int32_t g = -1;
    int32_t b = -1;
    xRGBForPixel(0, &r, &g, &b);
    // Bits a channel lacks come back as ones: 5-bit red and blue leave three low bits, giving 7,
    // and 6-bit green leaves two, giving 3. Pixel 0 is therefore not quite black.
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(b, 7);
    xRGBForPixel(0xFFFF, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
}

// Pictures are converted through per-channel tables built from the visual's masks; each
// colour must come out as the pixel xPixelForRGB gives it.
TEST(ColourManager, ChannelTablesGiveThePixelOfEveryColour) {
    const VisualDescription visuals[] = {trueColour(24, 0xFF0000, 0xFF00, 0xFF),
                                         trueColour(16, 0xF800, 0x07E0, 0x001F),
                                         trueColour(24, 0xFF, 0xFF00, 0xFF0000)};
    for (const VisualDescription& visual : visuals) {
        SCOPED_TRACE(visual.redMask);
        ASSERT_EQ(xApplyVisual(visual), ColourMode::DIRECT);
        ChannelTables tables;
        ASSERT_TRUE(xDirectChannelTables(tables));
        for (int32_t v = 0; v < 256; v += 5) {
            const int32_t r = v;
            // Green runs out of step with red, and blue against it, so tables swapped between
            // channels would show: v = 40 gives 40, 27, 215.
            const int32_t g = (v * 7 + 3) % 256;
            const int32_t b = 255 - v;
            EXPECT_EQ(tables.base + tables.channel[0][static_cast<size_t>(r)] +
                          tables.channel[1][static_cast<size_t>(g)] +
                          tables.channel[2][static_cast<size_t>(b)],
                      xPixelForRGB(r, g, b));
        }
    }
    ASSERT_EQ(xApplyVisual(monochrome()), ColourMode::MONO);
    ChannelTables none;
    EXPECT_FALSE(xDirectChannelTables(none));
}

TEST(ColourManager, MonochromeThresholdAndDitherLevels) {
    EXPECT_EQ(xApplyVisual(monochrome()), ColourMode::MONO);
    EXPECT_EQ(xgGraph.displayPixelFormat, 0);
    EXPECT_EQ(xColourLevels(), 7);
    struct Case {
        const char* name;
        int32_t grey;
        uint32_t pixel;
        int32_t level;
    };
    // Luminance is one below the grey, so the threshold of 128 falls between greys 128 and 129.
    // The levels match luminance * 10 / 256 rounded down: 59 gives 2, 127 gives 4, 128 gives 5 and
    // 254 gives 9.
    constexpr Case CASES[] = {
        {"black", 0, 0, 0},
        {"luminance 127 is dark", 128, 0, 4},
        {"luminance 128 is light", 129, 1, 5},
        {"white", 255, 1, 9},
        {"dark grey", 60, 0, 2},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xPixelForRGB(c.grey, c.grey, c.grey), c.pixel);
        EXPECT_EQ(xDitherLevel(c.grey, c.grey, c.grey), c.level);
    }
    int32_t r = -1;
    xRGBForPixel(0, &r, nullptr, nullptr);
    EXPECT_EQ(r, 0);
    xRGBForPixel(1, &r, nullptr, nullptr);
    EXPECT_EQ(r, 255);
}

TEST(ColourManager, BlackAndWhiteColormapSplitsTheCubeByDistance) {
    EXPECT_EQ(xApplyVisual(blackAndWhiteMap()), ColourMode::MAPPED);
    EXPECT_EQ(xgGraph.displayPixelFormat, 0x800);
    EXPECT_EQ(xColourLevels(), 1);
    for (int32_t r = 0; r < 16; ++r) {
        for (int32_t g = 0; g < 16; ++g) {
            for (int32_t b = 0; b < 16; ++b) {
                // Distances with the coordinates scaled to 8 bits (x 17); 765 is odd, so
                // no cell is equally far from both.
                const int32_t toBlack = (r + g + b) * 17;
                const int32_t toWhite =
                    std::abs(255 - r * 17) + std::abs(255 - g * 17) + std::abs(255 - b * 17);
                // The shift puts each coordinate in the top 4 bits, so the loops visit 4096 cells
                // once each. Cell 7,7,8 is 374 from black and 391 from white and stays black;
                // 7,8,8 is 391 and 374 and turns white.
                const uint32_t pixel = xInverseMapPixel(r << 4, g << 4, b << 4);
                EXPECT_EQ(pixel, toWhite < toBlack ? 1u : 0u) << r << "," << g << "," << b;
            }
        }
    }
    int32_t r = -1;
    int32_t g = -1;
    int32_t b = -1;
    xRGBForPixel(1, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255);
    // The 2x2 tile spreads a mid grey over both colours.
    const auto tile = xDitherTilePixels(128, 128, 128);
    EXPECT_EQ(tile[2], 1u);
    EXPECT_EQ(tile[3], 0u);
}

TEST(ColourManager, UnusableVisualsFallBackToMonochrome) {
    {
        qv::test::expectAssertion("zero vis mask");
        EXPECT_EQ(xApplyVisual(trueColour(24, 0xFF0000, 0, 0xFF)), ColourMode::MONO);
        EXPECT_EQ(xColourMode(), ColourMode::MONO);
    }
    VisualDescription empty = blackAndWhiteMap();
    empty.colormap.clear();
    EXPECT_EQ(xApplyVisual(empty), ColourMode::MONO);
    EXPECT_EQ(xPixelForRGB(255, 255, 255), 1u);
}

TEST(ColourManager, UnknownVisualClassIsLoggedAndDrawnMonochrome) {
    qv::test::expectAssertion("bad CMgr visual type");
    VisualDescription grey = monochrome();
    grey.depth = 8;
    grey.whitePixel = 255;
    // The return value reports the refusal while the mode in force becomes MONO; the two differ
    // only in this case here.
    EXPECT_EQ(xApplyVisual(grey), ColourMode::UNSUPPORTED);
    EXPECT_EQ(xColourMode(), ColourMode::MONO);
    // Grey 200 has luminance 199, above the threshold, so it gets the description's own white
    // pixel, 255 here and not 1.
    EXPECT_EQ(xPixelForRGB(200, 200, 200), 255u);
}

} // namespace
} // namespace qv
