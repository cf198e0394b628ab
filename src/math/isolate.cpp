#include "math/isolate.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "base/alert.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/modifier_keys.h"
#include "framework/scoped_value.h"
#include "framework/undo_on_throw.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/selection_record.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/unchanged_notice.h"
#include "math/undefined_at.h"
#include "math/view_services.h"
#include "math/wrap_core.h"

namespace qv {
namespace {

// Recorded cases a replay reads: a level splits into at most four cases.
constexpr int32_t MAX_RECORDED_CASES = 4;

// The case pairs of a slot as step words, innermost first, ending with the pair (0, 1).
std::vector<int32_t> CaseWords(const WrapSlot& slot) {
    std::vector<int32_t> words;
    words.reserve(2 * slot.cases.size() + 2);
    for (const WrapCase& c : slot.cases) {
        words.push_back(c.k);
        words.push_back(c.n);
    }
    words.push_back(0);
    words.push_back(1);
    return words;
}

// The relation replaced by its repeated simplification; answers the object now in its place.
MathObj SimplifiedInPlace(MathObj rel) {
    MathObj parent = ParentOf(rel);
    if (parent == nullptr) {
        return rel;
    }
    const int32_t index = IndexInParent(rel);
    MathObj simplified = SimplifyRepeated(DupObj(rel));
    SetSubObj(parent, index, simplified);
    return simplified;
}

// The recorded cases of a replay, outermost level first: the step keeps them innermost
// first, up to the terminator or the first pair that no level can have made.
std::vector<WrapCase> RecordedCases(const std::vector<int32_t>& words, size_t at) {
    std::vector<WrapCase> cases;
    for (size_t i = at; i + 1 < words.size(); i += 2) {
        const WrapCase c{words[i], words[i + 1]};
        if (c.n < 2 || c.n > MAX_RECORDED_CASES || c.k < 0 || c.k > MAX_RECORDED_CASES) {
            break;
        }
        cases.push_back(c);
    }
    std::reverse(cases.begin(), cases.end());
    return cases;
}

// Finishes the command on every slot: the step with the slot's cases goes on the slot's row,
// and its relation, simplified when that is on, is selected.
void RecordSlots(const WrapState& st, const std::vector<int32_t>& stepData, int32_t kind,
                 bool flipAtEnd) {
    for (const WrapSlot& slot : st.slots) {
        MathObj rel = SlotRelation(slot);
        MathObj row = rel != nullptr ? RowOf(rel) : nullptr;
        if (row == nullptr) {
            continue;
        }
        RestoreRemember(stepData);
        RememberWords(CaseWords(slot));
        LogStep(kind, row);
        if (_autoReSimplify) {
            rel = SimplifiedInPlace(rel);
        }
        SelectAdd(rel, SEL_WHOLE);
        if (flipAtEnd && IsRelationType(rel)) {
            FlipRelational(rel);
        }
        RedrawObj(row);
    }
}

// A copy of the relation above obj, or null.
MathObj RelationCopy(MathObj obj) {
    MathObj rel = obj != nullptr ? RelationAbove(obj) : nullptr;
    return rel != nullptr ? DupObj(rel) : nullptr;
}

// Why a slot's conclusion is no solution, if it is none.
enum class NoSolution : uint8_t { NONE, UNDEFINED_POINT, NO_VALUE };

// A conclusion v = c of an equation at which the relation it came from is undefined is no
// solution: undoing a division multiplied by the divisor as though it were never 0
// (x/(x-1) = 1/(x-1) gives x = 1, where both sides divide by 0). Nor is a value that is no
// number: 1/x = 0 comes to x = inf.
NoSolution SlotVerdict(const WrapSlot& slot, MathObj before) {
    MathObj rel = SlotRelation(slot);
    if (rel == nullptr || ObjType(rel) != OBJ_EQUAL || SubObjCount(rel) != 2) {
        return NoSolution::NONE;
    }
    MathObj var = GetSubObj(rel, 0);
    if (var == nullptr || ObjType(var) != OBJ_VAR) {
        return NoSolution::NONE;
    }
    OwnedObj value(DupObj(GetSubObj(rel, 1)));
    {
        // The value as the user sees it once simplified: x = (1/(x-1)) (x-1) is x = 1.
        const AutoSimplifyForced repeated;
        value.reset(SimplifyRepeated(value.release()));
    }
    if (Mentions(value.get(), var)) {
        return NoSolution::NONE;
    }
    bool open = false;
    ForEachObj(value.get(),
               [&open](MathObj o) { open = open || IsPlaceholderObj(o) || IsInfinitySymbol(o); });
    if (open) {
        return NoSolution::NO_VALUE;
    }
    return UndefinedAt(before, var, value.get()) ? NoSolution::UNDEFINED_POINT : NoSolution::NONE;
}

// The innermost case sub-theory the command opened that holds obj, or null.
MathObj CaseTheoryOf(const WrapState& st, MathObj obj) {
    MathObj row = obj != nullptr ? RowOf(obj) : nullptr;
    MathObj theory = row != nullptr ? ParentOf(row) : nullptr;
    const bool opened =
        std::find(st.caseTheories.begin(), st.caseTheories.end(), theory) != st.caseTheories.end();
    return opened ? theory : nullptr;
}

// Exchanges the children at i of a and of b (rows of two sibling case theories, or the
// expressions of two rows).
void SwapChildren(MathObj a, int32_t i, MathObj b, int32_t j) {
    MathObj first = DetachSubObj(a, i);
    MathObj second = DetachSubObj(b, j);
    SetSubObj(a, i, second);
    SetSubObj(b, j, first);
}

// The case theory `gone` holds the command's own row (the conclusion derived from the
// source, which the command keeps track of): it takes the content of the sibling case `kept`,
// rows and conditions, so that `kept`, now holding the case that is no solution, can go.
bool TakeSiblingCase(MathObj gone, MathObj kept) {
    if (ParentOf(gone) != ParentOf(kept) || SubObjCount(gone) != SubObjCount(kept)) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(gone); ++i) {
        MathObj mine = GetSubObj(gone, i);
        MathObj theirs = GetSubObj(kept, i);
        if (IsTheoryObj(mine) || IsTheoryObj(theirs) || ObjType(mine) != ObjType(theirs) ||
            (SubObjCount(mine) < 1) != (SubObjCount(theirs) < 1)) {
            return false;
        }
    }
    // Only the rows' expressions move: the rows themselves, the command's own among them,
    // stay where they are (an empty declaration part has nothing to move).
    for (int32_t i = 0; i < SubObjCount(gone); ++i) {
        if (SubObjCount(GetSubObj(gone, i)) > 0) {
            SwapChildren(GetSubObj(gone, i), 0, GetSubObj(kept, i), 0);
        }
    }
    return true;
}

void RemoveCaseTheory(WrapState& st, MathObj sub) {
    MathObj parent = ParentOf(sub);
    UndoSavePropDel(sub);
    ClearLaidOutUp(sub);
    DeleteSubObjs(parent, IndexInParent(sub), IndexInParent(sub) + 1);
    InvalObj(parent);
    st.caseTheories.erase(std::find(st.caseTheories.begin(), st.caseTheories.end(), sub));
    _knNeedsRebuild = true;
}

// Removes the case of slot `gone`, whose conclusion is no solution, keeping the others; false
// when it cannot be taken out alone (it is no case of its own, or its row cannot be given
// another case's conclusion).
bool DropCase(WrapState& st, size_t gone, MathObj commandRow) {
    MathObj sub = CaseTheoryOf(st, SlotRelation(st.slots[gone]));
    if (sub == nullptr) {
        return false;
    }
    if (commandRow != nullptr && LiesInTree(sub, commandRow)) {
        MathObj sibling = nullptr;
        for (size_t k = 0; k < st.slots.size() && sibling == nullptr; ++k) {
            MathObj other = k != gone ? CaseTheoryOf(st, SlotRelation(st.slots[k])) : nullptr;
            if (other != nullptr && other != sub && TakeSiblingCase(sub, other)) {
                // The slots follow their relations: the kept one's is in the command's row.
                sibling = other;
            }
        }
        if (sibling == nullptr) {
            return false;
        }
        sub = sibling;
    }
    RemoveCaseTheory(st, sub);
    st.slots.erase(st.slots.begin() + static_cast<std::ptrdiff_t>(gone));
    return true;
}

// Takes out every slot whose conclusion is no solution and keeps the others. When none is
// left, or one cannot be taken out alone, throws 66396 (a point where the equation is
// undefined) or 66399 (a value that is no number) with that slot's relation.
void DropNonSolutions(WrapState& st, MathObj before, MathObj commandRow) {
    for (size_t i = st.slots.size(); i-- > 0;) {
        const NoSolution why = SlotVerdict(st.slots[i], before);
        if (why == NoSolution::NONE) {
            continue;
        }
        if (st.slots.size() > 1 && DropCase(st, i, commandRow)) {
            continue;
        }
        ThrowErrorObj(why == NoSolution::NO_VALUE ? IsolateNoSolutionError
                                                  : IsolateUndefinedPointError,
                      SlotRelation(st.slots[i]));
    }
}

} // namespace

// The special targets turn the arbitrary-constants option on for the command.
void ManipIsolate() {
    const ScopedValue<bool> saved(_arbitraryConstants);
    WrapCommand(false, true);
}

void ManipMoveOver() {
    const ScopedValue<bool> saved(_arbitraryConstants);
    WrapCommand(false, false);
}

namespace {

// The mode the commands work in on the selection, or the message that says why they cannot.
struct WrapChoice {
    int32_t mode = WRAP_MODE_ORDINARY;
    int32_t whyNot = 0;
};

WrapChoice ChooseWrapMode(const SelList& list, bool isolate) {
    if (list[0].obj == nullptr) {
        return {.whyNot = IsolateNeedsPartError};
    }
    const WrapTarget found = FindWrapTarget(list[0].obj, list[1].obj, list[2].obj != nullptr);
    if (found.obj == nullptr) {
        return {.whyNot = IsolateNeedsPartError};
    }
    if (!isolate && found.mode != WRAP_MODE_ORDINARY) {
        return {.whyNot = NothingChangedError};
    }
    // Only the relations of statements and conclusions are worked on.
    if (RelationAbove(found.obj) == nullptr || !IsStatementObj(GetSelProp(found.obj))) {
        return {.whyNot = IsolateNeedsPartError};
    }
    return {.mode = found.mode};
}

// The errors that say the relation has no solution, or not the one found.
bool MeansNoSolution(int32_t code) {
    return code == CantIsolateFurtherError || code == IsolateUndefinedPointError ||
           code == IsolateNoSolutionError;
}

// After an error of a wrap: the selection goes back to what it was where that still exists.
void PutBackAfterError(const SelList& list, MathObj previousTarget) {
    ForgetRemembered();
    ClearCurrentTheory();
    (void)SetCascadeTarget(previousTarget);
    SetSelection(list);
    TrimDeadSelection();
    ShowSelection(true);
}

} // namespace

void WrapCommand(bool reverseAtEnd, bool isolate, WrapOrigin origin) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr ||
        CurrentSelList()[0].obj == nullptr) {
        return;
    }
    _manipInPlace = _optionKeyDown != 0;
    SelList list{};
    GetSelection(list);
    // A selection the commands cannot work on changes nothing, and says why: a row, a whole
    // relation or anything outside one has no part to move.
    WrapChoice choice = ChooseWrapMode(list, isolate);
    if (choice.whyNot != 0) {
        SayWhyUnchanged(choice.whyNot);
        return;
    }
    // The rebuild may rebind the selected rows: the selection is looked at again after it.
    FlushKnowledgeForSelection(list);
    choice = ChooseWrapMode(list, isolate);
    if (choice.whyNot != 0) {
        SayWhyUnchanged(choice.whyNot);
        return;
    }
    const int32_t mode = choice.mode;
    // An apply in progress is finished before the selection is copied.
    FinishApply();
    ShowSelection(false);
    SelList entries{};
    entries[0] = list[0];
    if (mode == WRAP_MODE_QUADRATIC) {
        entries[1] = list[1];
    }
    UnselectAll();
    const ScopedValue<bool> saved(_arbitraryConstants);
    if (mode != WRAP_MODE_ORDINARY) {
        _arbitraryConstants = true;
    }
    WrapState st;
    MathObj previousTarget = nullptr;
    const UndoOnThrow putBack(
        [&list, &previousTarget] { PutBackAfterError(list, previousTarget); });
    try {
        ErrorFrame frame;
        PrepareManip(entries.data(), {}, /*wholeRows=*/true);
        MathObj row = GetSelProp(entries[0].obj);
        previousTarget = SetCascadeTarget(row);
        SetTheoryImmature(TheoryOf(row));
        (void)RememberPath(row, entries[0].obj, entries[0].pos);
        RememberWords(std::array<int32_t, 1>{mode});
        if (mode == WRAP_MODE_QUADRATIC) {
            (void)RememberPath(row, entries[1].obj, entries[1].pos);
        }
        const std::vector<int32_t> stepData = SaveRemember();
        st.target = FindWrapTarget(entries[0].obj, entries[1].obj, false);
        const OwnedObj before(RelationCopy(st.target.obj));
        WrapIsolate(st, entries[0], isolate);
        DropNonSolutions(st, before.get(), row);
        FlushKnowledge();
        SetNotebookChanged();
        const int32_t kind = (isolate ? STEP_ISOLATE : STEP_MOVE_OVER) |
                             (origin == WrapOrigin::DROP ? STEP_BY_DROP : 0);
        RecordSlots(st, stepData, kind, reverseAtEnd && isolate);
    } catch (const QvError& e) {
        // The entries moved into the copies may be gone: the copies that came out unchanged
        // go, with no entry to move back.
        SelList none{};
        if (_manipSourceCount > 0) {
            if (MeansNoSolution(e.code)) {
                // The relation has no solution (sqrt(x) + 1 = 0), or not the one found: a copy
                // half worked on (sqrt(x) = -1) would be a conclusion without its step, so
                // none is kept.
                AbandonManip(none.data());
                DropCaseTheories(st);
            } else {
                FinishManip(none.data());
            }
        }
        throw;
    }
    // A copy that came out as its source (the part already stood alone, or nothing around it
    // can be undone) is removed again, and the selection is what it was.
    ClearSelList(entries.data());
    bool nothingDone = false;
    if (_manipSourceCount > 0) {
        FinishManip(entries.data());
        nothingDone = _manipUnchanged[0] != 0;
        if (nothingDone) {
            SetSelection(list);
        }
    }
    ClearCurrentTheory();
    SetCascadeTarget(previousTarget);
    if (st.error != 0 && st.error != CantIsolateFurtherError) {
        (void)xInfoAlert(st.error);
    } else if (isolate && nothingDone) {
        // An Isolate that leaves the statement as it was says why rather than doing nothing.
        (void)xInfoAlert(CantIsolateFurtherError);
    }
    RevealSelection();
    ShowSelection(true);
}

void ReWrap(MathObj conclusion, const StepNode& step, bool isolate) {
    const std::vector<int32_t>& words = step.words;
    SetCascadeTarget(conclusion);
    SetTheoryImmature(TheoryOf(conclusion));
    const LocatedSelection first = LocateRemembered(conclusion, words, 0);
    size_t at = first.next;
    if (at >= words.size()) {
        ThrowErrorObj(ReManipSelectionError, conclusion);
    }
    const int32_t mode = words[at++];
    SelRec entry{first.obj, first.position};
    MathObj second = nullptr;
    if (mode == WRAP_MODE_QUADRATIC) {
        const LocatedSelection other = LocateRemembered(conclusion, words, at);
        second = other.obj;
        at = other.next;
    }
    WrapState st;
    st.replay = true;
    st.target = FindWrapTarget(entry.obj, second, false);
    if (st.target.obj == nullptr || (!isolate && st.target.mode != WRAP_MODE_ORDINARY)) {
        ThrowErrorObj(ReManipSelectionError, entry.obj);
    }
    st.replayCases = RecordedCases(words, at);
    const ScopedValue<bool> saved(_arbitraryConstants);
    if (st.target.mode != WRAP_MODE_ORDINARY) {
        _arbitraryConstants = true;
    }
    const OwnedObj before(RelationCopy(st.target.obj));
    WrapIsolate(st, entry, isolate);
    DropNonSolutions(st, before.get(), nullptr);
    if (_autoReSimplify && !st.slots.empty()) {
        MathObj rel = SlotRelation(st.slots.front());
        if (rel != nullptr) {
            (void)SimplifiedInPlace(rel);
        }
    }
    InvalObj(StatementExpr(conclusion));
    ClearCurrentTheory();
    SetCascadeTarget(nullptr);
}

void ReIsolate(MathObj conclusion, const StepNode& step) {
    ReWrap(conclusion, step, true);
}

void ReMoveOver(MathObj conclusion, const StepNode& step) {
    ReWrap(conclusion, step, false);
}

} // namespace qv
