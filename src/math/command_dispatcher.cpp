/*
 * Forwards commands to the installed dispatcher; DoCommand drops the error code it answers.
 */
#include "math/command_dispatcher.h"

namespace qv {

void DoCommand(CommandCode code) {
    (void)seam<CommandDispatcher>().command(code);
}

void DoEngineCommand(void (*command)()) {
    seam<CommandDispatcher>().engineCommand(command);
}

} // namespace qv
