#pragma once

// Commute: reorders the terms of a sum, a product or a dot product. Factors may pass each
// other only where they commute (matrices and operators do not in general), and an operator
// keeps its place at the end of a product.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// A sum, a product or a dot product: an object whose children are its terms.
[[nodiscard]] bool IsTermList(MathObj obj);
// Whether the children start .. end-1 of list may stand before the child now at target
// (0 .. count) without changing the value. A target inside the block is refused.
[[nodiscard]] bool CanMoveBlock(MathObj list, int32_t start, int32_t end, int32_t target);
// Moves the children start .. end-1 to stand before the child now at target. The count of
// children never changes on the way.
void MoveBlock(MathObj list, int32_t start, int32_t end, int32_t target);
// Reverses the terms of a term list. Takes ownership of obj (also when it throws): 66246
// for anything but a term list, 66247 when two factors that would pass each other do not
// commute.
[[nodiscard]] MathObj CommuteObj(MathObj obj);

struct StepNode;

// Replays a dropped commute on a conclusion: the recorded list and block are found again and
// moved to the recorded gap. Throws 66263 when the list or gap is gone, 66247 when the move
// no longer keeps the value.
void ReplayCommute(MathObj conclusion, const StepNode& step);

// The Commute command on every selection.
void ManipCommute();

} // namespace qv
