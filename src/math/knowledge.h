#pragma once

// Knowledge of the theories: which theory is current while knowledge is read or rebuilt.

#include "math/forward.h"

namespace qv {

// The theory whose knowledge is being read or rebuilt, or null.
extern MathObj _curTheory;

// Forgets the current theory (its row is going away).
void ClearCurrentTheory() noexcept;

} // namespace qv
