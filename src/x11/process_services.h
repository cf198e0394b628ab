#pragma once

// Small process services: command-line options, sleep, the display's bell; the display's key
// queue as the abort poll's source of keys. The tick clock, the abort poll, the bell's seam and
// the recursion guard themselves sit in base/ and are reached through here too.

#include <cstdint>

#include "base/abort_poll.h"  // IWYU pragma: export
#include "base/bell.h"        // IWYU pragma: export
#include "base/stack_depth.h" // IWYU pragma: export
#include "base/tick_clock.h"  // IWYU pragma: export

namespace qv {

// Finds the first argument equal to `option` ignoring case and removes it with its value.
// Not last: answers the next argument and removes `count` entries (1 or 2). Last: answers
// the option text itself and removes it. Null when absent. argv[argc] stays null.
char* xTakeArgOption(int& argc, char** argv, const char* option, int count);

// Flushes the display, then sleeps.
void xSleepMs(int32_t milliseconds);
// The display's bell (SeamDefault<Bell>) rings at BELL_VOLUME percent of the base volume.
constexpr int BELL_VOLUME = 25;

} // namespace qv
