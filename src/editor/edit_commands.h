#pragma once

// Editing commands: a command code is applied to every selection record of the edit
// context in turn, with an undo snapshot of the edited tree, the highlight hidden and shown
// around it, and the caret revealed after it. Typed text runs as a batch: one undo step and
// one redraw at the end.

#include <cstdint>

#include "editor/forward.h"

namespace qv {

struct eSelection;

// Set while a batch of edits runs: no snapshots, merges or immediate redraws.
extern bool _editBatch;
// Set for a command that skips the in-place redraw of single items.
extern bool _deferRedraw;
// Commands that found a key press waiting (8 bits).
extern uint8_t _pendingKeyCount;
// The edited tree changed since the command began.
extern bool _editChanged;
// A command used the insertion style.
extern bool _styleConsumed;

// The flag of a code that acts on what precedes a caret.
constexpr int32_t CODE_ACT_BEFORE_CARET = 0x8000;

// Undo kinds: runs of edits of one kind other than UNDO_ALWAYS share one snapshot.
constexpr int32_t UNDO_ALWAYS = 0;
constexpr int32_t UNDO_COMMAND = 1;
constexpr int32_t UNDO_BACKSPACE = 2;
constexpr int32_t UNDO_NEW_LINE = 3;

// Executes one command code on every record; answers 1 for code 0 and for a cancelled
// dialog, 0 without an edit context, otherwise what the last step answered.
int32_t kEditCommand(int32_t code, int32_t undoKind);
void kBeginEdit(int32_t undoKind);
void kBeginEditBatch();
void kEndEdit();

// After an edit of the item: the host is told the text changed and, unless the redraw is
// deferred, the item is erased and drawn again at once.
void eRedrawInPlace(eExpr& item);
// After an edit: the items around every record are laid out again and the host is told.
void eNoteEdited();
// Clears the laid-out flag of the item and of every ancestor.
void eInvalidateUp(eExpr& item);
// A copy of the item cut from rings that reach outside it.
[[nodiscard]] OwnedItem eCopyDetached(const eExpr& item);
// Inserts `item` at the record being processed (_curSelection); with `fill` the selected
// content goes into the item's first placeholder and the next placeholder is selected.
void eInsertAtCaret(OwnedItem item, bool fill);
// The same without placeholder filling; the inserted range or the caret after it is selected.
void eInsertAtCaretSelected(OwnedItem item);
// Narrows the record to one "?" character; false when the range holds none.
bool eFindPlaceholder(eSelection& record);
// The colour a new item takes at the record.
[[nodiscard]] uint8_t eInsertColour(const eSelection& record);
// Sets the colour of every item the record covers.
void eApplyColour(const eSelection& record, uint8_t colour);

} // namespace qv
