#include "math/rederive.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/at_scope_end.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/document_undo.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/list_item.h"
#include "math/placeholder.h"
#include "math/recompute_queue.h"
#include "math/selected_part.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/step_commands.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/view_services.h"

namespace qv {
namespace {

// A row leaves every queue it is in: a row taken out of its notebook (deleted, or kept by
// the undo record) no longer finds its notebook, and must not stay queued when it is freed.
bool RemoveFromQueue(MathObj obj) {
    return seam<ReComputeQueue>().remove(obj);
}

// The first contingency, in list order, that is an out-of-date conclusion.
MathObj FirstOutOfDateContingency(MathObj conclusion) {
    const ObjHandle* list = ContingListOf(conclusion);
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        MathObj row = ContingItem(list, i);
        if (IsOutOfDate(row)) {
            return row;
        }
    }
    return nullptr;
}

// The selection without the entries inside the conclusion, which widen to the row itself.
void WidenSelectionTo(MathObj conclusion, SelList& saved) {
    GetSelection(saved);
    for (SelRec& entry : saved) {
        if (entry.obj == nullptr) {
            break;
        }
        for (MathObj o = entry.obj; o != nullptr; o = ParentOf(o)) {
            if (o == conclusion) {
                entry.set(conclusion, SEL_WHOLE);
                break;
            }
        }
    }
    UnselectAll();
}

// Kinds whose derivation is replayed by a manipulation of its own. A kind of this list that
// has no replay function here cannot be derived again: leaving its part unchanged would show
// a stale result as a successful re-derivation. Kinds outside the list leave the part as it
// is by design.
bool NeedsOwnReplay(int32_t kind) {
    static constexpr auto KINDS = std::to_array<int32_t>(
        {1,  2,  3,  4,  5,  6,  7,  9,  10, 11,   12,   13,   14,   15,   16,  17,
         18, 19, 20, 21, 27, 28, 29, 30, 31, 32,   33,   34,   35,   36,   39,  46,
         47, 48, 49, 50, 51, 52, 53, 54, 55, 1033, 1034, 1035, 1040, 1041, 1079});
    return std::find(KINDS.begin(), KINDS.end(), kind) != KINDS.end();
}

// Whether every step of the conclusion can be replayed here. An apply step without its words
// is refused by its own error when it is reached.
bool StepsCanBeReplayed(MathObj conclusion) {
    for (const StepNode* step = FirstStep(conclusion); step != nullptr; step = step->next.get()) {
        const bool bareApply = step->kind == STEP_APPLY && step->words.size() <= 1;
        if (!bareApply && NeedsOwnReplay(step->kind) &&
            seam<StepCommands>().replayFunction(step->kind) == nullptr &&
            seam<StepCommands>().ownReplay(step->kind) == nullptr) {
            return false;
        }
    }
    return true;
}

// Puts the expression derived from the source at contingency `index` in place.
void ReplayFromSource(MathObj conclusion, const StepNode& step) {
    const int32_t index = step.words.empty() ? -1 : step.words[0];
    MathObj source = GetListItem(conclusion, index);
    MathObj expr = StatementExpr(source);
    if (expr == nullptr) {
        ThrowErrorObj(ReManipSelectionError, source);
    }
    // A conclusion made of the whole row (a take) keeps an expression that is no relation;
    // any other is the equation old = new.
    MathObj own = StatementExpr(conclusion);
    const bool whole = own != nullptr && !IsRelationType(own);
    MathObj result = IsRelationType(expr) || whole
                         ? DupObj(expr)
                         : BuildNode(NewEqualObj, OwnCopy(expr), OwnCopy(expr));
    SetSubObj(conclusion, 0, result);
}

// The right side of the conclusion becomes left - right of the source's equation.
void ReplayImplicit(MathObj conclusion, const StepNode& step) {
    const int32_t index = step.words.empty() ? -1 : step.words[0];
    MathObj source = GetListItem(conclusion, index);
    MathObj expr = StatementExpr(source);
    if (expr == nullptr || ObjType(expr) != OBJ_EQUAL) {
        ThrowErrorObj(ImplicitEquationBrokenError, expr != nullptr ? expr : source);
    }
    MathObj own = StatementExpr(conclusion);
    if (own == nullptr || SubObjCount(own) < 2) {
        ThrowErrorObj(ReManipSelectionError, conclusion);
    }
    SetSubObj(own, 1,
              BuildNode(NewDiffObj, OwnCopy(GetSubObj(expr, 0)), OwnCopy(GetSubObj(expr, 1))));
}

void ReplayOneStep(MathObj conclusion, const StepNode& step) {
    _autoReSimplify = step.autoSimplify != 0;
    _arbitraryConstants = step.arbitraryConstants != 0;
    _replayAnswers = step.answers;
    _replayAnswerIndex = 0;
    switch (step.kind) {
    case STEP_IMPLICIT:
        ReplayImplicit(conclusion, step);
        return;
    case STEP_FROM_SOURCE:
    case STEP_FROM_RELATION:
        ReplayFromSource(conclusion, step);
        return;
    case STEP_APPLY:
        // An apply records the operation it applied; without it nothing can be replayed.
        if (step.words.size() <= 1) {
            ThrowErrorObj(BadReApplyError, conclusion);
        }
        if (const StepReplay own = seam<StepCommands>().ownReplay(step.kind); own != nullptr) {
            own(conclusion, step);
            return;
        }
        ReapplyStep(conclusion, step);
        return;
    default:
        if (const StepReplay own = seam<StepCommands>().ownReplay(step.kind); own != nullptr) {
            own(conclusion, step);
            return;
        }
        ReapplyStep(conclusion, step);
        return;
    }
}

void FinishReplay(MathObj conclusion, const SelList& saved, int32_t error) {
    SetSelection(saved);
    StatementPayload& fields = StatementFields(conclusion);
    fields.error = error;
    fields.flags &= static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
    InvalObj(error == 0 ? StatementExpr(conclusion) : conclusion);
}

} // namespace

bool WaitsForPlaceholder(MathObj conclusion) {
    if ((StatementFields(conclusion).flags & STATEMENT_DERIVED) == 0) {
        return false;
    }
    const ObjHandle* list = ContingListOf(conclusion);
    const int32_t n = ContingCount(list);
    if (n == 0) {
        return false;
    }
    MathObj last = ContingItem(list, n - 1);
    return last != nullptr && ObjType(last) == OBJ_STATEMENT && HasPlaceholder(StatementExpr(last));
}

void QueueReCompute(MathObj obj) {
    Notebook* notebook = obj != nullptr ? NotebookOf(obj) : nullptr;
    if (notebook == nullptr) {
        QV_CHECK(false, "QueueReCompute");
        return;
    }
    seam<ReComputeQueue>().add(*notebook, obj);
}

void DequeueReCompute(MathObj obj) {
    (void)RemoveFromQueue(obj);
}

void RunReComputeQueue() {
    if (CurrentTheoryRoot() != nullptr) {
        QueuePendingConclusions(CurrentTheoryRoot());
    }
}

void QueuePendingConclusions(MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        if (IsOutOfDate(row)) {
            QueueReCompute(row);
        } else if (IsTheoryObj(row)) {
            QueuePendingConclusions(row);
        }
    }
}

bool ReComputeStep(Notebook& notebook) {
    ReComputeQueue& queue = seam<ReComputeQueue>();
    // An apply in progress owns the selection and its conclusion: derivations wait for it.
    if (queue.empty(notebook) || _applying) {
        return false;
    }
    // Entries that wait for a placeholder are passed over for the rest of this step, so
    // that they neither starve the others nor keep the idle loop busy.
    std::vector<MathObj> blocked;
    for (;;) {
        MathObj entry = queue.next(notebook, blocked);
        if (entry == nullptr) {
            return false;
        }
        const ReComputeOutcome outcome = ReComputeOne(entry);
        if (outcome == ReComputeOutcome::BLOCKED) {
            blocked.push_back(entry);
        } else if (outcome == ReComputeOutcome::DONE) {
            break;
        }
    }
    if (queue.empty(notebook)) {
        InvalNotebook(&notebook, NotebookStale::DRAWING);
    }
    return true;
}

ReComputeOutcome ReComputeOne(MathObj conclusion) {
    if (!IsOutOfDate(conclusion) || NotebookOf(conclusion) == nullptr) {
        DequeueReCompute(conclusion);
        return ReComputeOutcome::UP_TO_DATE;
    }
    QueueReCompute(conclusion);
    MathObj d = conclusion;
    int descents = 0;
    std::vector<MathObj> recorded;
    for (MathObj next = FirstOutOfDateContingency(d); next != nullptr;
         next = FirstOutOfDateContingency(d)) {
        QueueReCompute(next);
        d = next;
        if (++descents <= MAX_CASCADE_DESCENTS) {
            continue;
        }
        if (std::find(recorded.begin(), recorded.end(), d) != recorded.end()) {
            for (MathObj c : recorded) {
                MarkCircErr(c);
            }
            return ReComputeOutcome::DONE;
        }
        recorded.push_back(d);
    }
    if (WaitsForPlaceholder(d)) {
        return ReComputeOutcome::BLOCKED;
    }
    const bool autoSimplify = _autoReSimplify;
    const bool arbitraryConstants = _arbitraryConstants;
    _replayingSteps = true;
    const AtScopeEnd restore([&] {
        _autoReSimplify = autoSimplify;
        _arbitraryConstants = arbitraryConstants;
        _replayingSteps = false;
    });
    {
        ErrorFrame frame;
        (void)ReplaySteps(d);
        QV_CHECK(RemoveFromQueue(d), "couldn't remove conc");
    }
    ShowSelection(true);
    return ReComputeOutcome::DONE;
}

void MarkCircErr(MathObj conclusion) {
    StatementPayload& fields = StatementFields(conclusion);
    fields.error = CircularCascadeError;
    fields.flags &= static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
    InvalObj(conclusion);
    QV_CHECK(RemoveFromQueue(conclusion), "markcircerr couldn't remove conc");
}

bool ReplaySteps(MathObj conclusion) {
    if (!IsOutOfDate(conclusion)) {
        return false;
    }
    UndoSaveRederived(conclusion);
    StatementPayload& fields = StatementFields(conclusion);
    if (fields.error == LostContingentError) {
        fields.flags &= static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
        return false;
    }
    if (CurrentTheoryRoot() != nullptr) {
        FlushKnowledgeLight();
    }
    ShowSelection(false);
    SelList saved{};
    WidenSelectionTo(conclusion, saved);
    try {
        ErrorFrame frame;
        // Checked before any step runs, so that the stored result stays as it was.
        if (!StepsCanBeReplayed(conclusion)) {
            ThrowErrorObj(CannotReplayError, conclusion);
        }
        for (const StepNode* step = FirstStep(conclusion); step != nullptr;
             step = step->next.get()) {
            ReplayOneStep(conclusion, *step);
        }
    } catch (const QvError& e) {
        SetCascadeTarget(nullptr);
        ClearCurrentTheory();
        FinishReplay(conclusion, saved, e.code);
        xClearFatalErrorFlag();
        return true;
    }
    FinishReplay(conclusion, saved, 0);
    ShowSelection(true);
    return true;
}

void ReapplyStep(MathObj conclusion, const StepNode& step) {
    const ManipFunction fn = seam<StepCommands>().replayFunction(step.kind);
    if (fn == nullptr && NeedsOwnReplay(step.kind)) {
        ThrowErrorObj(CannotReplayError, conclusion);
    }
    SetCascadeTarget(conclusion);
    SetTheoryImmature(TheoryOf(conclusion));
    const LocatedSelection at = LocateRemembered(conclusion, step.words, 0);
    MathObj part = ExtractSelPart(at.obj, at.position, /*forManipulation=*/false);
    if (part == nullptr) {
        ThrowErrorObj(ReManipSelectionError, at.obj);
    }
    MathObj result = part;
    if (fn != nullptr) {
        _replayStateWords.emplace(
            step.words.begin() + static_cast<std::ptrdiff_t>(std::min(at.next, step.words.size())),
            step.words.end());
        const AtScopeEnd forgotten([] { _replayStateWords.reset(); });
        result = fn(part);
    }
    MathObj parent = ParentOf(at.obj);
    const int32_t index = IndexInParent(at.obj);
    MathObj placed = ReplaceSelPart(DetachFromParent(at.obj), at.position, result);
    SetSubObj(parent, index, placed);
    InvalObj(placed);
    ClearCurrentTheory();
    SetCascadeTarget(nullptr);
}

} // namespace qv
