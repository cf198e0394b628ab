// The manipulation commands' replays and macro state as the engine's steps reach them.

#include "commands/manip_commands.h"
#include "commands/manip_macros.h"
#include "math/step_commands.h"

namespace qv {
namespace {

class ManipulationCommands final : public StepCommands {
public:
    ManipFunction replayFunction(int32_t kind) override { return ReplayFunction(kind); }
    StepReplay ownReplay(int32_t kind) override { return OwnStepReplay(kind); }
    int32_t grabNumber() override { return _macroState.grabNumber; }
};

} // namespace

StepCommands& SeamDefault<StepCommands>::instance() {
    static ManipulationCommands commands;
    return commands;
}

} // namespace qv
