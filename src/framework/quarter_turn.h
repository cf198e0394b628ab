#pragma once

// Turning points and zones by quarter turns. Angles are in hundredths of a degree: 9000 is
// a quarter turn, 18000 and -18000 a half turn; y grows downward.

#include <cstdint>

#include "framework/forward.h"

namespace qv {

constexpr int32_t QUARTER_TURN = 9000;
constexpr int32_t HALF_TURN = 18000;

// Any angle that is not a whole quarter or half turn (0 included) leaves the point as is.
void oRotatePoint(int32_t angle, int32_t& x, int32_t& y);
// Turns both corners and puts the edges back in order; the offsets are kept.
void oRotateZone(int32_t angle, oZone& zone);

} // namespace qv
