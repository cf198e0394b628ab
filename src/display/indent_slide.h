#pragma once

// The slide of a collapsed sum or product when the term it shows changes: the shown part
// moves sideways out of view before the new term is drawn.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Scrolls obj's shown box (narrowed where hidden terms are) in the current port four times by
// direction times a quarter of its width. Nothing happens on a port that does not scroll.
void IndentSlide(MathObj obj, int32_t direction);

} // namespace qv
