#pragma once

// Counts the key and button presses the display's connection reads, as Xlib reads them, so
// that the abort poll walks the event queue only when a press may be in it. The queue can hold
// thousands of other events (those of creating a window's widgets, while a notebook opened
// with the window is read), and walking them on every poll would cost their number each time.

#include <cstdint>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// ESCAPE is the abort poll's own look for Escape among the key presses: it counts the same
// presses as KEY, but its walk leaves other keys queued, so it keeps its own mark.
enum class PressKind : uint8_t { KEY, BUTTON, ESCAPE };

// Starts counting on the display (once per display). Presses queued before the first call
// count as possibly queued.
void WatchPresses(_XDisplay* display);
// Reads what the server has sent, however many events are queued already, then answers
// whether a press of the kind may be queued:
// one was read since the kind was last found absent, or one was put back.
[[nodiscard]] bool PressMayBeQueued(_XDisplay* display, PressKind kind);
// After a walk of the queue: the kind is queued or not.
void NotePressQueued(PressKind kind, bool queued);
// How many times the queue was walked for presses; for tests.
[[nodiscard]] uint64_t PressQueueWalks() noexcept;
void CountPressQueueWalk() noexcept;
// How many key presses the connection has read off the wire since counting began; for tests,
// which wait until the keys they sent through the server have come.
[[nodiscard]] uint64_t KeyPressesRead() noexcept;

} // namespace qv
