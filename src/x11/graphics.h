#pragma once

// The program-wide X state and the drawing globals derived from the display at start-up.
// X types stay out of headers: the display is Xlib's opaque struct, screens and visuals are
// kept as untyped pointers and windows as their integer ids.

#include <cstdint>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's Display

namespace qv {

struct XGraphics {
    _XDisplay* xoDisplay = nullptr;
    void* screen = nullptr;         // Screen* of the default screen
    int32_t screenNumber = -1;      // index of the default screen; -1 until analysed
    unsigned long rootWindow = 0;   // Window
    void* visual = nullptr;         // Visual* of the default visual
    int32_t screenDpi = 0;          // mean dots per inch, 72..106
    void* fontList = nullptr;       // XmFontList made from the 'h' standard font
    int32_t displayPixelFormat = 0; // colorCap word of the display
};

extern XGraphics xgGraph;

// The open display; null until start-up opens it.
inline _XDisplay* xDisplay() {
    return xgGraph.xoDisplay;
}

// The scan-line padding, in bits, of the client-side images the program makes.
constexpr int X_BITMAP_PAD = 32;

// Lines per XDrawLines/XFillPolygon request the server accepts.
// NOLINTNEXTLINE(bugprone-reserved-identifier): an established name
extern int32_t _MaxLinesPerPolygon;
extern int32_t _rootDepth;
extern int32_t _colorLevels;
// Pixels per 16 points on the screen, and (resolution + 8) / 16.
extern int32_t _screenResolution;
extern int32_t _screenScale;
// 1 while scaled pictures go through the X Render extension.
extern int32_t _useXrender;

// Screens are assumed to lie between these densities.
constexpr int32_t MIN_SCREEN_DPI = 72;
constexpr int32_t MAX_SCREEN_DPI = 106;
// A server that reports no physical size is taken as this density.
constexpr int32_t DEFAULT_SCREEN_DPI = 96;

// Mean of the horizontal and vertical densities (integer steps), clamped to 72..106.
[[nodiscard]] int32_t xScreenDpi(int32_t widthPx, int32_t widthMm, int32_t heightPx,
                                 int32_t heightMm);
// trunc(dpi x 0.2214): 15 at 72 dpi, 21 at 96, 23 at 106.
[[nodiscard]] int32_t xResolutionForDpi(int32_t dpi);
// (resolution + 8) / 16.
[[nodiscard]] int32_t xScaleForResolution(int32_t resolution);

// Sets the drawing globals from the open display; the colour manager must be initialised.
void xInitGraphics();

} // namespace qv
