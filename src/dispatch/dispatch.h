#pragma once

// The command dispatcher: every menu item, key, palette cell and script sends one command
// code here. Document-level commands run their handlers; key-level commands are applied to
// each selected object through the key handlers, with Undo recorded and errors reported.

// DoCommand and DoEngineCommand, the entry points, are declared with the dispatcher's seam so
// that the engine, the views and the commands below reach them.
#include "math/command_dispatcher.h"

namespace qv {

// The error the last DoCommand showed in an alert, 0 when it ran without one. A caller that
// replays commands learns from it that the replay went wrong.
extern int32_t _lastCommandError;
// The key-level part: applies the (already reduced) code to the selection, or starts a new
// row when nothing is selected. The notebook reader calls it directly under its own error
// frame and edit modes.
void DoKeyCommand(CommandCode k);

} // namespace qv
