#pragma once

// Menu commands that run a small derivation as a fixed script of manipulations, and the
// operations of their own they record as derivation steps.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// The state the scripts hand from one step to the next; process-wide, as a script runs one
// manipulation after another through the driver.
struct MacroState {
    // The number whose factor pairs were all listed last, and the divisor of the next pair
    // (1 outside the factor-pairs command).
    int32_t lastNumber = 0;
    int32_t divisor = 1;
};
extern MacroState _macroState;

// Back to the state outside every command.
void ResetMacroState();

// The next factor pair of the integer value of obj (taking ownership): d * (obj / d) with d
// the current divisor, which then steps down to the next divisor of the value not below its
// square root (1 after the last). Throws 66294 when obj does not simplify to a positive
// integer. A replay uses the divisor its step recorded and changes no state.
[[nodiscard]] MathObj FactorPairs(MathObj obj);

// The factor-pairs command: one conclusion per pair of factors of the selected positive
// integer, largest factor first, the rows lined up under the first. Throws 66294 for any
// other selection.
void FactorPairsCommand();

} // namespace qv
