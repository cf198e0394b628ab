#pragma once

// Grid-line families: one traced line per tick of the family range, each in its own sample
// buffer, the major lines stronger than the others.

#include "math/forward.h"

namespace qv {

// Draws a grid-line family 'R'; 66302 past 500 lines.
void DrawGridFamily(MathObj family);

} // namespace qv
