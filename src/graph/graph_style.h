#pragma once

// Visual constants of graph drawing that no setting chooses.

#include "framework/colour.h"

namespace qv {

// The frame and text of a graph that cannot be drawn.
constexpr oColor GRAPH_ERROR_COLOUR{192, 0, 0, 0xFF};

} // namespace qv
