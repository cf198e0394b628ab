#pragma once

// The theory whose knowledge is being read or rebuilt. Kept apart from the knowledge code, so
// that the store, which frees theories and finds an object's theory, reads and clears it
// without depending on that code.

#include "math/forward.h"

namespace qv {

// The theory whose knowledge is being read or rebuilt, or null, and its block.
extern MathObj _curTheory;
extern ObjHandle* _curKnowledge;

void ClearCurrentTheory() noexcept;

} // namespace qv
