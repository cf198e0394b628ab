#pragma once

// Take: a copy of a selected part put in place of a placeholder of another row, in a
// conclusion that depends on both rows.

#include <cstdint>

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

struct StepNode;

// The placeholder drop acts only while this is set; only a test action switches it on.
extern uint8_t _takeDropEnabled;

// Puts a copy of the selected part (source, position) in place of the placeholder; answers
// the copy. Throws 66263 when the selection covers nothing.
MathObj TakeInto(MathObj placeholder, MathObj source, SelPos position);
// Replays a take step: the placeholder is found again in the conclusion, the source part in
// the recorded contingency row, and a copy of the part replaces the placeholder.
void ReTake(MathObj conclusion, const StepNode& step);

} // namespace qv
