#pragma once

// The display metrics shared by layout, drawing and hit testing: the result slots of the
// last size routine, the absolute box of the object being drawn, and the lengths derived
// from the port's scale and the notebook's point sizes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

class oMeasurePort;

constexpr size_t DISP_METRICS_SIZE = 64;
// Slots of _dispMetrics (M[n]). Slots 1-4, 6-9 and 11-14 are working copies a size routine
// may fill for its children; the per-level slots hold levels 0, 1 and 2 from their index on.
constexpr size_t M_HEIGHT = 0;
constexpr size_t M_WIDTH = 5;
constexpr size_t M_BASELINE = 10;
constexpr size_t M_ABS_LEFT = 15;
constexpr size_t M_ABS_TOP = 16;
constexpr size_t M_ABS_RIGHT = 17;
constexpr size_t M_ABS_BOTTOM = 18;
constexpr size_t M_ABS_BASELINE = 19;
constexpr size_t M_ABS_SECOND = 20;
constexpr size_t M_PAREN_STYLE = 21;
constexpr size_t M_SCALE = 22;
constexpr size_t M_HALF_SCALE = 23;
constexpr size_t M_QUARTER_SCALE = 24;
constexpr size_t M_DOUBLE_UNIT = 25;
constexpr size_t M_UNIT = 26;
constexpr size_t M_HALF_PEN = 27;
constexpr size_t M_MARK_PEN = 28;
constexpr size_t M_FONT_COPY = 29;
constexpr size_t M_FONT = 32;
constexpr size_t M_DOUBLE_FONT = 35;
constexpr size_t M_HALF_FONT = 38;
constexpr size_t M_QUARTER_FONT = 41;
constexpr size_t M_EIGHTH_FONT = 44;
constexpr size_t M_SIXTEENTH_FONT = 47;
constexpr size_t M_QUARTER_MAIN_FONT = 50;
constexpr size_t M_CELL = 51;
constexpr size_t M_HALF_CELL = 52;
constexpr size_t M_SIZE_STEP = 53;

// Parentheses cycle through three shapes by nesting depth.
constexpr int32_t PAREN_STYLES = 3;
constexpr int32_t SIZE_LEVELS = 3;
// The smallest cell: the indent of rows and the size of row icons.
constexpr int32_t MIN_CELL_SIZE = 8;

extern std::array<int32_t, DISP_METRICS_SIZE> _dispMetrics;
// The short name layout, drawing and hit-testing code use for it.
inline auto& M = _dispMetrics;
// The pen rows are laid out and drawn with.
inline int32_t Pen() {
    return M[M_UNIT];
}
// A conclusion that failed keeps room for its message at the right, in font widths; its
// layout and its drawing must agree.
constexpr int32_t ERROR_TEXT_FONTS = 30;
// The size level objects are being laid out at: 0 normal, 1 script, 2 script of script.
extern int32_t _sizeLevel;
// The port the metrics were derived from; text is measured through it. Null before the
// first SetDispMetrics.
extern oMeasurePort* _drawPane;

// Derives M[22..53] from the port's scale and unit and the current point sizes, and makes
// the port _drawPane.
void SetDispMetrics(oMeasurePort& port);
// The level scripts of an object at `level` go to: 1 below level 0, else 2.
[[nodiscard]] constexpr int32_t LevelStep(bool belowMain) {
    return belowMain ? 2 : 1;
}
[[nodiscard]] constexpr int32_t NextLevel(int32_t level) {
    return LevelStep(level != 0);
}

// Accessors of the per-level slots, for a level clamped to 0..2.
[[nodiscard]] int32_t FontPx(int32_t level);
[[nodiscard]] int32_t HalfFontPx(int32_t level);
[[nodiscard]] int32_t QuarterFontPx(int32_t level);
[[nodiscard]] int32_t EighthFontPx(int32_t level);
[[nodiscard]] int32_t SixteenthFontPx(int32_t level);

} // namespace qv
