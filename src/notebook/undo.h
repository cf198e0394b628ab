#pragma once

// The program's one undo record. Before a command changes math objects it records what it
// replaces, deletes or inserts; Undo replays the record backwards, the next Undo forwards.

#include <array>
#include <cstdint>
#include <span>

#include "math/document_undo.h"
#include "math/forward.h"

namespace qv {

// Entries the record holds; the last one only marks an overflow.
constexpr int32_t UNDO_CAPACITY = 251;
constexpr int32_t UNDO_OVERFLOWED = UNDO_CAPACITY;

enum class UndoKind : uint8_t {
    NONE = 0,
    REPLACED = 2,     // the child at (parent, index) is about to be replaced
    ROW_DELETED = 3,  // the row at (parent, index) is about to be deleted
    ROW_INSERTED = 4, // a row has been inserted at (parent, index)
    // A run of `rows` rows inserted side by side from (parent, index) on: one entry however
    // long the run, so that a command adding thousands of rows (a paste) is still one step
    // that Undo takes back whole.
    ROWS_INSERTED = 5,
    // The same run taken out again; `saved` holds its rows in order, as a group's rows.
    ROWS_DELETED = 6,
    // The row at (parent, index) has been brought into force or taken out of it: only its
    // flag changed, so nothing of the row is copied.
    IN_FORCE_CHANGED = 7
};

struct UndoEntry {
    UndoKind kind = UndoKind::NONE;
    MathObj parent = nullptr;
    int32_t index = 0;
    // Owned by the record; its variables are turned into names.
    MathObj saved = nullptr;
    // The rows of a run (ROWS_INSERTED, ROWS_DELETED).
    int32_t rows = 1;
    // The row a ROW_INSERTED entry stands for, not owned: only compared with the parent's
    // rows, to find it again when rows went in before it after it was recorded. For a
    // ROW_DELETED entry, the row deleted, which the saved copy replaces on Undo. For an
    // IN_FORCE_CHANGED entry, the row whose flag changed, found again as a ROW_INSERTED
    // entry's row is.
    MathObj row = nullptr;
    // For an IN_FORCE_CHANGED entry, whether the row is in force once the entry is replayed
    // next.
    bool inForce = false;
    // For a REPLACED entry, whether it only takes back what a knowledge pass did (a name bound,
    // an application taken apart): replayed either way, it changes nothing a conclusion was
    // derived from.
    bool binding = false;
    // For a REPLACED entry of a conclusion's expression that its derivation replaced: the
    // conclusion's out-of-date mark and error as they go with the saved expression. The
    // conclusion may have been out of date before the command began (a cascade earlier, or
    // Redo's marks), which no entry of the command's own gives back.
    bool derivation = false;
    bool outdated = false;
    int32_t error = 0;
};

extern Notebook* _undoOwner;
extern int32_t _undoCount;
extern bool _undoRedo;
extern std::array<UndoEntry, UNDO_CAPACITY> _undoEntries;

void UndoResetSave(MathObj obj);
// Whether a record has been started (by UndoReset) that changes may be added to.
[[nodiscard]] bool UndoStarted();
// Records the `rows` rows just inserted side by side from (parent, index) on, as one entry.
void UndoSaveRowsIns(MathObj parent, int32_t index, int32_t rows);
// Forgets a row the running command made and is about to take away again: every entry for a
// place inside it goes (the row's parts are gone with it), and so does the entry of its
// insertion when that is the last one left, since a row made and taken away within one command
// is no change for Undo to replay. False when the insertion's entry stays.
bool UndoForgetNewRow(MathObj row);
// Records a row the running command made, as it stands when the command ends: entries for
// places inside it go (taking the row out undoes them all), and an insertion already recorded
// for it stays the only one. The entries recorded before, the names its questions declared
// included, stay in the record.
void UndoSaveNewRow(MathObj row);
// Forgets the entries recorded after the first `kept` ones.
void UndoForgetSince(int32_t kept);
// Records a free name of the owner's rows that a knowledge rebuild is about to bind, while the
// record holds a command's changes: the binding is part of what the command did (a renamed
// declaration captures the names it now spells) and Undo must free the name again. Nothing is
// recorded for a name that binds to no declaration.
void UndoSaveBinding(MathObj name);
// The document's own recording, which it provides to the engine and every layer through the
// calls of math/document_undo.h.
void DocUndoReset();
void DocUndoSave(MathObj parent, int32_t index);
void DocUndoSavePropIns(MathObj row);
void DocUndoSavePropDel(MathObj row);
void DocUndoSaveInForce(MathObj row, bool was, int32_t at);
void DocUndoSaveRederived(MathObj conclusion);
void DocUndoSaveBinding(MathObj name, MathObj decl);
void DocUndoRefreshSaved(MathObj obj);
[[nodiscard]] bool DocUndoMayTakeBindings();
[[nodiscard]] bool DocUndoHoldsReplayedState();
void DocUndoSaveBindings(std::span<const NameBinding> bindings);
// The Undo command.
void DoUndo();

// While one exists nothing is recorded, and the record kept so far stays as it was: the
// knowledge built for a notebook just opened is no change of a command, and Undo must not
// take back the declarations and bindings it made.
class UndoRecordingPaused {
public:
    UndoRecordingPaused();
    ~UndoRecordingPaused();
    UndoRecordingPaused(const UndoRecordingPaused&) = delete;
    UndoRecordingPaused& operator=(const UndoRecordingPaused&) = delete;
    UndoRecordingPaused(UndoRecordingPaused&&) = delete;
    UndoRecordingPaused& operator=(UndoRecordingPaused&&) = delete;
};
// While one exists, the steps a command runs one after another (the keys a menu item types, the
// manipulations of a macro) make one record, which Undo takes back whole: the first step's
// reset starts the record and the later steps' resets keep what the steps before recorded.
class UndoStepsJoined {
public:
    UndoStepsJoined();
    // For steps that go on from the record the running command has already started (a
    // statement inserted, then calculated): the first step's reset keeps what it holds.
    struct ContinuingRecord {};
    explicit UndoStepsJoined(ContinuingRecord);
    ~UndoStepsJoined();
    UndoStepsJoined(const UndoStepsJoined&) = delete;
    UndoStepsJoined& operator=(const UndoStepsJoined&) = delete;
    UndoStepsJoined(UndoStepsJoined&&) = delete;
    UndoStepsJoined& operator=(UndoStepsJoined&&) = delete;
};
// Empties the record when it no longer fits the notebook (its objects were rebuilt or are
// going away), also within joined steps, which then record nothing more: a record of only
// the later steps would take the notebook back to a state it never had.
void UndoOutdated();
void DocUndoRowTakenAway(MathObj row);
void DocUndoSaveOutdated(MathObj conclusion);
void DocUndoSaveBroken(MathObj conclusion, MathObj source);
// Called by a notebook that is going away: a record that refers to it is reset.
void UndoForgetNotebook(const Notebook* notebook);

} // namespace qv
