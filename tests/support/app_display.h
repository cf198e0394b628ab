#pragma once

// The toolkit for x11 tests that need windows, dialogs and the interface file: the display
// is opened (or the one already open adopted), and the start-up steps of the program that
// need no command line run once per test program.

#include <chrono>
#include <cstdint>
#include <functional>

#include "support/wait_bound.h"

namespace qv::test {

// False when no display can be opened.
bool openAppDisplay();

// Dispatches events and timers for at least `milliseconds`, then on until no event waits: a
// slow turn on a loaded machine never leaves events behind it.
void pumpEvents(int milliseconds);

// The key presses the program has read off its connection so far: the mark a wait for keys
// sent through the server starts from.
[[nodiscard]] uint64_t KeysRead();

inline constexpr int IDLE_BOUND_MS = std::chrono::milliseconds(WAIT_BOUND).count();

// Handles events until the program is idle: at least `keys` key presses more than the mark
// `from` were read off the connection (keys sent through the server, which may hold them a
// while), the server has sent everything it had (a round trip), and no event waits (timers
// run at their time, in the loops that wait for them). A key the program holds back for later
// (typed ahead of a question) counts as handled. False when that did not come within `boundMs`
// (keys that went to another window's client).
bool WaitUntilIdle(uint64_t from = 0, uint64_t keys = 0, int boundMs = IDLE_BOUND_MS);

// Handles events, timers and the idle updates of the notebook in front until `holds` does, or
// the bound of every wait has passed; whether it holds.
bool HandleUntil(const std::function<bool()>& holds);

} // namespace qv::test
