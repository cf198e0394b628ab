/*
 * Holds the program-wide X state and works out the drawing globals from the open display. Physical
 * screen size gives a density, the density a resolution and the resolution a scale, so they are
 * computed in that order, before the fonts are prepared.
 */
#include "x11/graphics.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include "base/assert_log.h"
#include "x11/colour_manager.h"
#include "x11/font_table.h"
#include "x11/pixmap_refusals.h"

namespace qv {

XGraphics xgGraph;

int32_t _MaxLinesPerPolygon = 0;
int32_t _rootDepth = 0;
int32_t _colorLevels = 0;
int32_t _screenResolution = 0;
int32_t _screenScale = 0;
int32_t _useXrender = 1;

namespace {

constexpr int32_t TENTHS_MM_PER_INCH = 254;
constexpr int32_t TENTHS_PER_MM = 10;
constexpr double RESOLUTION_PER_DPI = 0.2214;
constexpr int32_t POINTS_PER_PIXEL_UNIT = 16;

// Multiplying before dividing keeps precision in whole numbers: 1920 pixels over 508 mm give
// 487680 / 5080 = 96. The caller rules out a zero mm.
int32_t axisDpi(int32_t pixels, int32_t mm) {
    return pixels * TENTHS_MM_PER_INCH / (mm * TENTHS_PER_MM);
}

} // namespace

int32_t xScreenDpi(int32_t widthPx, int32_t widthMm, int32_t heightPx, int32_t heightMm) {
    if (widthMm <= 0 || heightMm <= 0) {
        return DEFAULT_SCREEN_DPI;
    }
    const int32_t mean = (axisDpi(widthPx, widthMm) + axisDpi(heightPx, heightMm)) / 2;
    return std::clamp(mean, MIN_SCREEN_DPI, MAX_SCREEN_DPI);
}

int32_t xResolutionForDpi(int32_t dpi) {
    return static_cast<int32_t>(dpi * RESOLUTION_PER_DPI);
}

// Adding half the divisor rounds to nearest. Clamped densities give resolutions 15 to 23, so their
// scale is 1; 24 would be the first to give 2.
int32_t xScaleForResolution(int32_t resolution) {
    return (resolution + POINTS_PER_PIXEL_UNIT / 2) / POINTS_PER_PIXEL_UNIT;
}

void xInitGraphics() {
    Display* d = xgGraph.xoDisplay;
    if (d == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "xgGraph.xoDisplay");
        return;
    }
    // XMaxRequestSize counts four-byte units, three of which are set aside here: a limit of 65535
    // gives 32766 lines.
    constexpr long REQUEST_OVERHEAD = 3;
    _MaxLinesPerPolygon = static_cast<int32_t>((XMaxRequestSize(d) - REQUEST_OVERHEAD) / 2);
    const int screen = DefaultScreen(d);
    _rootDepth = DefaultDepth(d, screen);
    _colorLevels = xColourLevels();
    xgGraph.screenDpi = xScreenDpi(DisplayWidth(d, screen), DisplayWidthMM(d, screen),
                                   DisplayHeight(d, screen), DisplayHeightMM(d, screen));
    _screenResolution = xResolutionForDpi(xgGraph.screenDpi);
    _screenScale = xScaleForResolution(_screenResolution);
    // The root pane belongs to the pane layer, which makes it when it starts.
    xInstallPixmapRefusalHandler();
    xInitFonts();
    xInitFontTable();
    int eventBase = 0;
    int errorBase = 0;
    if (XRenderQueryExtension(d, &eventBase, &errorBase) == 0) {
        _useXrender = 0;
    }
}

} // namespace qv
