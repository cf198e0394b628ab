#pragma once

// What the program does when asked to end by a signal (base/stop_signals.h): as when the
// display is lost, it writes a recovery copy of every notebook with unsaved changes, says on
// standard error what it kept where, and ends with the signal's number as its exit status.

#include <string>
#include <vector>

#include "display/recovery_copies.h"

namespace qv {

// Lets the event loop, and every modal loop, serve a stop signal as soon as it comes.
void xWatchStopSignals();

} // namespace qv
