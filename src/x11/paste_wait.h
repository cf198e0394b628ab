#pragma once

// What the program does while a paste waits for another program's answer: the windows keep
// drawing (exposures and size changes are served, and what waits to be redrawn is drawn), and
// nothing else runs. A key or button press rings the bell and is dropped, so that no command
// runs in the middle of the paste; Escape stops the paste. Every other event stays queued, in
// its order, for the run loop once the paste is over.

#include <cstdint>

namespace qv {

// A waiting paste looks at its answer, its owner, its bound, Escape and the windows at least
// this often.
constexpr int32_t PASTE_TURN_MS = 50;

enum class PasteWaitTurn : uint8_t { GOES_ON, ESCAPE };

// Serves what has come while the paste waits; ESCAPE when the user pressed Escape.
[[nodiscard]] PasteWaitTurn xServePasteWait();

} // namespace qv
