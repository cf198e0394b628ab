#pragma once

// What the manipulation commands give the engine's derivation steps: how a step of each kind
// is applied again when its conclusion is derived anew, and the number the running command
// script gives the definitions it grabs. The commands sit in a higher layer, which provides
// them (SeamDefault<StepCommands>).

#include <cstdint>

#include "base/seam.h"
#include "math/forward.h"
#include "math/manip_driver.h"

namespace qv {

struct StepNode;

// A replay that needs the whole conclusion and its step words rather than one located part:
// commands with several sources, cases or typed operations.
using StepReplay = void (*)(MathObj conclusion, const StepNode& step);

class StepCommands {
public:
    StepCommands() = default;
    virtual ~StepCommands() = default;
    StepCommands(const StepCommands&) = delete;
    StepCommands& operator=(const StepCommands&) = delete;
    StepCommands(StepCommands&&) = delete;
    StepCommands& operator=(StepCommands&&) = delete;

    // The function a step kind applies when it is replayed; null leaves the part unchanged.
    [[nodiscard]] virtual ManipFunction replayFunction(int32_t kind) = 0;
    // The replay of a step kind that needs the whole conclusion; null when its kind is
    // replayed through replayFunction or not at all.
    [[nodiscard]] virtual StepReplay ownReplay(int32_t kind) = 0;
    // The number of the next grabbed definitions (y_k, GrabExp_k) of the running script.
    [[nodiscard]] virtual int32_t grabNumber() = 0;
};

template <>
struct SeamDefault<StepCommands> {
    static StepCommands& instance();
};

} // namespace qv
