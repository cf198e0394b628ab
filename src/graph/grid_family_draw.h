#pragma once

// Grid-line families: one traced line per tick of the family range, each in its own sample
// buffer, the major lines stronger than the others.

#include <cstdint>

#include "framework/colour.h"
#include "math/forward.h"

namespace qv {

struct TickIter;

// The pen of the iterator's current line and its colour; makes sure the line has a buffer.
// 66302 past 500 lines.
int32_t GridLineStyle(MathObj family, const TickIter& it, oColor& colour);

// Draws a grid-line family 'R'; 66302 past 500 lines.
void DrawGridFamily(MathObj family);

} // namespace qv
