#pragma once

// The undo record as the engine reaches it: before a step changes the notebook's objects it
// records what it replaces, inserts or deletes, and the names a rebuild binds. The document
// keeps the record and provides these (SeamDefault<DocumentUndo>); the calls below forward to
// the current provider.

#include <cstdint>
#include <span>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

// A name a knowledge rebuild bound, and the declaration DeclToBindName answered for it.
struct NameBinding {
    MathObj name = nullptr;
    MathObj decl = nullptr;
};

class DocumentUndo {
public:
    DocumentUndo() = default;
    virtual ~DocumentUndo() = default;
    DocumentUndo(const DocumentUndo&) = delete;
    DocumentUndo& operator=(const DocumentUndo&) = delete;
    DocumentUndo(DocumentUndo&&) = delete;
    DocumentUndo& operator=(DocumentUndo&&) = delete;

    virtual void reset() = 0;
    virtual void save(MathObj parent, int32_t index) = 0;
    virtual void saveRowInserted(MathObj row) = 0;
    virtual void saveRowDeleted(MathObj row) = 0;
    [[nodiscard]] virtual int32_t length() = 0;
    virtual void saveInForce(MathObj row, bool was, int32_t at) = 0;
    virtual void saveRederived(MathObj conclusion) = 0;
    virtual void saveBinding(MathObj name, MathObj decl) = 0;
    virtual void refreshSaved(MathObj obj) = 0;
    [[nodiscard]] virtual bool mayTakeBindings() = 0;
    virtual void saveBindings(std::span<const NameBinding> bindings) = 0;
    virtual void rowTakenAway(MathObj row) = 0;
    virtual void saveOutdated(MathObj conclusion) = 0;
    virtual void saveBroken(MathObj conclusion, MathObj source) = 0;
    [[nodiscard]] virtual bool holdsReplayedState() = 0;
};

template <>
struct SeamDefault<DocumentUndo> {
    static DocumentUndo& instance();
};

// Disposes the saved objects and empties the record.
void UndoReset();
// Records that the child at (parent, index) is about to be replaced.
void UndoSave(MathObj parent, int32_t index);
// Records a row just inserted / about to be deleted.
void UndoSavePropIns(MathObj row);
void UndoSavePropDel(MathObj row);
// How many entries the record holds now: where an entry made later for a change made now goes.
[[nodiscard]] int32_t UndoLength();
// Records that the row, in force or not as `was` says, has been brought into force or taken
// out of it, while the record holds a command's changes (not while Undo replays or rebuilds):
// a lookup that guesses a row into force is part of the command that read it. The change was
// made when the record's length was `at` (UndoLength then): the entry goes there, before those
// recorded since, which copied the row (or conclusions outdated by it) as the change left it,
// so that Undo gives the flag back only after them.
void UndoSaveInForce(MathObj row, bool was, int32_t at);
// Records a conclusion about to be derived again, while the record holds the changes of the
// command in its notebook that made it out of date (the idle derivation after a source row
// changed) and Undo has not yet replayed them: Undo gives the conclusion back as it was, also
// one that could not be derived again then (a source waiting for a placeholder). A running
// command that derives it again records it too, even before it records anything itself.
void UndoSaveRederived(MathObj conclusion);
// Records a free name of the owner's rows that a knowledge rebuild is about to bind to decl
// (null: none), while the record holds a command's changes: the binding is part of what the
// command did (a renamed declaration captures the names it now spells) and Undo must free the
// name again. Nothing is recorded for a name that binds to no declaration. An application
// taken apart (decl the application itself) changes what the row reads: it is recorded also
// as the first change of a running command, before the command records anything itself.
void UndoSaveBinding(MathObj name, MathObj decl);
// False when no binding a rebuild starting now makes could be recorded: recording is paused,
// no record was started, or Undo itself is replaying or rebuilding after a replay. Nothing a
// rebuild does changes that while it runs.
[[nodiscard]] bool UndoMayTakeBindings();
// UndoSaveBinding for each binding, in order: a rebuild collects the names it binds and hands
// them over in one call, when it ends and before it changes the tree around them or records
// anything else. A name bound since is copied as the name it was (its variable turned back),
// so each is recorded as when it was bound.
void UndoSaveBindings(std::span<const NameBinding> bindings);
// A row the running command inserted is about to be taken away again: its insertion and the
// entries inside it are forgotten, or, when later entries keep its place, its deletion is
// recorded. Nothing when the record does not hold its insertion.
void UndoRowTakenAway(MathObj row);
// Records a conclusion as it stands before a change the record holds outdates it, so that Undo
// gives it back as it was, not outdated by the change it takes back: also as the first change
// of a running command (a row it takes out of force). Nothing outside such a record (a
// recomputation, Undo's own replay).
void UndoSaveOutdated(MathObj conclusion);
// Records a conclusion as it stands before the deletion of `source`, one of the rows it is
// drawn from, turns it into a plain statement, while the record holds that deletion: Undo gives
// the row back and then the conclusion, its derivation and its sources with it. Nothing when
// the record does not hold the deletion (Undo's own replay, a cascade broken on purpose).
void UndoSaveBroken(MathObj conclusion, MathObj source);
// True while Undo replays its record or rebuilds the knowledge after it, and from then on until
// a command starts a record of its own: the notebook stands as the record says, and a row the
// engine brought into force or took out of it meanwhile (a guessed value, a row that no longer
// defines anything) is a change no Undo could take back. The first command that reads
// knowledge makes such a change, recorded as its own.
[[nodiscard]] bool UndoHoldsReplayedState();
// Widens every replacement entry in obj to obj's own place, for a caller about to replace or
// restructure obj.
void UndoRefreshSaved(MathObj obj);

} // namespace qv
