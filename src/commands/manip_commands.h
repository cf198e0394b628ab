#pragma once

// The manipulation commands that run on the selection, and what each kind of derivation step
// applies again when a conclusion is derived anew.

#include <cstdint>

#include "math/manip_driver.h"
#include "math/step_commands.h"
#include "math/steps.h"

namespace qv {

// The function a step kind applies when it is replayed; null leaves the part unchanged.
[[nodiscard]] ManipFunction ReplayFunction(int32_t kind);

// The replay of a step kind (the drag-and-drop bit ignored) of that sort; null when its kind
// is replayed through ReplayFunction or not at all.
[[nodiscard]] StepReplay OwnStepReplay(int32_t kind);
// The Simplify command on every selection; an integral that stays unsolved is reported.
void ManipSimplify();

} // namespace qv
