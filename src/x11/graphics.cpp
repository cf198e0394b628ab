#include "x11/graphics.h"

#include <algorithm>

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

int32_t xScaleForResolution(int32_t resolution) {
    return (resolution + POINTS_PER_PIXEL_UNIT / 2) / POINTS_PER_PIXEL_UNIT;
}

} // namespace qv
