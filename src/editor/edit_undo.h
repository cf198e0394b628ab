#pragma once

// The undo snapshot of the edited tree: one for the program. Runs of edits of one kind
// share the snapshot taken before the first of them; undoing swaps the snapshot with the
// present tree, so a second undo restores it.

#include <cstdint>

#include "editor/forward.h"

namespace qv {

// The kind of the last edit (edit_commands.h UNDO_*).
extern int32_t _undoKind;

// Takes a snapshot unless `kind` is not UNDO_ALWAYS and equals the last kind.
void eSaveUndo(int32_t kind);
// Swaps the snapshot in when it belongs to the current context; false when there is none.
bool eUndoEdit();
// The notebook's Undo asks this first: when the snapshot belongs to the current notebook,
// editing returns to its comment and the snapshot is swapped in.
bool eUndoIfCurrent();
void eForgetUndo();
// Forgets the snapshot when it belongs to `comment`, which is going away.
void eForgetUndoOf(MathObj comment);
// True while a snapshot is kept.
[[nodiscard]] bool eHasUndo();

} // namespace qv
