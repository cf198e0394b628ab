#pragma once

// The modes every edit of math objects reads: which command word the key handlers act on,
// whether replacements are recorded for Undo one by one, and whether a command is running.
// The command dispatcher sets them for each command; the notebook reader sets them while it
// replays a file.

#include <cstdint>

namespace qv {

// The command word the key handlers act on.
extern int32_t _curKey;
// At least two selection entries when the key command began.
extern bool _multiSelection;
// True: each replacement records its own undo entry and redraws its object. False: batch
// mode, where the caller redraws everything at the end.
extern bool _undoEachStep;
// True: replacements record and announce nothing (while a notebook is read).
extern bool _quietEdit;
// Copy of the notebook's setting that lets operators typed at a box's edge leave the box.
extern bool _fortranish;
// Commands running now (nested through the modal loops of their questions). While one runs
// the notebooks' idle work waits: it could replace a part the command still holds.
extern int32_t _commandDepth;

// Counts a running command for the length of a scope.
class CommandRunning {
public:
    CommandRunning() { ++_commandDepth; }
    ~CommandRunning() { --_commandDepth; }
    CommandRunning(const CommandRunning&) = delete;
    CommandRunning& operator=(const CommandRunning&) = delete;
    CommandRunning(CommandRunning&&) = delete;
    CommandRunning& operator=(CommandRunning&&) = delete;
};

} // namespace qv
