#pragma once

// Axes drawn on their traced curve: the axis line, a tick mark and number at each tick,
// and the axis name at the middle; and the tick numbers that contour labels share.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Moves z so that (x, y) is at its left, centre or right (h -1, 0, 1) and top, middle or
// bottom (v -1, 0, 1).
void AlignBox(oZone& z, int32_t x, int32_t y, int32_t h, int32_t v);
// One number label at (x, y), erased behind, aligned by (h, v).
void DrawNumber(double v, int32_t x, int32_t y, int32_t h, int32_t vert, int32_t digits);
// Draws an axis element 'X'.
void DrawAxis(MathObj axis);

// The parts of an axis besides its line, on the samples last traced: tick `only`, the name
// (AXIS_NAME) or all of them (AXIS_ALL_PARTS). A 3-D graph draws them one by one.
constexpr int32_t AXIS_ALL_PARTS = -1;
constexpr int32_t AXIS_NAME = -2;
void DrawAxisTicks(MathObj axis, int32_t only);

} // namespace qv
