#pragma once

// The context-help mode: while it is on, a click in a window shows help on what was clicked.

#include <cstdint>

namespace qv {

// Non-zero while context help is on.
extern uint8_t _contextHelpMode;

// Turns the mode on or off; the same value again does nothing. Every window's drawing area
// shows the context-help cursor while it is on.
void xSetContextHelp(bool on);

} // namespace qv
