#pragma once

// When the connection to the display is lost the program cannot ask anything or draw any
// more; what it still can do is keep the user's unsaved work. Every notebook with changes is
// written as a recovery copy (never over its own file), each in a child process bounded in
// time, so that a writer that needs the dead display, or hangs, costs only that copy.

#include <string>
#include <vector>

namespace qv {

// How long one copy may take before its child is stopped.
constexpr int RECOVERY_COPY_SECONDS = 10;

// What became of one notebook with unsaved changes.
struct RecoveryOutcome {
    std::string title;
    // Where the copy was written; empty when none could be.
    std::string path;
};

// Writes a recovery copy of every notebook with unsaved changes: beside its file as
// "<name> (recovered).pld" ("(recovered 2)" and on when that name is taken) when it has one
// and that folder takes it, else in /tmp as "QVRecovered-<pid>-<n>.pld". Locked notebooks are
// not written (their text is protected).
[[nodiscard]] std::vector<RecoveryOutcome> SaveRecoveryCopies();

// The report's text: the display was lost, then a line for each outcome.
[[nodiscard]] std::string RecoveryReport(const std::vector<RecoveryOutcome>& outcomes);

} // namespace qv
