#pragma once

// Move Over: the selected term or factor is carried to the other side of its relation by
// isolating what stands beside it.

#include "math/forward.h"

namespace qv {

struct WrapState;

// Carries t across its relation; the state's slots hold the results (several when a level
// above t splits into cases). Sets the error 66248 when a factor that does not commute would
// have to pass another.
void MoveOverPart(WrapState& state, MathObj t);

// Brings a factor of a product or quotient inside a product, negation or quotient up until it
// is a side or a factor of a side (a quotient becomes u * (1/v), products merge). Answers the
// factor, which may be a new object, or null when it cannot get there.
[[nodiscard]] MathObj NormalizeMoveOver(MathObj factor);

} // namespace qv
