#pragma once

// Grid-line families: one traced line per tick of the family range, each in its own sample
// buffer, the major lines stronger than the others.

#include <cstdint>
#include <functional>

#include "framework/colour.h"
#include "math/forward.h"

namespace qv {

struct TickIter;

// The pen of the iterator's current line and its colour; makes sure the line has a buffer.
// 66302 past 500 lines.
int32_t GridLineStyle(MathObj family, const TickIter& it, oColor& colour);

// Visits each line of a grid-line family, with the family's variable bound to the line's
// value: its index, point, line equation, pen and colour (the line has its buffer). Lines past
// the last are freed. Nothing for a family with placeholders or a line that is no equation;
// 66302 past 500 lines.
using GridLineVisit =
    std::function<void(int32_t k, MathObj point, MathObj line, int32_t style, const oColor&)>;
void ForEachGridLine(MathObj family, const GridLineVisit& visit);

// Draws a grid-line family 'R'; 66302 past 500 lines.
void DrawGridFamily(MathObj family);

} // namespace qv
