#pragma once

// Computing graphs again after something they depend on changed.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Drops the graph's picture and computed points and empties its contingency list, so that
// it is computed again before it is next drawn (mode 1: even while automatic redraw is
// off); nothing while a graph is being drawn.
void RecomputeGraph(MathObj graph, int32_t mode = 0);
// RecomputeGraph for every graph among the children of parent, recursing into declaration
// holders.
void RecomputeGraphTree(MathObj parent);

} // namespace qv
