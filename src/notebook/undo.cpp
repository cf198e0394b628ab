#include "notebook/undo.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/edit_undo.h"
#include "framework/scoped_value.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/graph_work.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/order.h"
#include "math/rederive.h"
#include "math/selection_hidden.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/view_services.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/value_table.h"
#include "x11/alert.h"

namespace qv {

Notebook* _undoOwner = nullptr;
int32_t _undoCount = 0;
bool _undoRedo = false;
std::array<UndoEntry, UNDO_CAPACITY> _undoEntries{};

namespace {

// The record exists from the first reset on; saving before that is a caller's fault.
bool undoStarted = false;

// Set once Undo replayed the record: the conclusions derived again after a replay come back
// to what the record already holds for them, so they add nothing to it.
bool replayed = false;

// Set while Undo rebuilds the knowledge after a replay: its bindings restore a state the
// record already describes.
bool rebuildingAfterReplay = false;

class RebuildingAfterReplay {
public:
    RebuildingAfterReplay() { rebuildingAfterReplay = true; }
    ~RebuildingAfterReplay() { rebuildingAfterReplay = false; }
    RebuildingAfterReplay(const RebuildingAfterReplay&) = delete;
    RebuildingAfterReplay& operator=(const RebuildingAfterReplay&) = delete;
    RebuildingAfterReplay(RebuildingAfterReplay&&) = delete;
    RebuildingAfterReplay& operator=(RebuildingAfterReplay&&) = delete;
};

// Set while a knowledge pass's binding is being recorded.
bool savingBinding = false;

// Set while Undo replays the record: the cascades of the rows it puts back outdate no
// conclusion the record must keep.
bool replaying = false;

// The conclusion rows the replay has put back, each with whether it was outdated as saved:
// the cascade of a row put back after it outdates it again, which the record's state did not.
std::vector<std::pair<MathObj, bool>>& RestoredConclusions() {
    static std::vector<std::pair<MathObj, bool>> rows;
    return rows;
}

void SetOutOfDateMark(MathObj conclusion, bool outdated) {
    uint8_t& flags = StatementFields(conclusion).flags;
    flags = outdated ? flags | STATEMENT_OUT_OF_DATE
                     : flags & static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
}

void NoteRestoredConclusions(MathObj restored) {
    if (restored == nullptr) {
        return;
    }
    ForEachObj(restored, [](MathObj o) {
        if (ObjType(o) == OBJ_CONCLUSION) {
            RestoredConclusions().emplace_back(
                o, (StatementFields(o).flags & STATEMENT_OUT_OF_DATE) != 0);
        }
    });
}

// Each conclusion put back and still in the notebook stands as it was saved; one that was not
// outdated waits for no recomputation.
void SettleRestoredConclusions() {
    for (const auto& [row, outdated] : RestoredConclusions()) {
        if (NotebookOf(row) != _undoOwner || ObjType(row) != OBJ_CONCLUSION) {
            continue;
        }
        uint8_t& flags = StatementFields(row).flags;
        if (outdated) {
            flags |= STATEMENT_OUT_OF_DATE;
            // Out of date before the command, it was waiting to be derived again; the command's
            // recomputation took it out of the queue, so it goes back in, or it would stand
            // outdated with nothing left to derive it (one that waits for a placeholder of its
            // source waits there until the placeholder is filled).
            QueueReCompute(row);
        } else {
            flags &= static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
            DequeueReCompute(row);
        }
        InvalObj(row);
    }
    RestoredConclusions().clear();
}

// The replay's cascades also outdate conclusions that a later entry then takes out into the
// record: each goes into the record with the mark it had before the replay, or the next
// replay would put it back outdated by a change it never saw.
class RestoredConclusionsSettled {
public:
    explicit RestoredConclusionsSettled(int32_t kept)
        : kept(kept) {
        ForEachObj(_undoOwner->root, [this](MathObj o) {
            if (ObjType(o) == OBJ_CONCLUSION) {
                marks.emplace(o, (StatementFields(o).flags & STATEMENT_OUT_OF_DATE) != 0);
            }
        });
    }
    ~RestoredConclusionsSettled() {
        SettleRestoredConclusions();
        for (int32_t i = 0; i < kept; ++i) {
            MathObj saved = _undoEntries[static_cast<size_t>(i)].saved;
            if (saved == nullptr) {
                continue;
            }
            ForEachObj(saved, [this](MathObj o) {
                const auto mark = marks.find(o);
                if (mark == marks.end() || ObjType(o) != OBJ_CONCLUSION) {
                    return;
                }
                uint8_t& flags = StatementFields(o).flags;
                flags = mark->second ? flags | STATEMENT_OUT_OF_DATE
                                     : flags & static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
                DequeueReCompute(o);
            });
        }
    }
    RestoredConclusionsSettled(const RestoredConclusionsSettled&) = delete;
    RestoredConclusionsSettled& operator=(const RestoredConclusionsSettled&) = delete;
    RestoredConclusionsSettled(RestoredConclusionsSettled&&) = delete;
    RestoredConclusionsSettled& operator=(RestoredConclusionsSettled&&) = delete;

private:
    int32_t kept;
    std::unordered_map<MathObj, bool> marks;
};

// Scopes of UndoRecordingPaused now open.
int32_t recordingPaused = 0;

// Scopes of UndoStepsJoined now open; whether their first step has started the record, and
// whether a step outdated it since (then the command records nothing more).
int32_t stepsJoined = 0;
bool joinedRecordStarted = false;
bool joinedRecordOutdated = false;

bool Recording() {
    return recordingPaused == 0 && !joinedRecordOutdated;
}

// Whether what a knowledge pass or a cascade changes in the current notebook now goes into
// the record: the record holds a command's changes to it, or a command is running, whose
// own passes may change the notebook before the command records anything itself (a
// conclusion outdated as a row leaves force, an application taken apart), and whose Undo
// must give that back too.
bool RecordTakesPassChanges() {
    if (CurrentNotebook() == nullptr) {
        return false;
    }
    if (_undoCount > 0) {
        return _undoOwner == CurrentNotebook();
    }
    return _commandDepth > 0;
}

// The notebooks whose objects the entries refer to, noted while the objects are alive.
std::vector<const Notebook*>& ReferredNotebooks() {
    static std::vector<const Notebook*> notebooks;
    return notebooks;
}

// Turns the variables of a saved object into names, so that it survives changes of the
// declarations and the rebuild after a replay binds them again. A variable whose declaration
// has lost its name (a placeholder typed over it) has no name to turn into: as a placeholder
// it would come back as a hole where the user had a variable, so it keeps its declaration,
// which is looked for again before the object goes back into the tree.
void SavedVarsToNames(MathObj obj) {
    WalkObjTree(
        obj,
        [](MathObj o) {
            if (ObjType(o) == OBJ_VAR && DeclHasName(getvardef(o))) {
                VarToName(o);
            }
        },
        nullptr);
}

// Every list of a dependency inside `top` with each item passed through `map`. A list is
// rebuilt in the same order, so the indexes the steps recorded stay right.
template <typename Map>
void RemapContings(MathObj top, Map map) {
    std::vector<MathObj> holders;
    ForEachObj(top, [&holders, &map](MathObj holder) {
        const ObjHandle* list = ContingListOf(holder);
        for (int32_t i = 0; i < ContingCount(list); ++i) {
            if (map(ContingItem(list, i)) != ContingItem(list, i)) {
                holders.push_back(holder);
                return;
            }
        }
    });
    for (MathObj holder : holders) {
        const ObjHandle* list = ContingListOf(holder);
        std::vector<MathObj> items;
        for (int32_t i = 0; i < ContingCount(list); ++i) {
            items.push_back(map(ContingItem(list, i)));
        }
        ZeroContings(holder);
        for (MathObj item : items) {
            (void)ContingIndex(holder, item);
        }
    }
}

// Pairs each row inside `original` with its copy inside `copy`.
void MapCopiedRows(MathObj original, MathObj copy, std::unordered_map<MathObj, MathObj>& rows) {
    if (!IsTheoryObj(original) || !IsTheoryObj(copy)) {
        return;
    }
    for (int32_t i = FirstProp(original); i < SubObjCount(original) && i < SubObjCount(copy); ++i) {
        rows.emplace(GetSubObj(original, i), GetSubObj(copy, i));
        MapCopiedRows(GetSubObj(original, i), GetSubObj(copy, i), rows);
    }
}

// A copy that refers to no named declaration, so it survives changes of the declarations.
// A copy of a group or graph stands alone: a conclusion in it drawn from a row of the group
// is drawn from that row's copy, or once put back it would lead to the row the change took
// out, which the record frees.
MathObj PreparedCopy(MathObj obj) {
    MathObj copy = DupObj(obj);
    SavedVarsToNames(copy);
    std::unordered_map<MathObj, MathObj> rows;
    MapCopiedRows(obj, copy, rows);
    if (!rows.empty()) {
        RemapContings(copy, [&rows](MathObj item) {
            const auto at = rows.find(item);
            return at != rows.end() ? at->second : item;
        });
    }
    return copy;
}

// Before a saved object goes back into the tree: a variable it kept bound whose declaration
// is no longer in the notebook (or in the object itself) becomes a placeholder, without
// reading the declaration, which may have been freed.
void DropLostBindings(MathObj saved) {
    std::vector<MathObj> vars;
    ForEachObj(saved, [&vars](MathObj o) {
        if (ObjType(o) == OBJ_VAR) {
            vars.push_back(o);
        }
    });
    if (vars.empty()) {
        return;
    }
    std::vector<MathObj> decls;
    const auto note = [&decls](MathObj o) {
        if (ObjType(o) == OBJ_DECLARATION) {
            decls.push_back(o);
        }
    };
    if (_undoOwner != nullptr && _undoOwner->root != nullptr) {
        ForEachObj(_undoOwner->root, note);
    }
    ForEachObj(saved, note);
    for (MathObj v : vars) {
        MathObj decl = *ObjPayload<MathObj>(v);
        if (std::find(decls.begin(), decls.end(), decl) == decls.end()) {
            Blk(v).type = OBJ_PLACEHOLDER;
            Blk(v).count = 0;
        }
    }
}

bool HasRoom() {
    return _undoCount < UNDO_CAPACITY;
}

void Record(const UndoEntry& entry) {
    _undoEntries[static_cast<size_t>(_undoCount)] = entry;
    ++_undoCount;
    const Notebook* notebook = NotebookOf(entry.parent);
    auto& referred = ReferredNotebooks();
    if (std::find(referred.begin(), referred.end(), notebook) == referred.end()) {
        referred.push_back(notebook);
    }
}

// An entry whose place no longer exists (its parent changed under it) is passed over.
bool PlaceExists(const UndoEntry& e, bool forInsertion) {
    // A parent freed since is no place: acting on it would write into a freed object.
    if (!IsObjHandleInUse(e.parent)) {
        QV_CHECK(false, "DoUndo parent");
        return false;
    }
    const int32_t count = SubObjCount(e.parent);
    const bool exists = e.index >= 0 && (forInsertion ? e.index <= count : e.index < count);
    QV_CHECK(exists, "DoUndo place");
    return exists;
}

// A whole row that undo swaps for its saved copy hands its place on to the copy: the
// conclusions drawn from it now depend on the copy, and it leaves the computation queue. The
// row taken out is freed with the record, so nothing may keep leading to it.
// Conclusions inside `top` that depend on `from` depend on `to` instead.
void RedirectContings(MathObj top, MathObj from, MathObj to) {
    if (top == nullptr) {
        return;
    }
    RemapContings(top, [from, to](MathObj item) { return item == from ? to : item; });
}

void FollowSwappedRow(MathObj from, MathObj to) {
    DequeueReCompute(from);
    RedirectContings(_undoOwner != nullptr ? _undoOwner->root : nullptr, from, to);
}

// A deleted row comes back as the copy the record saved: conclusions drawn from the row, in
// the notebook or still waiting in the record (cut along with it), depend on the copy.
void FollowRestoredRow(MathObj from, MathObj to) {
    RedirectContings(_undoOwner != nullptr ? _undoOwner->root : nullptr, from, to);
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        MathObj saved = _undoEntries[static_cast<size_t>(i)].saved;
        if (saved != nullptr) {
            RedirectContings(saved, from, to);
        }
    }
}

// A theory taken out of the notebook takes its rows along: conclusions left in the notebook
// stop depending on them and the computation queue lets them go.
void ForgetRowsInside(MathObj theory) {
    MathObj top = _undoOwner != nullptr ? _undoOwner->root : nullptr;
    ForEachObj(theory, [top, theory](MathObj o) {
        if (o == theory || !IsRowObj(o)) {
            return;
        }
        DequeueReCompute(o);
        CascadeVisit(top, o, /*breaking=*/true);
    });
}

// Where a row entry of the record acts, held by the row found there (null: counted from the
// end of its theory), so that rows inserted above it leave the entry acting on the same row.
struct RowAnchor {
    UndoEntry* entry = nullptr;
    MathObj parent = nullptr;
    MathObj row = nullptr;
    int32_t fromEnd = 0;
};

// Rebuilds the knowledge after a replay. Undo gives back exactly the state recorded, so the
// rebuild asks no question: a name the replay leaves undeclared stays so, and the first
// command that reads knowledge asks about it. Declarations the rebuild makes all the same
// are no part of the command being undone, so the record neither keeps them nor loses its
// places to them.
void RebuildOutsideTheRecord() {
    const int32_t recorded = _undoCount;
    std::vector<RowAnchor> anchors;
    const int32_t kept = std::min(_undoCount, UNDO_CAPACITY);
    for (int32_t i = 0; i < kept; ++i) {
        UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.kind == UndoKind::NONE || !IsTheoryObj(e.parent)) {
            continue;
        }
        const int32_t count = SubObjCount(e.parent);
        MathObj row = e.index >= 0 && e.index < count ? GetSubObj(e.parent, e.index) : nullptr;
        anchors.push_back(RowAnchor{&e, e.parent, row, count - e.index});
    }
    // An error in the rebuild (a declaration the replay made clash again) is reported once the
    // record has been put right: the entries the rebuild added go, and the places follow.
    std::exception_ptr failed;
    {
        const RebuildingAfterReplay rebuilding;
        try {
            RebuildKnowledgeAskingNothing(CurrentTheoryRoot());
        } catch (...) {
            failed = std::current_exception();
        }
    }
    UndoForgetSince(recorded);
    for (const RowAnchor& a : anchors) {
        if (a.entry->parent != a.parent) {
            continue;
        }
        if (a.row != nullptr) {
            if (ParentOf(a.row) == a.entry->parent) {
                a.entry->index = IndexInParent(a.row);
            }
        } else {
            a.entry->index = SubObjCount(a.entry->parent) - a.fromEnd;
        }
    }
    if (failed) {
        std::rethrow_exception(failed);
    }
}

void TakeOwnership(const char* otherOwnerCheck) {
    if (_undoOwner != nullptr && _undoOwner != CurrentNotebook()) {
        if (otherOwnerCheck != nullptr) {
            QV_CHECK(false, otherOwnerCheck);
        } else if (undoStarted) {
            // The record holds another notebook's edits (a command here recorded without
            // starting a record of its own): they end here, or Undo in this notebook would
            // replay them in the other.
            DocUndoReset();
        }
    }
    _undoOwner = CurrentNotebook();
}

// What the replay last put back, shown once the notebook stands as the record says: revealed
// halfway through, a view would lay out and draw the rows as they stood then, and go on
// showing them so once the replay has put the rest back.
MathObj revealed = nullptr;

void RevealAfterReplay(MathObj obj) {
    revealed = obj;
}

void RevealReplayed() {
    MathObj shown = std::exchange(revealed, nullptr);
    // A later entry or the rebuild after the replay may have taken it out of the tree again.
    if (_undoOwner != nullptr && shown != nullptr && IsObjHandleInUse(shown) &&
        NotebookOf(shown) == _undoOwner) {
        RevealInViews(shown, SEL_WHOLE);
    }
}

void ReplayRowDeleted(UndoEntry& e) {
    if (!PlaceExists(e, /*forInsertion=*/true)) {
        return;
    }
    MathObj row = e.saved;
    e.saved = nullptr;
    DropLostBindings(row);
    NoteRestoredConclusions(row);
    InsertSubObj(e.parent, e.index, row);
    if (e.row != nullptr && e.row != row) {
        FollowRestoredRow(e.row, row);
    }
    InvalObj(row);
    if (row != nullptr && ObjType(row) != OBJ_CONCLUSION) {
        NoteObjChanged(row);
    }
    RevealAfterReplay(row);
    e.kind = UndoKind::ROW_INSERTED;
    e.row = row;
}

// A row the command inserted (or brought into force) may have moved down since: a name it
// brought in was declared after it, and the declaration went in above it unrecorded. It is
// acted on where it now stands, not whatever row came to stand at its first place (its source
// row, whose conclusions would lose it).
void FindEntryRow(UndoEntry& e) {
    const int32_t count = SubObjCount(e.parent);
    if (e.row == nullptr ||
        (e.index >= 0 && e.index < count && GetSubObj(e.parent, e.index) == e.row)) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (GetSubObj(e.parent, i) == e.row) {
            e.index = i;
            return;
        }
    }
}

void ReplayRowInserted(UndoEntry& e) {
    FindEntryRow(e);
    if (!PlaceExists(e, /*forInsertion=*/false)) {
        return;
    }
    MathObj row = GetSubObj(e.parent, e.index);
    // While the row is still in place: conclusions drawn from it stop depending on it,
    // variables bound to a declaration row become names, and no queue keeps it.
    CascadeRowChange(row);
    ClearLaidOutUp(row);
    row = DetachSubObj(e.parent, e.index);
    DeleteSubObjs(e.parent, e.index, e.index + 1);
    if (row != nullptr && IsTheoryObj(row)) {
        ForgetRowsInside(row);
    }
    InvalObj(e.parent);
    if (row != nullptr) {
        SavedVarsToNames(row);
    }
    e.saved = row;
    e.kind = UndoKind::ROW_DELETED;
}

// Pairs each declaration inside `from` with the one at the same place inside `to`; one with no
// declaration there pairs with null.
void PairSwappedDecls(MathObj from, MathObj to, std::unordered_map<MathObj, MathObj>& decls) {
    if (from == nullptr) {
        return;
    }
    if (ObjType(from) == OBJ_DECLARATION) {
        decls.emplace(from, to != nullptr && ObjType(to) == OBJ_DECLARATION ? to : nullptr);
        return;
    }
    if (!IsTheoryObj(from)) {
        return;
    }
    const bool sameRows = to != nullptr && IsTheoryObj(to) && SubObjCount(to) == SubObjCount(from);
    for (int32_t i = FirstProp(from); i < SubObjCount(from); ++i) {
        PairSwappedDecls(GetSubObj(from, i), sameRows ? GetSubObj(to, i) : nullptr, decls);
    }
}

// A declaration swapped for its saved copy hands its variables on to the copy: a use of the
// name elsewhere shows the name the copy declares (the one before an edit of the declared
// name, not the edit), and none keeps leading to the row the record now owns and frees. A
// use whose declaration has no copy becomes its name, for the rebuild to bind again.
void FollowSwappedDecls(MathObj from, MathObj to) {
    std::unordered_map<MathObj, MathObj> decls;
    PairSwappedDecls(from, to, decls);
    if (decls.empty() || _undoOwner == nullptr || _undoOwner->root == nullptr) {
        return;
    }
    ForEachObj(_undoOwner->root, [&decls](MathObj o) {
        if (ObjType(o) != OBJ_VAR) {
            return;
        }
        const auto at = decls.find(*ObjPayload<MathObj>(o));
        if (at == decls.end()) {
            return;
        }
        if (at->second != nullptr) {
            SetVarDecl(o, at->second);
            InvalObj(o);
        } else {
            VarToName(o);
        }
    });
}

// The name a leaf spells, bound or free; empty for anything else (and for a variable whose
// declaration is gone or has no name).
std::string SpelledName(MathObj leaf) {
    if (leaf == nullptr) {
        return {};
    }
    if (ObjType(leaf) == OBJ_NAME) {
        return ObjText(leaf);
    }
    if (ObjType(leaf) != OBJ_VAR) {
        return {};
    }
    MathObj decl = *ObjPayload<MathObj>(leaf);
    return IsObjHandleInUse(decl) && ObjType(decl) == OBJ_DECLARATION && DeclHasName(decl)
               ? DeclName(decl)
               : std::string();
}

// Whether a swap only binds or frees a name, as the knowledge rebuild does: that outdates no
// conclusion drawn from the row, so neither does its replay.
bool SameNameRebound(MathObj current, MathObj saved) {
    const std::string spelled = SpelledName(current);
    return !spelled.empty() && spelled == SpelledName(saved);
}

// The number a leaf stands for, its typed text read as the number it spells; null for a
// leaf that is no number.
OwnedObj ReadNumber(MathObj leaf) {
    const char type = leaf != nullptr ? ObjType(leaf) : OBJ_PLACEHOLDER;
    if (type != OBJ_INT && type != OBJ_REAL && type != OBJ_NUM_TEXT) {
        return {};
    }
    OwnedObj number = OwnCopy(leaf);
    if (type == OBJ_NUM_TEXT) {
        (void)ConvertNumText(number.get());
    }
    return number;
}

// Whether a swap only turns a number into the text typed of it or back: a key on a number
// does so before it edits the text, and a key that edits nothing more (a function key, Tab)
// changes no value, so neither does its replay.
bool SameNumberRetyped(MathObj current, MathObj saved) {
    const OwnedObj a = ReadNumber(current);
    const OwnedObj b = ReadNumber(saved);
    return a != nullptr && b != nullptr && IdenticalObjs(a.get(), b.get());
}

// The name a table's heading gives, each variable read as its name: the copy in the record
// holds names where the table in the tree holds variables.
OwnedObj HeadingAsNames(MathObj table) {
    OwnedObj heading(DupObj(Child(table, TABLE_HEADING)));
    SavedVarsToNames(heading.get());
    return heading;
}

// Whether a swap of value tables only moves the cell edited or changes its editor's text: the
// values, their x and the name the heading gives are the same, so a conclusion drawn from the
// table reads nothing new, and is not outdated by the replay.
bool SameTableValues(MathObj current, MathObj saved) {
    if (current == nullptr || saved == nullptr || ObjType(current) != OBJ_VALUE_TABLE ||
        ObjType(saved) != OBJ_VALUE_TABLE || IsComplexTable(current) != IsComplexTable(saved)) {
        return false;
    }
    const TablePayload& a = TableFields(current);
    const TablePayload& b = TableFields(saved);
    if (a.start != b.start || a.step != b.step || a.count != b.count) {
        return false;
    }
    const auto values =
        static_cast<size_t>(a.count) * static_cast<size_t>(TableValueWidth(current));
    // Compared by their bits: an undefined value is the same as itself.
    return std::memcmp(TableValues(current), TableValues(saved), values * sizeof(double)) == 0 &&
           IdenticalObjs(HeadingAsNames(current).get(), HeadingAsNames(saved).get());
}

// The mark and error of a conclusion whose derivation the entry holds go back with its
// expression, and the entry keeps the ones they replace for the next replay. Noted as put
// back, so that the settling after the replay leaves them so.
void ReplayDerivationState(UndoEntry& e) {
    if (!e.derivation || ObjType(e.parent) != OBJ_CONCLUSION) {
        return;
    }
    const bool outdated = IsOutOfDate(e.parent);
    SetOutOfDateMark(e.parent, e.outdated);
    std::swap(StatementFields(e.parent).error, e.error);
    e.outdated = outdated;
    InvalObj(e.parent);
    NoteRestoredConclusions(e.parent);
}

void ReplayReplaced(UndoEntry& e) {
    if (e.parent == nullptr || !PlaceExists(e, /*forInsertion=*/false)) {
        return;
    }
    MathObj current = DetachSubObj(e.parent, e.index);
    MathObj saved = e.saved;
    DropLostBindings(saved);
    NoteRestoredConclusions(saved);
    SetSubObj(e.parent, e.index, saved);
    if (current != nullptr && saved != nullptr && IsRowObj(current)) {
        FollowSwappedRow(current, saved);
    }
    FollowSwappedDecls(current, saved);
    RevealAfterReplay(saved);
    InvalObj(saved);
    MathObj changed = saved != nullptr ? saved : e.parent;
    MathObj row = RowOf(changed);
    if (row != nullptr && ObjType(row) != OBJ_CONCLUSION && !e.binding &&
        !SameNameRebound(current, saved) && !SameNumberRetyped(current, saved) &&
        !SameTableValues(current, saved)) {
        NoteObjChanged(changed);
    }
    if (current != nullptr) {
        SavedVarsToNames(current);
    }
    e.saved = current;
    ReplayDerivationState(e);
}

// The row's flag goes back to what the entry holds, and the entry keeps the flag it replaced.
void ReplayInForce(UndoEntry& e) {
    FindEntryRow(e);
    if (!PlaceExists(e, /*forInsertion=*/false)) {
        return;
    }
    // A replacement replayed since may have put a copy in the row's place.
    e.row = GetSubObj(e.parent, e.index);
    // The command that changed the flag touched nothing derived from the row.
    e.inForce = SetInForceFlag(e.row, e.inForce);
}

// Whether the run of an entry still lies within its parent's rows.
bool RunExists(const UndoEntry& e, bool forInsertion) {
    const int32_t count = SubObjCount(e.parent);
    const int32_t needed = forInsertion ? 0 : e.rows;
    const bool exists = e.rows > 0 && e.index >= 0 && e.index <= count - needed;
    QV_CHECK(exists, "DoUndo place");
    return exists;
}

// A run taken out: each row leaves as a single inserted row does, then the run's slots close
// at once and its rows wait, in order, in a group the record owns. The run goes and comes back
// whole, so a conclusion in it drawn from another of its rows stays drawn from it: each row
// meets the cascade alone in its slot, the others of the run out of the tree meanwhile.
void ReplayRowsInserted(UndoEntry& e) {
    if (!RunExists(e, /*forInsertion=*/false)) {
        return;
    }
    const int32_t end = e.index + e.rows;
    std::vector<MathObj> run;
    run.reserve(static_cast<size_t>(e.rows));
    for (int32_t i = e.index; i < end; ++i) {
        run.push_back(DetachSubObj(e.parent, i));
    }
    for (int32_t i = e.index; i < end; ++i) {
        MathObj row = run[static_cast<size_t>(i - e.index)];
        SetSubObj(e.parent, i, row);
        CascadeRowChange(row);
        ClearLaidOutUp(row);
        (void)DetachSubObj(e.parent, i);
    }
    MathObj held = NewSubTheoryObj();
    for (MathObj row : run) {
        if (row != nullptr && IsTheoryObj(row)) {
            ForgetRowsInside(row);
        }
        if (row != nullptr) {
            SavedVarsToNames(row);
        }
        InsertSubObj(held, SubObjCount(held), row);
    }
    DeleteSubObjs(e.parent, e.index, end);
    InvalObj(e.parent);
    e.saved = held;
    e.kind = UndoKind::ROWS_DELETED;
}

// The run put back: its slots open at once (moving the rows after it once, not once per row)
// and each row goes in as a single deleted row does.
void ReplayRowsDeleted(UndoEntry& e) {
    MathObj held = e.saved;
    const int32_t first = held != nullptr ? FirstProp(held) : 0;
    if (held == nullptr || SubObjCount(held) - first != e.rows ||
        !RunExists(e, /*forInsertion=*/true) ||
        SubObjCount(e.parent) > MAX_NARY_CHILDREN - e.rows) {
        QV_CHECK(false, "DoUndo run");
        return;
    }
    const int32_t count = SubObjCount(e.parent);
    for (int32_t k = 0; k < e.rows; ++k) {
        InsertSubObj(e.parent, count + k, nullptr);
    }
    for (int32_t i = count - 1; i >= e.index; --i) {
        SetSubObj(e.parent, i + e.rows, DetachSubObj(e.parent, i));
    }
    e.saved = nullptr;
    for (int32_t k = 0; k < e.rows; ++k) {
        MathObj row = DetachSubObj(held, first + k);
        DropLostBindings(row);
        NoteRestoredConclusions(row);
        SetSubObj(e.parent, e.index + k, row);
        InvalObj(row);
        if (row != nullptr && ObjType(row) != OBJ_CONCLUSION) {
            NoteObjChanged(row);
        }
    }
    DisposeObj(held);
    RevealAfterReplay(GetSubObj(e.parent, e.index));
    e.kind = UndoKind::ROWS_INSERTED;
}

void Replay(UndoEntry& e) {
    switch (e.kind) {
    case UndoKind::ROWS_DELETED:
        ReplayRowsDeleted(e);
        return;
    case UndoKind::ROWS_INSERTED:
        ReplayRowsInserted(e);
        return;
    case UndoKind::ROW_DELETED:
        ReplayRowDeleted(e);
        return;
    case UndoKind::ROW_INSERTED:
        ReplayRowInserted(e);
        return;
    case UndoKind::REPLACED:
        ReplayReplaced(e);
        return;
    case UndoKind::IN_FORCE_CHANGED:
        ReplayInForce(e);
        return;
    case UndoKind::NONE:
        return;
    }
    QV_CHECK(false, "DoUndo kind");
}

// Replaying the record backwards puts `copy` where `child` is now, and only then replays the
// entries recorded before it; those that act inside child must act on the copy instead, or
// they would change the object the replay has just taken out of the tree.
void FollowIntoCopy(MathObj child, MathObj copy) {
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        std::vector<int32_t> path;
        MathObj o = e.parent;
        while (o != nullptr && o != child) {
            // An entry's parent may have been freed since it was recorded (re-derivation
            // replaces conclusions): its links are not followed.
            if (!IsObjHandleInUse(o)) {
                o = nullptr;
                break;
            }
            path.push_back(IndexInParent(o));
            o = ParentOf(o);
        }
        if (o == nullptr) {
            continue;
        }
        MathObj mapped = copy;
        for (auto it = path.rbegin(); it != path.rend() && mapped != nullptr; ++it) {
            mapped = *it >= 0 && *it < SubObjCount(mapped) ? GetSubObj(mapped, *it) : nullptr;
        }
        if (mapped != nullptr) {
            e.parent = mapped;
        }
    }
}

// Whether obj lies in what the entry inserted, `at` being the row at the entry's place: Undo
// takes it out whole, its variables turned into names.
bool InsertedBy(const UndoEntry& e, MathObj at, MathObj obj) {
    if (e.kind == UndoKind::ROW_INSERTED) {
        return LiesInTree(at, obj);
    }
    if (e.kind != UndoKind::ROWS_INSERTED) {
        return false;
    }
    for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
        if (ParentOf(o) == e.parent) {
            const int32_t i = IndexInParent(o);
            return i >= e.index && i - e.index < e.rows;
        }
    }
    return false;
}

// Whether Undo takes a binding back without an entry of its own: undoing a declaration the
// command inserted frees every name bound to it, undoing a row it inserted takes the name
// away with the row, and an entry that restores an object around the name (or the name
// itself) restores it as it was before the binding. An entry of its own would be no better:
// replayed, it notes the row changed, and a conclusion the command inserted beside it would
// leave, and come back, out of date.
bool BindingUndoneAnyway(MathObj name, MathObj decl) {
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.parent == nullptr || !IsObjHandleInUse(e.parent) || e.index < 0 ||
            e.index >= SubObjCount(e.parent)) {
            continue;
        }
        const MathObj at = GetSubObj(e.parent, e.index);
        if (at == nullptr) {
            continue;
        }
        if (InsertedBy(e, at, decl) || InsertedBy(e, at, name)) {
            return true;
        }
        if (e.kind == UndoKind::REPLACED) {
            for (MathObj o = name; o != nullptr; o = ParentOf(o)) {
                if (o == at) {
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

namespace {

void EmptyRecord() {
    if (undoStarted) {
        for (int32_t i = 0; i < _undoCount; ++i) {
            UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
            DisposeObj(e.saved);
            e = UndoEntry{};
        }
    }
    undoStarted = true;
    replayed = false;
    ReferredNotebooks().clear();
    _undoCount = 0;
    _undoRedo = false;
    _undoOwner = nullptr;
    joinedRecordStarted = stepsJoined > 0;
}

} // namespace

void DocUndoReset() {
    // A change of the notebook outdates the snapshot of a comment's text.
    eForgetUndo();
    // A later step of joined steps starts where the earlier ones left the record.
    if (stepsJoined > 0 && joinedRecordStarted && !joinedRecordOutdated &&
        _undoOwner == CurrentNotebook()) {
        return;
    }
    EmptyRecord();
}

void UndoOutdated() {
    eForgetUndo();
    EmptyRecord();
    joinedRecordOutdated = stepsJoined > 0;
}

namespace {

// The entry recorded before that saved an expression `obj` lies in, as it was before the
// command, or null: replayed either way it gives back all of it, so an entry for a place
// inside adds nothing. Such an entry would also outlive its parent when the expression is
// later replaced whole, and Undo would act on a freed object. Rows are left out: their places
// move as rows go in and out.
UndoEntry* SavedExpressionAround(MathObj obj) {
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.kind != UndoKind::REPLACED || e.parent == nullptr || !IsObjHandleInUse(e.parent) ||
            IsTheoryObj(e.parent) || e.index < 0 || e.index >= SubObjCount(e.parent)) {
            continue;
        }
        const MathObj placed = GetSubObj(e.parent, e.index);
        for (MathObj a = obj; a != nullptr; a = ParentOf(a)) {
            if (a == placed) {
                return &_undoEntries[static_cast<size_t>(i)];
            }
        }
    }
    return nullptr;
}

} // namespace

void DocUndoSave(MathObj parent, int32_t index) {
    if (!Recording()) {
        return;
    }
    if (!undoStarted) {
        QV_CHECK(false, "UndoSave no reset");
        return;
    }
    if (parent == nullptr || index < 0 || index >= SubObjCount(parent)) {
        QV_CHECK(false, "UndoSave place");
        return;
    }
    if (UndoEntry* around = SavedExpressionAround(parent); around != nullptr) {
        // The expression saved around the place now goes back over more than a pass's
        // bindings.
        around->binding = around->binding && savingBinding;
        return;
    }
    try {
        ErrorFrame frame;
        if (HasRoom()) {
            MathObj child = GetSubObj(parent, index);
            MathObj copy = child != nullptr ? PreparedCopy(child) : nullptr;
            if (copy != nullptr) {
                FollowIntoCopy(child, copy);
            }
            UndoEntry entry{UndoKind::REPLACED, parent, index, copy};
            entry.binding = savingBinding;
            Record(entry);
        }
    } catch (const QvError& e) {
        // The user stopped the command: it stops here, before the change this entry was
        // for, and cleans up as for any interruption. The record keeps what the command
        // recorded before, so its earlier changes stay undoable; the copy was not made, so
        // nothing is recorded for this one.
        if (e.code == oUserInterruptError) {
            throw;
        }
        // A copy that cannot be made (memory, depth): the command goes on without undo
        // rather than failing for it.
        UndoReset();
        return;
    }
    TakeOwnership("UndoSaveNB");
    if (_undoCount >= UNDO_OVERFLOWED) {
        QV_CHECK(false, "UndoSaveOflow");
    }
}

void UndoResetSave(MathObj obj) {
    UndoReset();
    UndoSave(ParentOf(obj), IndexInParent(obj));
}

bool UndoStarted() {
    return undoStarted;
}

void DocUndoSavePropIns(MathObj row) {
    if (!Recording()) {
        return;
    }
    TakeOwnership(nullptr);
    if (!undoStarted) {
        QV_CHECK(false, "UndoSavePropIns");
        return;
    }
    if (HasRoom() && ParentOf(row) != nullptr) {
        UndoEntry entry{UndoKind::ROW_INSERTED, ParentOf(row), IndexInParent(row), nullptr};
        entry.row = row;
        Record(entry);
    }
}

void UndoSaveRowsIns(MathObj parent, int32_t index, int32_t rows) {
    if (!Recording()) {
        return;
    }
    TakeOwnership(nullptr);
    if (!undoStarted) {
        QV_CHECK(false, "UndoSaveRowsIns");
        return;
    }
    if (parent == nullptr || rows <= 0 || index < 0 || index > SubObjCount(parent) - rows) {
        QV_CHECK(false, "UndoSaveRowsIns place");
        return;
    }
    if (HasRoom()) {
        UndoEntry entry{UndoKind::ROWS_INSERTED, parent, index, nullptr};
        entry.rows = rows;
        Record(entry);
    }
}

void UndoForgetSince(int32_t kept) {
    for (int32_t i = std::max(kept, 0); i < _undoCount && i < UNDO_CAPACITY; ++i) {
        UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        DisposeObj(e.saved);
        e = UndoEntry{};
    }
    _undoCount = std::clamp(kept, 0, _undoCount);
}

namespace {

// Every entry for a place inside `row` goes; those left close up in their order.
void ForgetEntriesInside(MathObj row) {
    int32_t kept = 0;
    for (int32_t i = 0; i < _undoCount; ++i) {
        UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.parent != nullptr && LiesInTree(row, e.parent)) {
            DisposeObj(e.saved);
            e = UndoEntry{};
            continue;
        }
        if (kept != i) {
            _undoEntries[static_cast<size_t>(kept)] = e;
            e = UndoEntry{};
        }
        ++kept;
    }
    _undoCount = kept;
}

// Whether an entry of the record already stands for the insertion of `row`.
bool RecordsInsertionOf(MathObj row) {
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.kind == UndoKind::ROW_INSERTED && e.row == row) {
            return true;
        }
        if (e.kind == UndoKind::ROWS_INSERTED && e.parent == ParentOf(row) &&
            IndexInParent(row) >= e.index && IndexInParent(row) - e.index < e.rows) {
            return true;
        }
    }
    return false;
}

} // namespace

bool UndoForgetNewRow(MathObj row) {
    if (!undoStarted || row == nullptr) {
        return false;
    }
    ForgetEntriesInside(row);
    const int32_t kept = _undoCount;
    if (kept == 0) {
        return false;
    }
    UndoEntry& last = _undoEntries[static_cast<size_t>(kept - 1)];
    if (last.kind != UndoKind::ROW_INSERTED || last.parent != ParentOf(row) ||
        last.index != IndexInParent(row)) {
        return false;
    }
    last = UndoEntry{};
    --_undoCount;
    return true;
}

void UndoSaveNewRow(MathObj row) {
    if (recordingPaused > 0 || !undoStarted || row == nullptr || ParentOf(row) == nullptr) {
        return;
    }
    ForgetEntriesInside(row);
    if (!RecordsInsertionOf(row)) {
        UndoSavePropIns(row);
    }
}

void DocUndoSavePropDel(MathObj row) {
    if (!Recording()) {
        return;
    }
    if (!undoStarted) {
        QV_CHECK(false, "UndoSavePropDel");
        return;
    }
    TakeOwnership(nullptr);
    if (HasRoom() && ParentOf(row) != nullptr) {
        // The row itself is kept to be compared with: the copy takes its place on Undo.
        Record(UndoEntry{UndoKind::ROW_DELETED, ParentOf(row), IndexInParent(row),
                         PreparedCopy(row), 1, row});
    }
}

namespace {

// Forgets the flag changes of `row` recorded from `at` on; the entries left close up in their
// order.
void ForgetInForceEntriesSince(MathObj row, int32_t at) {
    int32_t kept = std::max(at, 0);
    for (int32_t i = kept; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.kind == UndoKind::IN_FORCE_CHANGED && e.row == row) {
            continue;
        }
        _undoEntries[static_cast<size_t>(kept++)] = e;
    }
    for (int32_t i = kept; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        _undoEntries[static_cast<size_t>(i)] = UndoEntry{};
    }
    _undoCount = std::min(_undoCount, kept);
}

} // namespace

void DocUndoSaveInForce(MathObj row, bool was, int32_t at) {
    // Only a change a command makes: Undo's own replays and rebuilds are no new change.
    if (!DocUndoMayTakeBindings() || row == nullptr || ParentOf(row) == nullptr ||
        NotebookOf(row) != CurrentNotebook()) {
        return;
    }
    // The change began at `at`: what it did to the flag on the way (brought into force, then
    // taken out again by a definition that failed) is no part of the record, or Undo would
    // give back a state the row had only within the command.
    ForgetInForceEntriesSince(row, at);
    if (IsInForce(row) == was) {
        return;
    }
    TakeOwnership(nullptr);
    if (HasRoom()) {
        UndoEntry entry{UndoKind::IN_FORCE_CHANGED, ParentOf(row), IndexInParent(row), nullptr};
        entry.row = row;
        entry.inForce = was;
        Record(entry);
        // Entries forgotten since leave fewer before it.
        const auto first = _undoEntries.begin();
        std::rotate(first + std::clamp(at, 0, _undoCount - 1), first + (_undoCount - 1),
                    first + _undoCount);
    }
}

void DocUndoSaveRederived(MathObj conclusion) {
    if (!DocUndoMayTakeBindings() || replayed || !RecordTakesPassChanges() ||
        conclusion == nullptr || NotebookOf(conclusion) != CurrentNotebook() ||
        SubObjCount(conclusion) == 0) {
        return;
    }
    // Its expression only: the row stays the one the queue and the rows drawn from it hold.
    // Its mark and error go with it: when the command outdated it, its own entries give the
    // row back as it was before, but it may have been out of date before the command began.
    const int32_t recorded = _undoCount;
    DocUndoSave(conclusion, 0);
    if (_undoCount == recorded + 1) {
        UndoEntry& e = _undoEntries[static_cast<size_t>(recorded)];
        e.derivation = true;
        e.outdated = IsOutOfDate(conclusion);
        e.error = StatementFields(conclusion).error;
    }
}

void UndoSaveBinding(MathObj name) {
    UndoSaveBinding(name, DeclToBindName(name));
}

void DocUndoSaveBinding(MathObj name, MathObj decl) {
    // Only a record of changes as the command left them: after an Undo the tree is as it was
    // before the command, and a rebuild there binds nothing the record should take back.
    // A name bound reads as before; an application taken apart (`decl` is the application)
    // reads otherwise, and is recorded even as the first change of a running command.
    const bool readsOtherwise = decl != nullptr && ObjType(decl) == OBJ_APPLY;
    if (!Recording() || !undoStarted || rebuildingAfterReplay || _undoRedo ||
        (_undoCount == 0 && !readsOtherwise) || !RecordTakesPassChanges()) {
        return;
    }
    // A full record takes no more; a rebuild binds a name per row, and each would log the
    // overflow again (tens of thousands of lines for a large notebook opened).
    if (!HasRoom()) {
        return;
    }
    MathObj parent = ParentOf(name);
    if (parent == nullptr || NotebookOf(name) != CurrentNotebook()) {
        return;
    }
    if (decl == nullptr || BindingUndoneAnyway(name, decl)) {
        return;
    }
    // A declaration that arrives after many copies of its name binds them all: past half the
    // record, a row's bindings are taken back together, by restoring the row as it was
    // before them, so that they never crowd the command's own changes out of the record.
    const ScopedValue<bool> binding(savingBinding, true);
    MathObj row = RowOf(name);
    if (_undoCount >= UNDO_CAPACITY / 2 && row != nullptr && ParentOf(row) != nullptr) {
        UndoSave(ParentOf(row), IndexInParent(row));
        return;
    }
    UndoSave(parent, IndexInParent(name));
}

bool DocUndoMayTakeBindings() {
    return Recording() && undoStarted && !rebuildingAfterReplay && !_undoRedo;
}

bool DocUndoHoldsReplayedState() {
    // A view drawn halfway through the replay reads the knowledge too.
    return replaying || rebuildingAfterReplay ||
           (replayed && _undoOwner != nullptr && _undoOwner == CurrentNotebook());
}

void DocUndoSaveBindings(std::span<const NameBinding> bindings) {
    for (const NameBinding& binding : bindings) {
        DocUndoSaveBinding(binding.name, binding.decl);
    }
}

UndoRecordingPaused::UndoRecordingPaused() {
    ++recordingPaused;
}

UndoRecordingPaused::~UndoRecordingPaused() {
    --recordingPaused;
}

UndoStepsJoined::UndoStepsJoined() {
    ++stepsJoined;
}

UndoStepsJoined::UndoStepsJoined(ContinuingRecord)
    : UndoStepsJoined() {
    joinedRecordStarted = joinedRecordStarted || (undoStarted && _undoCount > 0);
}

UndoStepsJoined::~UndoStepsJoined() {
    if (--stepsJoined == 0) {
        joinedRecordStarted = false;
        joinedRecordOutdated = false;
    }
}

void DocUndoSaveOutdated(MathObj conclusion) {
    // Only within a command's record of this notebook, and only in the record's first half: a
    // long cascade must neither crowd the command's own changes out nor overflow the record
    // (Undo would warn of an overflow the command itself never made).
    if (!Recording() || !undoStarted || replaying || rebuildingAfterReplay || _undoRedo ||
        !RecordTakesPassChanges() || _undoCount >= UNDO_CAPACITY / 2 ||
        NotebookOf(conclusion) != CurrentNotebook() || ParentOf(conclusion) == nullptr) {
        return;
    }
    DocUndoSave(ParentOf(conclusion), IndexInParent(conclusion));
}

void DocUndoSaveBroken(MathObj conclusion, MathObj source) {
    if (!Recording() || !undoStarted || replaying || rebuildingAfterReplay || _undoRedo ||
        !RecordTakesPassChanges() || conclusion == nullptr || ParentOf(conclusion) == nullptr ||
        NotebookOf(conclusion) != CurrentNotebook()) {
        return;
    }
    // The deletion the conclusion is broken by, recorded while the source still stands in its
    // place: the conclusion's entry goes before it, so that Undo has put the source back (and
    // every row below it in its place again) before the conclusion comes back at the place it
    // had then, drawn from the source given back.
    int32_t deletion = -1;
    for (int32_t i = std::min(_undoCount, UNDO_CAPACITY) - 1; i >= 0 && deletion < 0; --i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.kind == UndoKind::ROW_DELETED && e.row == source && ParentOf(source) == e.parent &&
            IndexInParent(source) == e.index) {
            deletion = i;
        }
    }
    if (deletion < 0) {
        return;
    }
    const int32_t recorded = _undoCount;
    DocUndoSave(ParentOf(conclusion), IndexInParent(conclusion));
    if (_undoCount == recorded + 1 && _undoCount <= UNDO_CAPACITY) {
        const auto first = _undoEntries.begin();
        std::rotate(first + deletion, first + recorded, first + _undoCount);
    }
}

void DocUndoRowTakenAway(MathObj row) {
    if (UndoForgetNewRow(row)) {
        return;
    }
    // Entries recorded after the row's insertion keep its place: its removal follows them.
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.kind == UndoKind::ROW_INSERTED && e.row == row) {
            DocUndoSavePropDel(row);
            return;
        }
    }
}

void DocUndoRefreshSaved(MathObj obj) {
    // Every entry in obj moves out to obj's own place, each keeping obj as it is now around
    // its saved child: replayed in either order they still undo and redo one another, and
    // none acts on obj itself, which the caller may be about to take apart.
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        if (e.kind != UndoKind::REPLACED || e.parent != obj) {
            continue;
        }
        MathObj copy = PreparedCopy(obj);
        if (e.index < SubObjCount(copy)) {
            // A conclusion of the copy drawn from the row replaced is drawn from the row put
            // back in its place.
            OwnedObj replaced(DetachSubObj(copy, e.index));
            SetSubObj(copy, e.index, e.saved);
            RedirectContings(copy, replaced.get(), e.saved);
        } else {
            // The object lost the saved child's place: the widened entry keeps it as it is.
            DisposeObj(e.saved);
        }
        if (e.derivation && ObjType(copy) == OBJ_CONCLUSION) {
            // The conclusion as it was before its derivation, mark and error included.
            SetOutOfDateMark(copy, e.outdated);
            StatementFields(copy).error = e.error;
        }
        e.derivation = false;
        e.saved = copy;
        e.parent = ParentOf(obj);
        e.index = IndexInParent(obj);
    }
}

void DoUndo() {
    seam<GraphWork>().stopAnimation();
    // An edit inside a comment is undone by the editor's own snapshot first.
    if (eUndoIfCurrent()) {
        return;
    }
    if (_undoOwner == nullptr || _undoOwner != CurrentNotebook()) {
        return;
    }
    if (_undoCount >= UNDO_OVERFLOWED) {
        (void)xErrorAlert(TooManyUndosError);
    }
    InvalNotebook(_undoOwner);
    if (_undoCount == 0) {
        return;
    }
    const SelectionHidden hidden;
    UnselectAll();
    const int32_t kept = _undoCount < UNDO_CAPACITY ? _undoCount : UNDO_CAPACITY;
    RestoredConclusions().clear();
    // The conclusions put back stand as saved once the knowledge is built again too: binding
    // the names of a source put back would outdate them once more. Also when the rebuild fails.
    const RestoredConclusionsSettled settled(kept);
    revealed = nullptr;
    {
        const ScopedValue<bool> inReplay(replaying, true);
        // Each step is its own inverse: replaying in the opposite order undoes a replay.
        if (_undoRedo) {
            for (int32_t i = 0; i < kept; ++i) {
                Replay(_undoEntries[static_cast<size_t>(i)]);
            }
        } else {
            for (int32_t i = kept - 1; i >= 0; --i) {
                Replay(_undoEntries[static_cast<size_t>(i)]);
            }
        }
    }
    // The record now stands the other way round, whatever rebuilding the knowledge meets: an
    // error there must not leave the next Undo replaying it the same way again.
    _undoRedo = !_undoRedo;
    replayed = true;
    RebuildOutsideTheRecord();
    RevealReplayed();
}

void UndoForgetNotebook(const Notebook* notebook) {
    const auto& referred = ReferredNotebooks();
    if (_undoOwner == notebook ||
        std::find(referred.begin(), referred.end(), notebook) != referred.end()) {
        UndoOutdated();
    }
}

} // namespace qv
