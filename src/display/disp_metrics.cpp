/*
 * Turns a port's resolution and pen unit, together with the point sizes of the three levels, into
 * the pixel lengths that display code reads from one shared array. SetDispMetrics must run before
 * the accessors give useful values, since the array starts as zeros, and it must run again
 * whenever the port or the point sizes change.
 */
#include "display/disp_metrics.h"

#include <algorithm>

#include "display/notebook_fonts.h"
#include "framework/measure_port.h"

namespace qv {
namespace {

// Font sizes are point sizes times the scale, which counts sixteenths of a pixel per point.
constexpr int32_t SCALE_SIXTEENTHS = 16;
constexpr int32_t CELL_STEP_PX = 16;

// Clamping keeps an index inside its own triple: level 5 reads the slot of level 2 instead of the
// next group.
size_t LevelSlot(size_t first, int32_t level) {
    return first + static_cast<size_t>(std::clamp(level, 0, SIZE_LEVELS - 1));
}

// Doubles the cell once for each binary digit of n. A main font of 24 px gives (24 + 6) / 16 = 1,
// so cell 16 and step 1; 26 px gives 2, so cell 32 and step 2. M_QUARTER_MAIN_FONT must be set
// first.
void SetCellSize(int32_t mainFont) {
    auto& m = _dispMetrics;
    int32_t n = (mainFont + m[M_QUARTER_MAIN_FONT]) / CELL_STEP_PX;
    m[M_CELL] = MIN_CELL_SIZE;
    m[M_SIZE_STEP] = 0;
    while (n > 0) {
        m[M_CELL] *= 2;
        ++m[M_SIZE_STEP];
        n /= 2;
    }
    m[M_HALF_CELL] = m[M_CELL] / 2;
}

} // namespace

std::array<int32_t, DISP_METRICS_SIZE> _dispMetrics{};
int32_t _sizeLevel = 0;
oMeasurePort* _drawPane = nullptr;

void SetDispMetrics(oMeasurePort& port) {
    auto& m = _dispMetrics;
    const int32_t s = port.resolution;
    const int32_t u = port.scale;
    m[M_SCALE] = s;
    m[M_HALF_SCALE] = s / 2;
    m[M_QUARTER_SCALE] = s / 4;
    m[M_UNIT] = u;
    m[M_DOUBLE_UNIT] = 2 * u;
    m[M_HALF_PEN] = u / 2 > 1 ? u / 2 : 1;
    m[M_MARK_PEN] = (u / 2 > 1 && u / 4 > 1) ? u / 4 : 1;
    InstallBuiltInFonts();
    for (int32_t level = 0; level < SIZE_LEVELS; ++level) {
        const auto l = static_cast<size_t>(level);
        const int32_t f = _levelSizes[l] * s / SCALE_SIXTEENTHS;
        m[M_FONT + l] = f;
        m[M_FONT_COPY + l] = f;
        m[M_DOUBLE_FONT + l] = 2 * f;
        m[M_HALF_FONT + l] = f / 2;
        m[M_QUARTER_FONT + l] = f / 4;
        m[M_EIGHTH_FONT + l] = std::max(1, f / 8);
        m[M_SIXTEENTH_FONT + l] = std::max(1, f / 16);
    }
    m[M_QUARTER_MAIN_FONT] = m[M_FONT] / 4;
    SetCellSize(m[M_FONT]);
    // Only the address is kept, so the port must outlive its use here.
    _drawPane = &port;
}

int32_t FontPx(int32_t level) {
    return _dispMetrics[LevelSlot(M_FONT, level)];
}
int32_t HalfFontPx(int32_t level) {
    return _dispMetrics[LevelSlot(M_HALF_FONT, level)];
}
int32_t QuarterFontPx(int32_t level) {
    return _dispMetrics[LevelSlot(M_QUARTER_FONT, level)];
}
int32_t EighthFontPx(int32_t level) {
    return _dispMetrics[LevelSlot(M_EIGHTH_FONT, level)];
}
int32_t SixteenthFontPx(int32_t level) {
    return _dispMetrics[LevelSlot(M_SIXTEENTH_FONT, level)];
}

} // namespace qv
