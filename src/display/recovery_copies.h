#pragma once

// When the program can no longer go on (the connection to the display lost, a crash) it
// cannot ask anything or draw any more; what it still can do is keep the user's unsaved work.
// Every notebook with changes is written as a recovery copy (never over its own file), each
// in a child process bounded in time, so that a writer that needs the dead display, or hangs,
// or meets the damage of a crash, costs only that copy.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Each copy is readable and writable by its user only.
constexpr unsigned RECOVERY_COPY_MODE = 0600;
// Names tried in one folder before the next folder is.
constexpr int RECOVERY_NAMES_TRIED = 10;

// What became of one notebook with unsaved changes.
struct RecoveryOutcome {
    std::string title;
    // Where the copy was written; empty when none could be.
    std::string path;
};

// Told of each notebook's outcome as soon as it is known.
using RecoveryTold = std::function<void(const RecoveryOutcome&)>;

// The line said when no notebook had anything to keep.
constexpr const char* NO_CHANGES_LINE = "No notebook had unsaved changes.\n";

// Writes a recovery copy of every notebook with unsaved changes: beside its file as
// "<name> (recovered).pld" ("(recovered 2)" and on when that name is taken) when it has one
// and that folder takes it, else in a folder of the user's own, their home folder or else
// their runtime folder ($XDG_RUNTIME_DIR), as "QVRecovered-<pid>-<n>.pld" ("... (2).pld" and
// on), else in a new folder of the user's own made for it in /tmp ("QVRecovered-XXXXXX", a
// name nobody can know beforehand). Every copy is a new file: made exclusively, never
// through a symbolic link, readable by its user only; a name already taken, by a file or a
// link, is passed over. Locked notebooks are not written (their text is protected).
// Each notebook's text is made once, in a child process, and then written where it can be,
// each file in a child process too, so that a writer that needs the dead display, hangs or
// meets the damage of a crash costs only that copy. All of it ends within `budget` (by
// default a little less than a second stop signal's bound, xStopBoundMs) and before a second
// stop signal's bound ends the program; each notebook may take what is left of that, less a
// little for each notebook after it. A writer stopped at its limit leaves no part of a copy.
// `told` hears of each outcome as soon as it is known.
[[nodiscard]] std::vector<RecoveryOutcome>
SaveRecoveryCopies(const RecoveryTold& told = {},
                   std::optional<std::chrono::milliseconds> budget = std::nullopt);

// True while SaveRecoveryCopies runs, in this process or in the one it started it from; a
// second end of the program meanwhile (the display's error in a copy's writer) ends at once.
[[nodiscard]] bool RecoveryCopiesUnderWay() noexcept;

// The line of one outcome: saved where, or could not be saved.
[[nodiscard]] std::string RecoveryLine(const RecoveryOutcome& outcome);
// A line for each outcome: saved where, or could not be saved.
[[nodiscard]] std::string RecoveryLines(const std::vector<RecoveryOutcome>& outcomes);

// The report of a lost display: the display was lost, then a line for each outcome.
[[nodiscard]] std::string RecoveryReport(const std::vector<RecoveryOutcome>& outcomes);

} // namespace qv
