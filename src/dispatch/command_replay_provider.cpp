// Commands and keys replayed for the engine and the notebook reader, through the dispatcher.

#include "dispatch/dispatch.h"
#include "dispatch/key_replay.h"
#include "math/command_replay.h"

namespace qv {
namespace {

class Dispatcher final : public CommandReplay {
public:
    int32_t runCommand(int32_t code) override {
        DoCommand(code);
        return _lastCommandError;
    }
    void replayKey(int32_t ch) override { ReplayKey(ch); }
};

} // namespace

CommandReplay& SeamDefault<CommandReplay>::instance() {
    static Dispatcher dispatcher;
    return dispatcher;
}

} // namespace qv
