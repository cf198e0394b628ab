#pragma once

// Graph animation and the spin of 3-D graphs, as far as other subsystems drive them.

#include "math/forward.h"

namespace qv {

// Ends the running graph animation and any 3-D spin; does nothing when neither runs.
void StopAnimation();
// A graph is being disposed of: its spin ends and nothing keeps pointing at it.
void ForgetGraphMotion(MathObj graph);

} // namespace qv
