#pragma once

// Computing graphs again after something they depend on changed.

#include "math/forward.h"

namespace qv {

// Drops the graph's computed samples so that they are computed again before it is next
// drawn.
void RecomputeGraph(MathObj graph);

} // namespace qv
