#pragma once

// What the X server knows of the processes connected to it. A process's windows stand until
// the server has seen its connection close, which on a loaded machine can come well after
// the process ended and was reaped: a test that looks for a window by its name meanwhile
// finds the last program's.

#include <sys/types.h>

namespace qv::test {

// Whether the server of DISPLAY still serves a connection made by the process `pid`; false
// also when the server cannot say (no such extension, no server).
[[nodiscard]] bool ServerServesProcess(pid_t pid);

// Waits up to `seconds` until the server serves no connection of `pid`; false when one
// stayed.
bool WaitUntilServerDropsProcess(pid_t pid, int seconds);

} // namespace qv::test
