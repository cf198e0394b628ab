#pragma once

// Isolate and Move Over. Isolate brings the selected part of a relation alone onto one side by
// undoing, level by level from the side inwards, every operator around it on the other side.
// Move Over carries the selected term or factor across to the other side. A level that splits
// into several cases (a square, a sine, a cofactor that may be zero) turns each case into a
// sub-theory whose first row is the case's condition.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct StepNode;

// The menu commands; both leave the arbitrary-constants option as they found it.
void ManipIsolate();
void ManipMoveOver();

// Where a command came from: a drop records its steps under the by-drop kinds.
enum class WrapOrigin : uint8_t { MENU = 0, DROP = 1 };
// The body of both commands. With reverseAtEnd an isolated part ends on the right side.
void WrapCommand(bool reverseAtEnd, bool isolate, WrapOrigin origin = WrapOrigin::MENU);

// Replays of an isolate and of a move-over step on a conclusion: the recorded part is found
// again and the recorded case taken at every level that splits. Throw 66263 when the part is
// gone, 66275 / 66276 when the recorded case no longer fits the number of cases.
void ReIsolate(MathObj conclusion, const StepNode& step);
void ReMoveOver(MathObj conclusion, const StepNode& step);
void ReWrap(MathObj conclusion, const StepNode& step, bool isolate);

// Swaps the two sides of a relation and reverses its sense (a < b becomes b > a). Logs the
// assertion "FlipRelational" for anything else.
void FlipRelational(MathObj relation);

// Of the case slots, no new case is opened once this many are in use.
constexpr int32_t WRAP_OPEN_CASE_LIMIT = 19;

} // namespace qv
