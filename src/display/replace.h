#pragma once

// The operations through which every key edit puts a new object in place, records it for
// Undo and announces it: noting a replacement before it happens, finishing it after, and
// inserting a new statement row.

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

// Before obj is replaced or edited: splits a conclusion that holds it, then records obj's
// slot for Undo (per-step mode); a value table's cell editor records its whole table. Nothing
// while a notebook is read.
void UndoNoteReplace(MathObj obj);
// When obj lies inside a conclusion row, a copy of the row goes after it and takes the
// expression being edited, as a given statement; the conclusion keeps an unedited copy.
void NoteReplaceTarget(MathObj obj);
// After obj was put in place: records it (per-step mode), notes the change and redraws.
void FinishReplace(MathObj obj);
// `replacement` takes old's place (old is disposed) and is selected with `position`.
void ReplaceSelectedBy(MathObj old, MathObj replacement, SelPos position);
// Puts `replacement` (owned) in place of the entry's selected part: a run of terms, a new
// factor beside an insertion point, or the whole object; then selects `select`.
void ReplaceSelection(MathObj replacement, const SelRec& entry, MathObj select,
                      SelPos selectPosition);
// Notes a change of obj and redraws it.
void RefreshObj(MathObj obj);
// A new given statement holding a placeholder after `row`'s group (null: after the first
// selected row's group, or at the end of the notebook); the placeholder is selected.
MathObj InsertNewStatement(MathObj row, bool recordUndo);

} // namespace qv
