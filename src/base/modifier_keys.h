#pragma once

// The modifier keys held with the last key or click, as commands consult them (Option makes a
// manipulation work in place). The X layer sets them from each event; each is 0 or 1.

#include <cstdint>

namespace qv {

extern int32_t _shiftKeyDown;
extern int32_t _controlKeyDown;
extern int32_t _optionKeyDown;

} // namespace qv
