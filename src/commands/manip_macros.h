#pragma once

// Menu commands that run a small derivation as a fixed script of manipulations, and the
// operations of their own they record as derivation steps.

#include <cstdint>
#include <initializer_list>

#include "base/command_codes.h"
#include "math/forward.h"

namespace qv {

// The state the scripts hand from one step to the next; process-wide, as a script runs one
// manipulation after another through the driver.
struct MacroState {
    // The number whose factor pairs were all listed last, and the divisor of the next pair
    // (1 outside the factor-pairs command).
    int32_t lastNumber = 0;
    int32_t divisor = 1;
    // Whether the last square was completed, and whether its quadratic was the right side.
    bool squareDone = false;
    bool squareOnRight = false;
    // The number of the next grabbed definitions (y_k, GrabExp_k), which the graphing
    // commands take from the notebook's counter of generated names.
    int32_t grabNumber = 1;
    // The factor solve-by-factoring sets to 0 next (0 outside that command).
    int32_t factorIndex = 0;
};
extern MacroState _macroState;

// Back to the state outside every command.
void ResetMacroState();

// Runs the selection moves of a script; false when nothing is selected afterwards, which
// ends the script.
bool RunSelectionMoves(std::initializer_list<CommandCode> codes);

// The next factor pair of the integer value of obj (taking ownership): d * (obj / d) with d
// the current divisor, which then steps down to the next divisor of the value not below its
// square root (1 after the last). Throws 66294 when obj does not simplify to a positive
// integer. A replay uses the divisor its step recorded and changes no state.
[[nodiscard]] MathObj FactorPairs(MathObj obj);

// The factor-pairs command: one conclusion per pair of factors of the selected positive
// integer, largest factor first, the rows lined up under the first. Throws 66294 for any
// other selection.
void FactorPairsCommand();

// Completes the square of the equation obj (taking ownership): of its quadratic side Q =
// a x^2 + b x + c (the right side when that is a polynomial, else the left) and its other
// side D, with r = (b / (2 a))^2 a, the equation simplify(Q + (-c)) + r with (D + (-c)) + r
// in D's place. Throws 66292 when obj is no equation or that side has no three coefficients.
[[nodiscard]] MathObj CompleteSquare(MathObj obj);

// The complete-the-square command on the selected equation: the square completed, both sides
// simplified and the quadratic side factored. Throws 66292 when the square cannot be
// completed.
void CompleteSquareCommand();

} // namespace qv
