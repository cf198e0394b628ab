#pragma once

// The command dispatcher: every menu item, key, palette cell and script sends one command
// code here. Document-level commands run their handlers; key-level commands are applied to
// each selected object through the key handlers, with Undo recorded and errors reported.

#include "base/command_codes.h"

namespace qv {

// The single entry point for commands.
void DoCommand(CommandCode code);
// The error the last DoCommand showed in an alert, 0 when it ran without one. A caller that
// replays commands learns from it that the replay went wrong.
extern int32_t _lastCommandError;
// A menu command with a handler of its own and no command code, run as the dispatched ones
// are: the highlight hidden meanwhile, an error shown in an alert, the selection revealed
// afterwards. Needs a current notebook.
void DoEngineCommand(void (*command)());
// The key-level part: applies the (already reduced) code to the selection, or starts a new
// row when nothing is selected. The notebook reader calls it directly under its own error
// frame and edit modes.
void DoKeyCommand(CommandCode k);

} // namespace qv
