/*
 * Applies a manipulation function to the selected parts and turns the results into new
 * conclusions. PrepareManip finds the rows concerned, places a copy of each statement among them
 * and moves the selection into the copies; ApplyOne then changes the selected parts there, and
 * FinishManip deletes copies that came out equivalent to their source and moves the selection
 * back. With _manipInPlace set, and for rows that are not statements, the row itself is changed
 * and no copy is made. The stages share the _manip arrays, so they must run in this order and one
 * command at a time.
 */
#include "math/manip_driver.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/modifier_keys.h"
#include "framework/undo_on_throw.h"
#include "math/apply.h"
#include "math/command_record.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/row_groups.h"
#include "math/selected_part.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/view_services.h"

namespace qv {

// Sources, copies, relation and unchanged marks run in parallel, one index per source row, and
// mean something below _manipSourceCount only.
std::array<MathObj, MANIP_ARRAY_SIZE> _manipSources{};
std::array<MathObj, MANIP_ARRAY_SIZE> _manipCopies{};
// Indexed by selection entry, not by source: two parts selected in one row give one source and the
// position 0 twice.
std::array<int32_t, MANIP_ARRAY_SIZE> _manipPositions{};
std::array<uint8_t, MANIP_ARRAY_SIZE> _manipRelation{};
std::array<uint8_t, MANIP_ARRAY_SIZE> _manipUnchanged{};
int32_t _manipSourceCount = 0;
bool _manipInPlace = false;

namespace {

constexpr int32_t NOT_A_SOURCE = -1;

// Nothing here resets the tally, so what a command did shows as the difference between two
// readings.
ManipTally tally;

size_t At(int32_t i) {
    return static_cast<size_t>(i);
}

// The right side of a copy's equation.
MathObj CopyRightSide(int32_t i) {
    // Valid only where the relation mark is 0, when MakeCopy has put an equation into the copy.
    return GetSubObj(StatementExpr(_manipCopies[At(i)]), 1);
}

// The object in the copy that stands for the source's expression.
MathObj CopyCounterpart(int32_t i) {
    return _manipRelation[At(i)] != 0 ? StatementExpr(_manipCopies[At(i)]) : CopyRightSide(i);
}

int32_t SourceIndex(MathObj row) {
    for (int32_t i = 0; i < _manipSourceCount; ++i) {
        if (_manipSources[At(i)] == row) {
            return i;
        }
    }
    return NOT_A_SOURCE;
}

void ExpandCollapsedSource(MathObj source, MathObj copy) {
    MathObj start = StartOfRowProp(source);
    ObjBlock& header = Blk(start);
    // Without opening the collapsed header the new conclusion would be hidden as soon as it is
    // placed. A locked header stays closed.
    if ((header.flags & OBJ_COLLAPSED) == 0 || (header.flags & OBJ_LOCKED_ROW) != 0) {
        return;
    }
    header.flags &= static_cast<uint8_t>(~OBJ_COLLAPSED);
    // The copy was duplicated with the source's flags and can carry the collapsed mark itself.
    Blk(copy).flags &= static_cast<uint8_t>(~OBJ_COLLAPSED);
    // The rows the header hid are stacked again from it: a layout that kept the header's
    // place would leave them hidden.
    ClearLaidOutUp(start);
    Notebook* notebook = NotebookOf(source);
    if (notebook != nullptr) {
        InvalNotebook(notebook, NotebookStale::DRAWING);
    }
}

// The deepest theory on the chain through the source's theory and the extra sources'.
MathObj DeepestTheory(MathObj source, std::span<const MathObj> extra) {
    MathObj deepest = TheoryOf(source);
    for (MathObj e : extra) {
        MathObj deeper = DeeperRelative(TheoryOf(e), deepest);
        // A null answer leaves the choice as it was, so the source's own theory is the fallback.
        if (deeper != nullptr) {
            deepest = deeper;
        }
    }
    return deepest;
}

void PlaceCopy(int32_t i, MathObj copy, std::span<const MathObj> extra) {
    MathObj source = _manipSources[At(i)];
    for (MathObj e : extra) {
        (void)ContingIndex(copy, e);
    }
    MathObj theory = DeepestTheory(source, extra);
    // An extra source in a deeper theory draws the copy to the end of that theory, without indent;
    // otherwise it goes right after its source.
    if (!extra.empty() && theory != TheoryOf(source)) {
        InsertSubObj(theory, SubObjCount(theory), copy);
        Blk(copy).indent = 0;
        ClearLaidOutUp(copy);
    } else {
        InsertRowAfterIndented(copy, source);
        ExpandCollapsedSource(source, copy);
    }
    UndoSavePropIns(copy);
}

// The first non-zero result mark of the source's steps is carried into the copy.
void CarryResultMark(MathObj source, MathObj copy) {
    StepNode* first = FirstStep(copy);
    for (const StepNode* s = FirstStep(source); s != nullptr && first != nullptr;
         s = s->next.get()) {
        if (s->resultMark != STEP_MARK_NONE) {
            first->resultMark = s->resultMark;
            return;
        }
    }
}

void MakeCopy(int32_t i, std::span<const MathObj> extra, bool wholeRows) {
    MathObj source = _manipSources[At(i)];
    // The copy is ours until the command's buffers hold it: copying can be interrupted.
    OwnedObj owned(DupObj(source));
    MathObj copy = owned.get();
    // The duplicate begins with the source's flags; the working mark stays with the source.
    StatementFields(copy).flags &= static_cast<uint8_t>(~STATEMENT_WORKING);
    MathObj expr = StatementExpr(source);
    // A relation such as x = 2 + 3 is copied whole. An expression such as x^2 - 1 becomes x^2 - 1
    // = x^2 - 1, and the manipulation then works on the right side, so the conclusion states what
    // the original expression equals.
    _manipRelation[At(i)] = static_cast<uint8_t>(wholeRows || IsRelationType(expr));
    if (_manipRelation[At(i)] == 0) {
        OwnedObj own(DetachSubObj(copy, 0));
        OwnedObj right(DupObj(own.get()));
        SetSubObj(copy, 0, BuildNode(NewEqualObj, std::move(own), std::move(right)));
    }
    // From here on the buffers answer for the copy, so that AbandonManip can find it if a later
    // copy fails.
    _manipCopies[At(i)] = owned.release();
    txconc(copy, source);
    CarryResultMark(source, copy);
    PlaceCopy(i, copy, extra);
}

void MoveIntoCopy(SelRec& entry, int32_t i) {
    MathObj source = _manipSources[At(i)];
    if (_manipRelation[At(i)] != 0) {
        entry.obj = InsideObj(source, entry.obj, _manipCopies[At(i)]);
    } else if (entry.obj == source) {
        // The whole row was selected, but its copy is now an equation, so the right side is taken.
        // The entry no longer names a row, and ApplyOne treats it as a part.
        entry.obj = CopyRightSide(i);
    } else {
        entry.obj = InsideObj(StatementExpr(source), entry.obj, CopyRightSide(i));
    }
}

// Must run before DeleteUnchangedCopies, while the parents in the copies can still be followed.
// Entries in rows changed in place have a negative position and stay as they are.
void MoveBack(SelRec* list) {
    for (int32_t k = 0; k < MAX_SELECTIONS && list[k].obj != nullptr; ++k) {
        const int32_t i = _manipPositions[At(k)];
        if (i < 0 || _manipUnchanged[At(i)] == 0 || _manipCopies[At(i)] == nullptr) {
            continue;
        }
        MathObj back =
            _manipRelation[At(i)] != 0
                ? InsideObj(_manipCopies[At(i)], list[k].obj, _manipSources[At(i)])
                : InsideObj(CopyRightSide(i), list[k].obj, StatementExpr(_manipSources[At(i)]));
        if (back != nullptr) {
            list[k].obj = back;
        }
    }
}

void DeleteUnchangedCopies() {
    for (int32_t i = 0; i < _manipSourceCount; ++i) {
        MathObj copy = _manipCopies[At(i)];
        if (_manipUnchanged[At(i)] == 0 || copy == nullptr) {
            continue;
        }
        // Parent and index are read first because the copy cannot be asked once it is deleted.
        MathObj theory = ParentOf(copy);
        const int32_t index = IndexInParent(copy);
        // Within joined steps the reset before this kept the record, which holds the copy.
        UndoRowTakenAway(copy);
        ClearLaidOutUp(copy);
        DeleteSubObjs(theory, index, index + 1);
        // The cleared entry makes a second pass over the buffers skip this source.
        _manipCopies[At(i)] = nullptr;
        // The row that followed has moved up to the same index. With four rows and the copy at 2,
        // the former row 3 is redrawn; with the copy at 3 no row is left there, and the theory is
        // redrawn instead.
        if (index < SubObjCount(theory) && GetSubObj(theory, index) != nullptr) {
            InvalObj(GetSubObj(theory, index));
        } else {
            InvalObj(theory);
        }
    }
}

void CheckSelectionUsable(const SelList& list) {
    if (list[0].obj == nullptr) {
        xThrowError(CantManipNonSelError);
    }
    // A placeholder is refused when it is the sole selection; together with a second one it is let
    // through.
    if (list[1].obj == nullptr && IsPlaceholderObj(list[0].obj)) {
        xThrowError(CantManipQuestSelError);
    }
}

void ApplyToStatement(ManipFunction fn, SelRec& entry, int32_t kind) {
    MathObj row = entry.obj;
    OwnedObj owned;
    {
        // If the function throws, the path remembered for this step is dropped with it.
        const UndoOnThrow forget([] { ForgetRemembered(); });
        ErrorFrame frame;
        // The function consumes a copy, so the row keeps its expression until a result exists, and
        // a throw leaves it unchanged.
        OwnedObj copy(DupObj(StatementExpr(row)));
        (void)RememberPath(row, StatementExpr(row), SEL_WHOLE);
        owned.reset(fn(copy.release()));
        LogStep(kind, row);
    }
    MathObj result = owned.release();
    SetSubObj(row, 0, result);
    entry.set(result, SEL_WHOLE);
    RedrawObj(row);
}

void ApplyToPart(ManipFunction fn, SelRec& entry, int32_t kind) {
    MathObj obj = entry.obj;
    MathObj row = RowOf(obj);
    OwnedObj owned;
    {
        const UndoOnThrow forget([] { ForgetRemembered(); });
        ErrorFrame frame;
        OwnedObj part(ExtractSelPart(obj, entry.pos, /*forManipulation=*/true));
        // A selection can cover nothing that could be taken out, and this is caught before the
        // function sees it.
        if (!part) {
            ThrowErrorObj(EmptyManipSelError, obj);
        }
        (void)RememberPath(row, obj, entry.pos);
        owned.reset(fn(part.release()));
        // Logged after the function has returned, so a failed manipulation leaves no step behind.
        LogStep(kind, row);
    }
    MathObj result = owned.release();
    // Parent and index must be known before the object is detached, as they say where the new one
    // belongs.
    MathObj parent = ParentOf(obj);
    const int32_t index = IndexInParent(obj);
    const bool matrix = ObjType(obj) == OBJ_MATRIX;
    // The object put back may be another than the one detached, so the slot is filled again with
    // whatever ReplaceSelPart answers.
    MathObj placed = ReplaceSelPart(DetachFromParent(obj), entry.pos, result);
    SetSubObj(parent, index, placed);
    if (matrix && ObjType(placed) == OBJ_MATRIX) {
        // A selection within a matrix keeps its position range, so the same cells stay selected;
        // otherwise the result is selected as a whole.
        entry.obj = placed;
    } else {
        entry.set(result, SEL_WHOLE);
    }
    InvalObj(placed);
    SetNotebookChanged();
    RedrawObj(row);
}

} // namespace

ManipTally ManipTallySoFar() noexcept {
    return tally;
}

void AllocManipBuffers() {
    // The arrays have a fixed size, so getting and freeing the buffers both come down to clearing
    // them.
    _manipSources.fill(nullptr);
    _manipCopies.fill(nullptr);
    _manipPositions.fill(NOT_A_SOURCE);
    _manipRelation.fill(0);
    _manipUnchanged.fill(0);
    _manipSourceCount = 0;
}

void FreeManipBuffers() {
    AllocManipBuffers();
}

void ApplyToSelections(ManipFunction fn, int32_t kind) {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    // Read once at the start, so that letting go of the key halfway cannot mix changes in place
    // with copies.
    _manipInPlace = _optionKeyDown != 0;
    // Every selection and every expansion within one is the same command: one question.
    const OneBigExpandQuestion oneQuestion;
    // An apply in progress logs its step now and goes on after this manipulation.
    SuspendApply();
    SelList list{};
    GetSelection(list);
    CheckSelectionUsable(list);
    ShowSelection(false);
    {
        const UndoOnThrow shown([] { ShowSelection(true); });
        FlushKnowledgeForSelection(list);
        // Flushing can alter what is selected, and the list has been read again since the first
        // check.
        CheckSelectionUsable(list);
    }
    UnselectAll();
    // Preparing moves the entries of list into the copies; if that fails, this untouched selection
    // is the one to restore.
    const SelList original = list;
    PrepareManipOrAbandon(list.data(), {}, /*wholeRows=*/false, original);
    // Declared after the preparation and bound to list by reference, so after an error it selects
    // the entries as FinishManip has left them.
    const UndoOnThrow putBack([&list] {
        SetSelection(list);
        ShowSelection(true);
    });
    try {
        ErrorFrame frame;
        for (int32_t k = 0; k < MAX_SELECTIONS && list[At(k)].obj != nullptr; ++k) {
            ApplyOne(fn, list[At(k)], kind);
        }
        FinishManip(list.data());
    } catch (const QvError&) {
        // What came out unchanged goes; conclusions with partial results stay.
        if (_manipSourceCount > 0) {
            FinishManip(list.data());
        }
        throw;
    }
    SetSelection(list);
    ResumeApplying();
    if (_manipSourceCount > 1) {
        InvalNotebook(CurrentNotebook(), NotebookStale::DRAWING);
    }
    ShowSelection(true);
    RevealSelection();
}

void ApplyOne(ManipFunction fn, SelRec& entry, int32_t kind) {
    MathObj row = GetSelProp(entry.obj);
    const DerivationScope scope(row);
    if (entry.obj == row) {
        // A whole row that is not a statement has no expression to work on and is passed over.
        if (IsStatementObj(row)) {
            ApplyToStatement(fn, entry, kind);
        }
    } else {
        ApplyToPart(fn, entry, kind);
    }
}

void FlushKnowledgeForSelection(SelList& list) {
    FlushKnowledge();
    GetSelection(list);
}

void ScanSelectionRows(const SelRec* list) {
    UndoReset();
    _manipSourceCount = 0;
    std::vector<MathObj> saved;
    for (int32_t k = 0; k < MAX_SELECTIONS && list[k].obj != nullptr; ++k) {
        MathObj row = GetSelProp(list[k].obj);
        // Declarations and value tables cannot be manipulated. This is checked before any copy is
        // made.
        if (row == nullptr || ObjType(row) == OBJ_VALUE_TABLE || ObjType(row) == OBJ_DECLARATION) {
            ThrowErrorObj(ManipInTableError, list[k].obj);
        }
        if (_manipInPlace || !IsStatementObj(row)) {
            _manipPositions[At(k)] = NOT_A_SOURCE;
            // Several parts selected in one row need one undo entry, not one for each part.
            if (std::find(saved.begin(), saved.end(), row) == saved.end()) {
                saved.push_back(row);
                UndoSave(ParentOf(row), IndexInParent(row));
            }
            continue;
        }
        int32_t i = SourceIndex(row);
        if (i == NOT_A_SOURCE) {
            i = _manipSourceCount++;
            _manipSources[At(i)] = row;
            // Cleared before copying starts, so that sources not yet reached when a copy fails are
            // recognised by a null and skipped in the cleanup.
            _manipCopies[At(i)] = nullptr;
            _manipUnchanged[At(i)] = 0;
        }
        _manipPositions[At(k)] = i;
    }
}

void PrepareManip(SelRec* list, std::span<const MathObj> extra, bool wholeRows) {
    // Every command the driver runs, its own loop or not, starts here: it has said nothing yet.
    StartCommandRecord();
    ScanSelectionRows(list);
    // A row changed in place is not compared with what it was: it counts as kept.
    for (int32_t k = 0; k < MAX_SELECTIONS && list[k].obj != nullptr; ++k) {
        if (_manipPositions[At(k)] == NOT_A_SOURCE) {
            ++tally.kept;
        }
    }
    for (int32_t i = 0; i < _manipSourceCount; ++i) {
        MakeCopy(i, extra, wholeRows);
    }
    for (int32_t k = 0; k < MAX_SELECTIONS && list[k].obj != nullptr; ++k) {
        const int32_t i = _manipPositions[At(k)];
        if (i >= 0) {
            MoveIntoCopy(list[k], i);
        }
    }
}

// Answers the object to drop onto: the target's counterpart in the new copy, or the target itself
// if its row is changed in place. The copy already stands in the theory by then, so FinishManip or
// AbandonManip still has to settle its fate.
MathObj PrepareDropConclusion(MathObj target, std::span<const MathObj> extra, bool wholeRows) {
    FinishApply();
    FlushKnowledge();
    // The rebuild may rebind the row the target lies in and free it: nothing is left to drop
    // onto.
    if (!IsLiveObj(target)) {
        xThrowError(CantManipNonSelError);
    }
    ShowSelection(false);
    SelList original{};
    GetSelection(original);
    UnselectAll();
    SelList list{};
    list[0].set(target, SEL_WHOLE);
    PrepareManipOrAbandon(list.data(), extra, wholeRows, original);
    SetNotebookChanged();
    return list[0].obj;
}

void PrepareManipOrAbandon(SelRec* list, std::span<const MathObj> extra, bool wholeRows,
                           const SelList& restore) {
    // Takes effect as the error leaves this function, hence after AbandonManip has removed the
    // copies.
    const UndoOnThrow putBack([&restore] {
        SetSelection(restore);
        ShowSelection(true);
    });
    try {
        const ErrorFrame frame;
        PrepareManip(list, extra, wholeRows);
    } catch (const QvError&) {
        // Copying polls for Escape, and the entries move into the copies only once every copy
        // is made: the copies placed so far hold nothing new and all go.
        SelList none{};
        // With an empty list there are no entries to move back, and just the copies are removed.
        AbandonManip(none.data());
        throw;
    }
}

void FinishManip(SelRec* list) {
    ++tally.compared;
    bool anyUnchanged = false;
    for (int32_t i = 0; i < _manipSourceCount; ++i) {
        if (_manipCopies[At(i)] == nullptr) {
            continue;
        }
        // An expression row is compared with the right side of its copy, not with the whole
        // equation, which would differ from it in any case.
        const bool same = EquivObj(StatementExpr(_manipSources[At(i)]), CopyCounterpart(i));
        _manipUnchanged[At(i)] = static_cast<uint8_t>(same);
        anyUnchanged = anyUnchanged || same;
        tally.kept += same ? 0 : 1;
    }
    if (anyUnchanged) {
        // The undo record can name a copy that is about to be deleted, so it is reset before the
        // copies go.
        UndoReset();
    }
    MoveBack(list);
    DeleteUnchangedCopies();
}

void AbandonManip(SelRec* list) {
    for (int32_t i = 0; i < _manipSourceCount; ++i) {
        // Marking all copies as unchanged, without comparing, sends them through the same removal
        // as in FinishManip.
        _manipUnchanged[At(i)] = 1;
    }
    UndoReset();
    MoveBack(list);
    DeleteUnchangedCopies();
}

// Finds the object that has the same place under other as obj has under root. For b in (a + b) c
// the path is 1, 0; read backwards it leads to child 0, the sum, and then to its child 1. When obj
// is root itself the path is empty and the answer is other.
MathObj InsideObj(MathObj root, MathObj obj, MathObj other) {
    // The child indexes from obj up to root, nearest first.
    std::vector<int32_t> path;
    MathObj o = obj;
    for (; o != nullptr && o != root; o = ParentOf(o)) {
        path.push_back(IndexInParent(o));
    }
    // Reaching null instead of root means that obj does not lie under root, and there is no
    // counterpart.
    MathObj result = o != nullptr ? other : nullptr;
    for (size_t i = path.size(); i-- > 0;) {
        const int32_t index = path[i];
        // The tree under other may have changed shape since it was copied, so a missing child ends
        // the walk with null.
        if (result == nullptr || index < 0 || index >= SubObjCount(result)) {
            result = nullptr;
            break;
        }
        result = GetSubObj(result, index);
    }
    // A null other may give null quietly; any other failure to find the counterpart trips the
    // check.
    QV_CHECK(result != nullptr || other == nullptr, "InsideObj");
    return result;
}

} // namespace qv
