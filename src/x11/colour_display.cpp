// The colour manager's side on the X server: reading the default visual and colormap, the
// monochrome dither pattern pixmaps and the colormapped dither tile.

#include <array>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/assert_log.h"
#include "framework/colour.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/image_atlas.h"

namespace qv {
namespace {

// Reads the default visual into a description, from which xApplyVisual picks the colour mode, and
// builds the pixmaps that imitate colours the screen cannot show directly. Initialisation analyses
// the visual first, because that step also fills the screen fields of xgGraph which the pixmap
// code reads. Later xDitherTile chooses by mode between fixed monochrome patterns and one
// repainted tile. Both kinds live in the shared `tiles` and are reused between calls.
constexpr int TILE_SIDE = 2;
constexpr int PATTERN_SIDE = 3;

// Zero or null marks an entry not made yet. Callers receive these pixmap ids but must not free
// them, since the same ids are handed out again.
struct DisplayTiles {
    std::array<Pixmap, DITHER_LEVELS> patterns{};
    Pixmap tile = 0;
    XImage* tileImage = nullptr;
};

DisplayTiles tiles;

// Needs an open display; xAnalyseVisual checks that before calling.
VisualDescription describeDefaultVisual() {
    Display* d = xDisplay();
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    VisualDescription out;
    out.visualClass = static_cast<VisualClass>(visual->c_class);
    out.depth = DefaultDepth(d, screen);
    out.redMask = static_cast<uint32_t>(visual->red_mask);
    out.greenMask = static_cast<uint32_t>(visual->green_mask);
    out.blueMask = static_cast<uint32_t>(visual->blue_mask);
    out.whitePixel = static_cast<uint32_t>(WhitePixel(d, screen));
    out.blackPixel = static_cast<uint32_t>(BlackPixel(d, screen));
    if (out.visualClass == VisualClass::PSEUDO_COLOR) {
        std::vector<XColor> colours(static_cast<size_t>(visual->map_entries));
        // XQueryColors looks up the pixel set in each entry and fills in its red, green and blue,
        // so the indexes must be stored first. A map of 256 entries asks for pixels 0 to 255.
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i].pixel = i;
        }
        XQueryColors(d, DefaultColormap(d, screen), colours.data(),
                     static_cast<int>(colours.size()));
        for (const XColor& c : colours) {
            out.colormap.push_back({static_cast<uint32_t>(c.pixel), c.red, c.green, c.blue});
        }
    }
    xgGraph.screenNumber = screen;
    xgGraph.screen = ScreenOfDisplay(d, screen);
    xgGraph.visual = visual;
    xgGraph.rootWindow = RootWindow(d, screen);
    return out;
}

// Levels that already have a pixmap are skipped, so a repeated call makes only the absent ones.
void makeMonoPatterns() {
    Display* d = xDisplay();
    const int screen = xgGraph.screenNumber;
    for (int level = 0; level < DITHER_LEVELS; ++level) {
        if (tiles.patterns[level] != 0) {
            continue;
        }
        // One byte per 3-pixel row (rows pad to 8 bits); set bits take the foreground.
        std::array<char, PATTERN_SIDE> rows{};
        for (int r = 0; r < PATTERN_SIDE; ++r) {
            rows[r] = static_cast<char>(MONO_DITHER_ROWS[level][r]);
        }
        tiles.patterns[level] = XCreatePixmapFromBitmapData(
            d, RootWindow(d, screen), rows.data(), PATTERN_SIDE, PATTERN_SIDE, xBlackPixel(),
            xWhitePixel(), static_cast<unsigned>(DefaultDepth(d, screen)));
    }
}

// Every call repaints the same 2 by 2 pixmap, so the result shows colour `c` only until the next
// call.
Pixmap mappedTile(const oColor& c) {
    Display* d = xDisplay();
    const int screen = xgGraph.screenNumber;
    if (tiles.tile == 0) {
        const auto depth = static_cast<unsigned>(DefaultDepth(d, screen));
        tiles.tile = XCreatePixmap(d, RootWindow(d, screen), TILE_SIDE, TILE_SIDE, depth);
        // Reading the new pixmap back gives an XImage in the server's own pixel layout. Its
        // undefined contents do not matter, as all four pixels are set below.
        tiles.tileImage = XGetImage(d, tiles.tile, 0, 0, TILE_SIDE, TILE_SIDE, AllPlanes, ZPixmap);
    }
    if (tiles.tileImage == nullptr) {
        return 0;
    }
    const std::array<uint32_t, 4> pixels = xDitherTilePixels(c.red, c.green, c.blue);
    XPutPixel(tiles.tileImage, 0, 0, pixels[0]);
    XPutPixel(tiles.tileImage, 1, 0, pixels[1]);
    XPutPixel(tiles.tileImage, 0, 1, pixels[2]);
    XPutPixel(tiles.tileImage, 1, 1, pixels[3]);
    // XPutPixel changes only the client's copy; this sends it to the pixmap.
    XPutImage(d, tiles.tile, DefaultGC(d, screen), tiles.tileImage, 0, 0, 0, 0, TILE_SIDE,
              TILE_SIDE);
    return tiles.tile;
}

} // namespace

ColourMode xAnalyseVisual() {
    if (xDisplay() == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "xgGraph.xoDisplay");
        return ColourMode::UNSUPPORTED;
    }
    return xApplyVisual(describeDefaultVisual());
}

bool xColourInit() {
    const ColourMode mode = xAnalyseVisual();
    // Without a display the mode is also UNSUPPORTED, which would lead into makeMonoPatterns and
    // its X calls, so this must come first.
    if (xDisplay() == nullptr) {
        return false;
    }
    if (mode == ColourMode::UNSUPPORTED || mode == ColourMode::MONO) {
        makeMonoPatterns();
    }
    // The image atlas is made when a picture of it is first drawn, not here: start-up shows
    // its first window sooner.
    return mode != ColourMode::UNSUPPORTED;
}

uint32_t xPixelForColor(const oColor* colour) {
    if (colour == nullptr) {
        return xBlackPixel();
    }
    return xPixelForRGB(colour->red, colour->green, colour->blue);
}

bool xSameRGB(const oColor& a, const oColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

unsigned long xDitherTile(const oColor* colour) {
    if (colour == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "c");
        return 0;
    }
    switch (xColourMode()) {
    case ColourMode::MONO:
        // Makes the patterns on first use if initialisation did not.
        if (tiles.patterns[0] == 0 && xDisplay() != nullptr) {
            makeMonoPatterns();
        }
        return tiles.patterns[xDitherLevel(colour->red, colour->green, colour->blue)];
    case ColourMode::MAPPED:
        return mappedTile(*colour);
    // These modes have no tile: the call is reported as a failed assertion and gives 0.
    case ColourMode::DIRECT:
    case ColourMode::UNSUPPORTED:
        break;
    }
    xAssertFailed(__FILE__, __LINE__, "0");
    return 0;
}

} // namespace qv
