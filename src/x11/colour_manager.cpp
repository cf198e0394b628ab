/*
 * Keeps one shared colourState, which xApplyVisual rebuilds from a description of the display and
 * the conversion functions then read; until it has run they answer as a monochrome display with
 * white 1 and black 0. For a direct visual it derives a shift and a maximum per channel from the
 * masks, and conversion is arithmetic on those. For a mapped visual it seeds a colour cube with
 * the colormap entries and grows them outward until each cell holds a pixel, so a lookup is one
 * array read. The way back from a pixel uses the same shifts, or a search of the colormap.
 */
#include "x11/colour_manager.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/assert_log.h"
#include "x11/graphics.h"

namespace qv {
namespace {

constexpr int32_t COMPONENT_LEVELS = 256;
constexpr int32_t COMPONENT_MAX = 255;
constexpr int32_t LUMINANCE_BLACK_BELOW = 128;
constexpr int32_t BYTE_BITS = 8;
constexpr int32_t COMPONENT16_BITS = 16;
constexpr int32_t COLOUR_CAP_DIRECT = 0x300;
constexpr int32_t COLOUR_CAP_MAPPED = 0x800;
constexpr int32_t DITHER_AMPLITUDE_BASE = 64;
constexpr long double RED_WEIGHT = 0.299;
constexpr long double GREEN_WEIGHT = 0.587;
constexpr long double BLUE_WEIGHT = 0.114;

// The values index the three-element arrays, and loops run from RED to BLUE, so they must stay
// consecutive from 0.
enum Channel : uint8_t { RED = 0, GREEN = 1, BLUE = 2 };

// A cube with 2^bits cells along each axis. At depth 8, bits is 4, so there are 16 steps per axis
// and 4096 cells, shift8 is 4 and shift16 is 12. Cells are 64 bits wide so that -1 cannot collide
// with a 32-bit pixel value.
struct InverseMap {
    int32_t bits = 0;
    int32_t shift8 = 0;
    int32_t shift16 = 0;
    int32_t max = 0;
    std::vector<int64_t> cells; // -1: not decided yet
    std::vector<MapColour> colours;
    int32_t amplitude = 0;

    // Red takes the highest bits and blue the lowest: with 4 bits, (1, 2, 3) gives 256 + 32 + 3 =
    // 291. Coordinates must lie in 0..max, or they spill into the next field.
    [[nodiscard]] size_t index(int32_t r, int32_t g, int32_t b) const {
        return (static_cast<size_t>(r) << (2 * bits)) | (static_cast<size_t>(g) << bits) |
               static_cast<size_t>(b);
    }
};

struct ColourState {
    ColourMode mode = ColourMode::MONO;
    int32_t depth = 1;
    uint32_t whitePixel = 1;
    uint32_t blackPixel = 0;
    std::array<uint32_t, 3> channelMax{};
    std::array<uint32_t, 3> channelShift{};
    uint32_t pixelBase = 0;
    InverseMap map;
};

// Replaced as a whole by each xApplyVisual, so nothing of an earlier visual survives.
ColourState colourState;

int32_t clampComponent(int32_t v) {
    return std::clamp(v, 0, COMPONENT_MAX);
}

// The colour of a cube cell that several decided neighbours offer: the nearest in
// Manhattan distance, with the coordinates scaled to 2b bits; the first one wins a tie.
int64_t nearestOffered(const InverseMap& map, const std::vector<int64_t>& offered,
                       std::array<int32_t, 3> coord) {
    // Brings both sides to the same range: at 4 bits the scale is 17, so coordinate 15 becomes
    // 255, and the 16-bit components are shifted down by 8 to 0..255.
    const int32_t scale = (1 << map.bits) + 1;
    const int32_t down = COMPONENT16_BITS - 2 * map.bits;
    int64_t best = offered.front();
    int32_t bestDistance = -1;
    for (int64_t pixel : offered) {
        const auto it = std::find_if(map.colours.begin(), map.colours.end(),
                                     [&](const MapColour& c) { return c.pixel == pixel; });
        if (it == map.colours.end()) {
            continue;
        }
        const int32_t distance = std::abs((it->red >> down) - coord[RED] * scale) +
                                 std::abs((it->green >> down) - coord[GREEN] * scale) +
                                 std::abs((it->blue >> down) - coord[BLUE] * scale);
        // The strict comparison makes the order of neighbourValues decide between equal distances.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = pixel;
        }
    }
    return best;
}

// The distinct decided values of a cell's face neighbours, in the order red - 1, red + 1,
// green - 1, green + 1, blue - 1, blue + 1.
std::vector<int64_t> neighbourValues(const InverseMap& map, std::array<int32_t, 3> coord) {
    std::vector<int64_t> offered;
    for (int axis = RED; axis <= BLUE; ++axis) {
        for (int step : {-1, 1}) {
            std::array<int32_t, 3> n = coord;
            n[axis] += step;
            // Cells on a face of the cube have fewer than six neighbours; without this test the
            // index would wrap into another row or leave the array.
            if (n[axis] < 0 || n[axis] > map.max) {
                continue;
            }
            const int64_t v = map.cells[map.index(n[RED], n[GREEN], n[BLUE])];
            if (v >= 0 && std::find(offered.begin(), offered.end(), v) == offered.end()) {
                offered.push_back(v);
            }
        }
    }
    return offered;
}

// Decides one undecided cell into `next` from its neighbours; false when none is decided.
bool growCell(const InverseMap& map, std::array<int32_t, 3> coord, std::vector<int64_t>& next) {
    const std::vector<int64_t> offered = neighbourValues(map, coord);
    if (offered.empty()) {
        return false;
    }
    // A single offer needs no distance search. The result goes into `next`, so cells visited later
    // in this pass do not see it.
    next[map.index(coord[RED], coord[GREEN], coord[BLUE])] =
        offered.size() == 1 ? offered.front() : nearestOffered(map, offered, coord);
    return true;
}

// One growth pass in index order, reading only the current cells; true when every cell is
// decided afterwards.
bool growInverseMap(InverseMap& map) {
    // Growth works on a copy so that each pass spreads colours by one cell only. Written in place,
    // a colour would run along the index order and crowd out nearer ones.
    std::vector<int64_t> next = map.cells;
    bool complete = true;
    const auto side = static_cast<size_t>(map.max) + 1;
    for (size_t i = 0; i < map.cells.size(); ++i) {
        if (map.cells[i] >= 0) {
            continue;
        }
        // The reverse of InverseMap::index: with side 16, cell 291 gives 291 / 256 = 1, 18 % 16 =
        // 2 and 291 % 16 = 3.
        const std::array<int32_t, 3> coord = {static_cast<int32_t>(i / (side * side)),
                                              static_cast<int32_t>((i / side) % side),
                                              static_cast<int32_t>(i % side)};
        // growCell comes first in the condition, since `complete && growCell(...)` would stop
        // deciding cells after the first failure of the pass.
        complete = growCell(map, coord, next) && complete;
    }
    map.cells = std::move(next);
    return complete;
}

int32_t cubeCoordinate(const InverseMap& map, uint16_t component) {
    return std::min(static_cast<int32_t>(component >> map.shift16), map.max);
}

// Builds the inverse map; false when the colormap is empty (nothing to grow from).
bool initInverseMap(const VisualDescription& visual) {
    InverseMap& map = colourState.map;
    map = InverseMap{};
    map.bits = visual.depth / 2;
    map.shift8 = BYTE_BITS - map.bits;
    map.shift16 = COMPONENT16_BITS - map.bits;
    map.max = (1 << map.bits) - 1;
    // At depth 8 this is 64 >> 3 = 8, half the width of a cube cell in 8-bit units, so
    // xDitherTilePixels reaches into adjacent cells.
    map.amplitude = DITHER_AMPLITUDE_BASE >> (visual.depth / 3 + 1);
    map.colours = visual.colormap;
    map.cells.assign(size_t{1} << (3 * map.bits), -1);
    // Without a single seed no cell would ever be decided and the growth loop below would not end.
    if (map.colours.empty()) {
        return false;
    }
    // When two entries fall into the same cell, the later one takes it.
    for (const MapColour& c : map.colours) {
        map.cells[map.index(cubeCoordinate(map, c.red), cubeCoordinate(map, c.green),
                            cubeCoordinate(map, c.blue))] = c.pixel;
    }
    // Ends because each pass decides the face neighbours of decided cells, and the whole cube is
    // connected through faces.
    while (!growInverseMap(map)) {
    }
    return true;
}

// The smallest of the highest levels, not a count of levels: masks of 5, 6 and 5 bits have maxima
// 31, 63 and 31 and give 31.
int32_t channelMinimum() {
    return static_cast<int32_t>(
        std::min({colourState.channelMax[RED], colourState.channelMax[GREEN],
                  colourState.channelMax[BLUE]}));
}

ColourMode applyDirect(const VisualDescription& visual) {
    const std::array<uint32_t, 3> masks = {visual.redMask, visual.greenMask, visual.blueMask};
    // A zero mask has no lowest set bit: countr_zero would answer 32, and shifting a 32-bit value
    // by that much is undefined.
    if (std::find(masks.begin(), masks.end(), 0u) != masks.end()) {
        xAssertFailed(__FILE__, __LINE__, "zero vis mask");
        xgGraph.displayPixelFormat = 0;
        return ColourMode::MONO;
    }
    // Splits each mask into position and range: 0xF800 gives shift 11 and maximum 31, 0x07E0 gives
    // shift 5 and maximum 63. This relies on the bits of a mask being contiguous.
    for (int c = RED; c <= BLUE; ++c) {
        colourState.channelShift[c] = static_cast<uint32_t>(std::countr_zero(masks[c]));
        colourState.channelMax[c] = masks[c] >> colourState.channelShift[c];
    }
    colourState.pixelBase = 0;
    // For shifts that are multiples of 8, the factors put shift / 8 into two-bit fields at bits 6,
    // 4 and 2. Shifts 16, 8 and 0 give 0x300 + 0x80 + 0x10 = 0x390.
    xgGraph.displayPixelFormat = COLOUR_CAP_DIRECT |
                                 static_cast<int32_t>(colourState.channelShift[RED] * 8) |
                                 static_cast<int32_t>(colourState.channelShift[GREEN] * 2) |
                                 static_cast<int32_t>(colourState.channelShift[BLUE] / 2);
    return ColourMode::DIRECT;
}

ColourMode applyMapped(const VisualDescription& visual) {
    xgGraph.displayPixelFormat = COLOUR_CAP_MAPPED;
    if (!initInverseMap(visual)) {
        // Nothing in the colormap to map onto: draw in black and white.
        xgGraph.displayPixelFormat = 0;
        return ColourMode::MONO;
    }
    return ColourMode::MAPPED;
}

} // namespace

int32_t xLuminance(int32_t red, int32_t green, int32_t blue) {
    // The weights are the double constants; only the sum is extended.
    const long double sum = static_cast<long double>(static_cast<double>(RED_WEIGHT)) * red +
                            static_cast<long double>(static_cast<double>(GREEN_WEIGHT)) * green +
                            static_cast<long double>(static_cast<double>(BLUE_WEIGHT)) * blue;
    return static_cast<int32_t>(sum);
}

ColourMode xApplyVisual(const VisualDescription& visual) {
    colourState = ColourState{};
    colourState.depth = visual.depth;
    colourState.whitePixel = visual.whitePixel;
    colourState.blackPixel = visual.blackPixel;
    ColourMode mode = ColourMode::MONO;
    // Tested before the class, because a 1-bit display works as monochrome whatever its visual
    // class.
    if (visual.depth == 1) {
        xgGraph.displayPixelFormat = 0;
    } else if (visual.visualClass == VisualClass::STATIC_COLOR ||
               visual.visualClass == VisualClass::TRUE_COLOR) {
        mode = applyDirect(visual);
    } else if (visual.visualClass == VisualClass::PSEUDO_COLOR) {
        mode = applyMapped(visual);
    } else {
        xAssertFailed(__FILE__, __LINE__, "bad CMgr visual type");
        xgGraph.displayPixelFormat = 0;
        mode = ColourMode::UNSUPPORTED;
    }
    // An unsupported visual is drawn as monochrome with dithering.
    colourState.mode = mode == ColourMode::UNSUPPORTED ? ColourMode::MONO : mode;
    // The caller still learns of UNSUPPORTED although the stored mode is MONO, so xColourMode can
    // differ from this answer.
    return mode;
}

ColourMode xColourMode() {
    return colourState.mode;
}

uint32_t xWhitePixel() {
    return colourState.whitePixel;
}

uint32_t xBlackPixel() {
    return colourState.blackPixel;
}

uint32_t xClearPixel() {
    return colourState.whitePixel;
}

// Components outside 0..255 are clamped, which xDitherTilePixels relies on when it adds its
// offsets.
uint32_t xInverseMapPixel(int32_t red, int32_t green, int32_t blue) {
    const InverseMap& map = colourState.map;
    // The cube exists only after applyMapped has run; in other modes each lookup answers black.
    if (map.cells.empty()) {
        return colourState.blackPixel;
    }
    const int64_t cell =
        map.cells[map.index(clampComponent(red) >> map.shift8, clampComponent(green) >> map.shift8,
                            clampComponent(blue) >> map.shift8)];
    return cell >= 0 ? static_cast<uint32_t>(cell) : colourState.blackPixel;
}

uint32_t xPixelForRGB(int32_t red, int32_t green, int32_t blue) {
    switch (colourState.mode) {
    case ColourMode::MONO:
        // The truncation in xLuminance counts here: grey 128 has luminance 127 and turns black,
        // while grey 129 turns white.
        return xLuminance(red, green, blue) < LUMINANCE_BLACK_BELOW ? colourState.blackPixel
                                                                    : colourState.whitePixel;
    case ColourMode::MAPPED:
        return xInverseMapPixel(red, green, blue);
    case ColourMode::DIRECT: {
        const std::array<int32_t, 3> components = {red, green, blue};
        uint32_t pixel = colourState.pixelBase;
        for (int c = RED; c <= BLUE; ++c) {
            const auto v = static_cast<uint32_t>(clampComponent(components[c]));
            // Scales 0..255 to the levels of the channel, rounding down: with maximum 31, 255
            // gives 255 * 32 / 256 = 31 and 128 gives 16. Adding the shifted parts equals
            // combining their bits, as the channels do not overlap.
            pixel += (v * (colourState.channelMax[c] + 1) / COMPONENT_LEVELS)
                     << colourState.channelShift[c];
        }
        return pixel;
    }
    case ColourMode::UNSUPPORTED:
        break;
    }
    xAssertFailed(__FILE__, __LINE__, "0");
    return colourState.blackPixel;
}

bool xDirectChannelTables(ChannelTables& tables) {
    if (colourState.mode != ColourMode::DIRECT) {
        return false;
    }
    tables.base = colourState.pixelBase;
    for (int c = RED; c <= BLUE; ++c) {
        auto& table = tables.channel[static_cast<size_t>(c)];
        for (uint32_t v = 0; v < table.size(); ++v) {
            // Must stay the same formula as in xPixelForRGB, or pictures and fills of one colour
            // would differ. No clamp is needed, since v is the table index.
            table[v] = (v * (colourState.channelMax[c] + 1) / COMPONENT_LEVELS)
                       << colourState.channelShift[c];
        }
    }
    return true;
}

void xRGBForPixel(uint32_t pixel, int32_t* red, int32_t* green, int32_t* blue) {
    std::array<int32_t, 3> out{};
    switch (colourState.mode) {
    case ColourMode::MAPPED:
        // A pixel that is not in the colormap leaves the result black.
        for (const MapColour& c : colourState.map.colours) {
            if (c.pixel == pixel) {
                out = {c.red >> BYTE_BITS, c.green >> BYTE_BITS, c.blue >> BYTE_BITS};
                break;
            }
        }
        break;
    case ColourMode::DIRECT:
        for (int c = RED; c <= BLUE; ++c) {
            const uint32_t max = colourState.channelMax[c] & 0xFF;
            const uint32_t v =
                ((pixel - colourState.pixelBase) >> colourState.channelShift[c]) & max;
            // Answers the top of the range of 8-bit values that share this level: with maximum 31,
            // level 0 gives 7 and level 31 gives 255. Passing 7 to xPixelForRGB gives level 0
            // again, so the pixel survives the round trip.
            out[c] = static_cast<int32_t>(((v + 1) * COMPONENT_LEVELS) / (max + 1)) - 1;
        }
        break;
    case ColourMode::MONO:
        // Any pixel other than the black one counts as white.
        out.fill(pixel == colourState.blackPixel ? 0 : COMPONENT_MAX);
        break;
    case ColourMode::UNSUPPORTED:
        xAssertFailed(__FILE__, __LINE__, "0");
        break;
    }
    // Callers may pass null for components they do not need.
    if (red != nullptr) {
        *red = out[RED];
    }
    if (green != nullptr) {
        *green = out[GREEN];
    }
    if (blue != nullptr) {
        *blue = out[BLUE];
    }
}

int32_t xGreyOfPixel(uint32_t pixel) {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    xRGBForPixel(pixel, &r, &g, &b);
    return xLuminance(r, g, b);
}

int32_t xColourLevels() {
    constexpr int32_t MONO_LEVELS = 7;
    constexpr int32_t FALLBACK_LEVELS = 2;
    switch (colourState.mode) {
    case ColourMode::MONO:
        return MONO_LEVELS;
    case ColourMode::MAPPED:
        return 1;
    case ColourMode::DIRECT:
        return channelMinimum();
    case ColourMode::UNSUPPORTED:
        break;
    }
    xAssertFailed(__FILE__, __LINE__, "0");
    return FALLBACK_LEVELS;
}

int32_t xDitherLevel(int32_t red, int32_t green, int32_t blue) {
    constexpr double HALF = 0.5;
    // Rounds to the nearest of the ten levels: luminance 127 gives 127 * 9 / 255 + 0.5 = 4.98, so
    // level 4, and 254, the value of full white, still reaches 9.
    const int32_t level = static_cast<int32_t>(xLuminance(red, green, blue) * (DITHER_LEVELS - 1) /
                                                   static_cast<double>(COMPONENT_MAX) +
                                               HALF);
    // Reached when components lie outside 0..255, as they are not clamped before; the clamp keeps
    // the level usable as a pattern index.
    if (level >= DITHER_LEVELS || level < 0) {
        xAssertFailed(__FILE__, __LINE__, "pm < (ulong) DITHER_LEVELS");
        return std::clamp(level, 0, DITHER_LEVELS - 1);
    }
    return level;
}

std::array<uint32_t, 4> xDitherTilePixels(int32_t red, int32_t green, int32_t blue) {
    // The offsets cancel out over the four pixels, so the tile averages to about the wanted
    // colour. With amplitude 8, grey 100 looks up green 108 and 92 in the top row, then red and
    // blue together at 108 and 92 below.
    const int32_t a = colourState.map.amplitude;
    return {xInverseMapPixel(red, green + a, blue), xInverseMapPixel(red, green - a, blue),
            xInverseMapPixel(red + a, green, blue + a), xInverseMapPixel(red - a, green, blue - a)};
}

} // namespace qv
