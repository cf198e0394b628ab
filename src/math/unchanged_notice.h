#pragma once

// A command that leaves the selection as it was says why instead of doing nothing. The
// dispatcher watches each manipulation command and macro from start to end: one whose results
// the manipulation driver compared with their sources, that kept none, ended without an error
// and showed no alert shows one message; a command that stops before the driver runs says its
// own reason through the same function.

#include <cstdint>

#include "math/manip_driver.h"

namespace qv {

// Shows why a command changed nothing: the message of `code`, or the general one for 0 (the
// one for an integral left unsolved when the selection holds an integral).
void SayWhyUnchanged(int32_t code);

class UnchangedWatch {
public:
    UnchangedWatch() noexcept;

    // Called once the command has ended without an error: shows the message when the driver
    // ran and kept nothing, and nothing was said. True when the message was shown.
    bool sayIfUnchanged();

private:
    ManipTally start;
    int64_t alertsBefore = 0;
};

} // namespace qv
