#pragma once

// The colour manager: turns 8-bit red, green and blue into pixel values of the display and
// back. It looks at the default visual once and settles on one of three modes: monochrome
// (1-bit displays, unsupported visuals), colormapped (8-bit PseudoColor, through an inverse
// colour map over the colours already in the default colormap) and direct (TrueColor and
// StaticColor). Fills that the first two cannot show exactly are dithered with small tiles.

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

struct oColor;

enum class ColourMode : uint8_t { UNSUPPORTED = 0, MONO = 1, MAPPED = 2, DIRECT = 3 };

// The X visual classes the manager tells apart (the values of the X protocol).
enum class VisualClass : uint8_t {
    STATIC_GRAY = 0,
    GRAY_SCALE = 1,
    STATIC_COLOR = 2,
    PSEUDO_COLOR = 3,
    TRUE_COLOR = 4,
    DIRECT_COLOR = 5,
};

// One colormap entry with its 16-bit components.
struct MapColour {
    uint32_t pixel = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

// What the manager needs to know of a display, read from X or made up by tests.
struct VisualDescription {
    VisualClass visualClass = VisualClass::TRUE_COLOR;
    int32_t depth = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t whitePixel = 0;
    uint32_t blackPixel = 0;
    std::vector<MapColour> colormap; // PseudoColor only, entry i has pixel i
};

// Number of monochrome dither levels: 0 solid black .. 9 solid white.
constexpr int32_t DITHER_LEVELS = 10;
// The ten 3x3 monochrome patterns, three row bytes each; bit 0 is the leftmost pixel and a
// set bit is drawn black.
constexpr std::array<std::array<uint8_t, 3>, DITHER_LEVELS> MONO_DITHER_ROWS = {{
    {0x07, 0x07, 0x07},
    {0x05, 0x07, 0x07},
    {0x05, 0x07, 0x06},
    {0x01, 0x07, 0x06},
    {0x01, 0x07, 0x02},
    {0x00, 0x07, 0x02},
    {0x00, 0x06, 0x02},
    {0x00, 0x06, 0x00},
    {0x00, 0x02, 0x00},
    {0x00, 0x00, 0x00},
}};

// 0.299 R + 0.587 G + 0.114 B with the constants as doubles, summed in extended precision
// and truncated: an exact grey v >= 1 gives v - 1.
[[nodiscard]] int32_t xLuminance(int32_t red, int32_t green, int32_t blue);

// Sets the manager up for a display; answers the mode (UNSUPPORTED for an unknown visual
// class, which then works as monochrome). Also sets xgGraph's display pixel format.
ColourMode xApplyVisual(const VisualDescription& visual);
// Reads the default visual of the open display and applies it.
ColourMode xAnalyseVisual();
// xAnalyseVisual, the monochrome dither patterns and the colour image atlas. False for an
// unsupported visual.
bool xColourInit();

[[nodiscard]] ColourMode xColourMode();
[[nodiscard]] uint32_t xWhitePixel();
[[nodiscard]] uint32_t xBlackPixel();
// The pixel of colours whose alpha byte is 0.
[[nodiscard]] uint32_t xClearPixel();

[[nodiscard]] uint32_t xPixelForRGB(int32_t red, int32_t green, int32_t blue);

// On a direct-colour visual, the pixel of (r, g, b) is base + red[r] + green[g] + blue[b]:
// each table places the component's levels under its channel mask, as xPixelForRGB does.
// Converting a picture through them costs three lookups a pixel.
struct ChannelTables {
    uint32_t base = 0;
    std::array<std::array<uint32_t, 256>, 3> channel{};
};
// The tables of the present visual; false (and nothing filled) unless it is direct colour.
[[nodiscard]] bool xDirectChannelTables(ChannelTables& tables);
[[nodiscard]] uint32_t xPixelForColor(const oColor* colour);
void xRGBForPixel(uint32_t pixel, int32_t* red, int32_t* green, int32_t* blue);
[[nodiscard]] int32_t xGreyOfPixel(uint32_t pixel);
// Levels per channel: 7 monochrome, 1 colormapped, the smallest channel maximum direct.
[[nodiscard]] int32_t xColourLevels();
// Red, green and blue bytes equal; alpha is not compared.
[[nodiscard]] bool xSameRGB(const oColor& a, const oColor& b);

// Monochrome: the dither pattern level (0..9) of a colour.
[[nodiscard]] int32_t xDitherLevel(int32_t red, int32_t green, int32_t blue);
// Colormapped: the four pixels of the 2x2 tile (top left, top right, bottom left,
// bottom right).
[[nodiscard]] std::array<uint32_t, 4> xDitherTilePixels(int32_t red, int32_t green, int32_t blue);
// The tile pixmap for a fill on monochrome and colormapped displays; 0 in direct mode.
[[nodiscard]] unsigned long xDitherTile(const oColor* colour);

// Colormapped mode: the inverse map cell of 8-bit components (for tests and the tile).
[[nodiscard]] uint32_t xInverseMapPixel(int32_t red, int32_t green, int32_t blue);

} // namespace qv
