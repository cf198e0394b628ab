#include "math/conclusions.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/at_scope_end.h"
#include "math/apply.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/dependents.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/error_obj.h"
#include "math/graph_work.h"
#include "math/knowledge.h"
#include "math/recompute_queue.h"
#include "math/rederive.h"
#include "math/row_groups.h"
#include "math/selection_record.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/view_services.h"

namespace qv {

MathObj _cascadeTarget = nullptr;

namespace {

// A list block: the count, padding to keep the handles aligned, then the handles.
struct ContingHeader {
    int32_t count = 0;
    int32_t reserved = 0;
};
constexpr size_t CONTING_HEADER_SIZE = sizeof(ContingHeader);
// A graph keeps its list handle in its second (raw) slot.
constexpr int32_t GRAPH_CONTING_SLOT = 1;

ContingHeader* Header(const ObjHandle* list) {
    return reinterpret_cast<ContingHeader*>(*list);
}

MathObj* Items(const ObjHandle* list) {
    return reinterpret_cast<MathObj*>(reinterpret_cast<char*>(*list) + CONTING_HEADER_SIZE);
}

size_t ListBytes(int32_t count) {
    return CONTING_HEADER_SIZE + static_cast<size_t>(count) * sizeof(MathObj);
}

ObjHandle* CloneList(ObjHandle* list) {
    if (list == nullptr) {
        return nullptr;
    }
    ObjHandle* copy = NewContingList(ContingCount(list));
    std::memcpy(Items(copy), Items(list),
                static_cast<size_t>(ContingCount(list)) * sizeof(MathObj));
    return copy;
}

void FreeList(MathObj row) {
    StatementPayload& fields = StatementFields(row);
    ObjHandle* list = std::exchange(fields.contingencies, nullptr);
    if (list != nullptr) {
        FreeObjHandle(list);
    }
}

void SetType(MathObj row, char type) {
    Blk(row).type = type;
}

bool BothReComputeOptions(MathObj row) {
    Notebook* notebook = NotebookOf(row);
    return notebook != nullptr && seam<ReComputeQueue>().reComputesAtOnce(*notebook);
}

void MarkKnowledgeAndNotebookChanged(MathObj row) {
    _knPending = true;
    _knNeedsRebuild = true;
    Notebook* notebook = NotebookOf(row);
    if (notebook != nullptr) {
        seam<DocumentState>().markChanged(*notebook);
    }
    SetNotebookChanged();
}

void RecomputeNearestGraph(MathObj obj) {
    for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
        if (IsGraphObj(o)) {
            seam<GraphWork>().recompute(o);
            return;
        }
    }
}

// Every variable bound to the declaration row becomes its name again.
void UnbindDeclVars(MathObj theory, MathObj decl) {
    ForEachObj(theory, [decl](MathObj o) {
        if (ObjType(o) == OBJ_VAR && *ObjPayload<MathObj>(o) == decl) {
            VarToName(o);
        }
    });
}

int32_t FindInList(const ObjHandle* list, MathObj row) {
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        if (ContingItem(list, i) == row) {
            return i;
        }
    }
    return -1;
}

// The conclusion already depends directly on `other`.
bool DerivedFrom(MathObj row, MathObj other) {
    ObjHandle* list = ContingListOf(row);
    return list != nullptr && FindInList(list, other) >= 0;
}

// What a Conclusions command changes, recorded for Undo as whole rows before each change. The
// first change ends the record of the command before: replayed over rows this command changed,
// it would put back a text that never stood beside them.
class RowsRecorded {
public:
    void save(MathObj row) {
        if (row == nullptr || ParentOf(row) == nullptr ||
            std::find(saved.begin(), saved.end(), row) != saved.end()) {
            return;
        }
        if (saved.empty()) {
            UndoReset();
        }
        saved.push_back(row);
        UndoSave(ParentOf(row), IndexInParent(row));
    }

private:
    std::vector<MathObj> saved;
};

MathObj DivertRow(const SelRec& entry) {
    MathObj row = GetSelProp(entry.obj);
    if (row == nullptr || !IsStatementObj(row)) {
        ThrowErrorObj(BadDivertCascadeError, entry.obj);
    }
    return row;
}

void SwapStatements(MathObj a, MathObj b) {
    MathObj exprA = DetachSubObj(a, 0);
    MathObj exprB = DetachSubObj(b, 0);
    SetSubObj(a, 0, exprB);
    SetSubObj(b, 0, exprA);
    StatementPayload& fa = StatementFields(a);
    StatementPayload& fb = StatementFields(b);
    std::swap(fa.steps, fb.steps);
    std::swap(fa.contingencies, fb.contingencies);
    std::swap(fa.error, fb.error);
    constexpr uint8_t SWAPPED = STATEMENT_OUT_OF_DATE | STATEMENT_WORKING;
    const uint8_t bitsA = fa.flags & SWAPPED;
    fa.flags = static_cast<uint8_t>((fa.flags & ~SWAPPED) | (fb.flags & SWAPPED));
    fb.flags = static_cast<uint8_t>((fb.flags & ~SWAPPED) | bitsA);
    NoteContingencies(a);
    NoteContingencies(b);
}

// The two rows exchange what they state and how it was derived, then each is settled.
void DivertRows(MathObj first, MathObj second) {
    for (MathObj row : {first, second}) {
        if (ObjType(row) != OBJ_CONCLUSION) {
            txconc(row, nullptr);
        }
    }
    SwapStatements(first, second);
    UnselectAll();
    const bool firstRemoved = AfterDivert(first);
    const bool secondRemoved = AfterDivert(second);
    if (!secondRemoved) {
        RevealInViews(second, SEL_WHOLE);
    } else if (!firstRemoved) {
        RevealInViews(first, SEL_WHOLE);
    }
}

} // namespace

// --- Contingency lists ---------------------------------------------------------------------

ObjHandle* NewContingList(int32_t count) {
    const int32_t n = count < 0 ? 0 : count;
    ObjHandle* list = AllocObjHandle(ListBytes(n));
    std::memset(static_cast<void*>(*list), 0, ListBytes(n));
    Header(list)->count = n;
    return list;
}

ObjHandle* ContingListOf(MathObj holder) {
    if (holder == nullptr || !HasContingList(holder)) {
        return nullptr;
    }
    if (ObjType(holder) == OBJ_CONCLUSION) {
        return StatementFields(holder).contingencies;
    }
    if (SubObjCount(holder) <= GRAPH_CONTING_SLOT) {
        return nullptr;
    }
    return reinterpret_cast<ObjHandle*>(SubObjSlots(holder)[GRAPH_CONTING_SLOT]);
}

int32_t ContingCount(const ObjHandle* list) {
    return list != nullptr ? Header(list)->count : 0;
}

MathObj ContingItem(const ObjHandle* list, int32_t index) {
    return Items(list)[index];
}

void SetContingItem(ObjHandle* list, int32_t index, MathObj row) {
    Items(list)[index] = row;
}

void ZeroContings(MathObj holder) {
    ObjHandle* list = ContingListOf(holder);
    if (list == nullptr) {
        QV_CHECK(false, "ZeroContings");
        return;
    }
    Header(list)->count = 0;
}

int32_t ContingIndex(MathObj holder, MathObj obj) {
    MathObj target = holder != nullptr ? holder : _cascadeTarget;
    ObjHandle* list = ContingListOf(target);
    MathObj row = obj != nullptr ? RowOf(obj) : nullptr;
    if (list == nullptr || row == nullptr) {
        return -1;
    }
    const int32_t found = FindInList(list, row);
    if (found >= 0) {
        return found;
    }
    const int32_t n = ContingCount(list);
    (void)ResizeObjHandle(list, ListBytes(n + 1), ListBytes(n / 2) - CONTING_HEADER_SIZE);
    Items(list)[n] = row;
    Header(list)->count = n + 1;
    NoteContingency(target, row);
    return n;
}

MathObj SetCascadeTarget(MathObj holder) {
    return std::exchange(_cascadeTarget, holder);
}

MathObj CascadeTarget() {
    return _cascadeTarget;
}

DerivationScope::DerivationScope(MathObj row)
    : previousTarget(SetCascadeTarget(row)) {
    SetTheoryImmature(TheoryOf(row));
}

DerivationScope::~DerivationScope() {
    ClearCurrentTheory();
    (void)SetCascadeTarget(previousTarget);
}

// --- Steps of a row ---------------------------------------------------------------------------

StepNode* FirstStep(MathObj row) {
    if (row == nullptr || !IsStatementObj(row)) {
        return nullptr;
    }
    return static_cast<StepNode*>(StatementFields(row).steps);
}

void AppendStep(MathObj row, std::unique_ptr<StepNode> step) {
    StepNode* first = FirstStep(row);
    if (first == nullptr) {
        StatementFields(row).steps = step.release();
        return;
    }
    StepNode* last = first;
    while (last->next != nullptr) {
        last = last->next.get();
    }
    last->next = std::move(step);
}

void FreeSteps(MathObj row) {
    DequeueReCompute(row);
    if (!IsStatementObj(row)) {
        return;
    }
    // The payload owns the chain; the node's destructor frees the rest of it.
    std::unique_ptr<StepNode> first(static_cast<StepNode*>(StatementFields(row).steps));
    StatementFields(row).steps = nullptr;
}

void SetFirstStepKind(MathObj conclusion) {
    StepNode* first = FirstStep(conclusion);
    if (first != nullptr) {
        first->kind = STEP_IMPLICIT;
    }
}

// --- Given statements and conclusions ------------------------------------------------------

void txconc(MathObj row, MathObj source) {
    if (row == nullptr || !IsStatementObj(row)) {
        QV_CHECK(false, "txconc");
        return;
    }
    StatementPayload& fields = StatementFields(row);
    if (ObjType(row) == OBJ_STATEMENT) {
        SetType(row, OBJ_CONCLUSION);
        fields.flags =
            static_cast<uint8_t>((fields.flags & ~STATEMENT_OUT_OF_DATE) | STATEMENT_DERIVED);
        fields.error = 0;
    }
    FreeSteps(row);
    FreeList(row);
    StatementFields(row).contingencies = NewContingList(0);
    if (source == nullptr) {
        return;
    }
    RememberContingency(row, source);
    MathObj expr = StatementExpr(source);
    const bool relation = expr != nullptr && IsRelationType(expr);
    LogStep(relation ? STEP_FROM_RELATION : STEP_FROM_SOURCE, row);
}

void RevertToStatement(MathObj row) {
    if (row == nullptr || !IsStatementObj(row)) {
        return;
    }
    FreeSteps(row);
    FreeList(row);
    SetType(row, OBJ_STATEMENT);
}

void DupConclusionData(MathObj copy, MathObj row) {
    StatementPayload& fields = StatementFields(copy);
    // The byte copy shares the original's list and steps until they are replaced here.
    fields.contingencies = nullptr;
    fields.steps = nullptr;
    fields.contingencies = CloneList(StatementFields(row).contingencies);
    NoteContingencies(copy);
    fields.steps = DupStepChain(FirstStep(row)).release();
}

void DisposeConclusionData(MathObj row) {
    FreeSteps(row);
    FreeList(row);
}

bool IsOutOfDate(MathObj row) {
    return row != nullptr && ObjType(row) == OBJ_CONCLUSION &&
           (StatementFields(row).flags & STATEMENT_OUT_OF_DATE) != 0;
}

// --- The cascade --------------------------------------------------------------------------------

void CascadeOne(MathObj holder, MathObj changed, bool breaking) {
    CountCascadeHolderVisit();
    ObjHandle* list = ContingListOf(holder);
    // A row is never broken or outdated by itself. A conclusion can list itself: Calculate
    // may guess the copy it computes into force as the definition it reads. Such a row taken
    // out by Undo must come back from Redo as the conclusion it was.
    if (list == nullptr || holder == changed || FindInList(list, changed) < 0) {
        return;
    }
    const bool conclusion = ObjType(holder) == OBJ_CONCLUSION;
    if (breaking) {
        if (conclusion) {
            UndoSaveBroken(holder, changed);
        }
        Header(list)->count = 0;
        if (conclusion) {
            RevertToStatement(holder);
            InvalObj(holder);
        } else {
            seam<GraphWork>().recompute(holder);
        }
        return;
    }
    if (!conclusion) {
        seam<GraphWork>().recompute(holder);
        return;
    }
    // A conclusion marked already ends the walk, which is what stops cycles.
    if (IsOutOfDate(holder)) {
        return;
    }
    UndoSaveOutdated(holder);
    StatementFields(holder).flags |= STATEMENT_OUT_OF_DATE;
    InvalObj(holder);
    if (BothReComputeOptions(holder)) {
        (void)QueueReCompute(holder);
    }
    CascadeVisit(TheoryOf(holder), holder, /*breaking=*/false);
}

// Only the rows whose lists name the changed row can be affected, so only they are visited,
// in the order a walk of every row would meet them: the theory, then each row, and a nested
// theory (a graph) once as a row and once as the theory its own rows are visited in.
void CascadeVisit(MathObj theory, MathObj changed, bool breaking) {
    if (theory == nullptr) {
        return;
    }
    CheckStackDepth(theory);
    for (MathObj holder : DependentsIn(theory, changed)) {
        CascadeOne(holder, changed, breaking);
        if (holder != theory && IsTheoryObj(holder)) {
            CascadeOne(holder, changed, breaking);
        }
    }
}

void CascadeRowChange(MathObj row) {
    if (row == nullptr) {
        return;
    }
    MarkKnowledgeAndNotebookChanged(row);
    MathObj theory = TheoryOf(row);
    CascadeVisit(theory, row, /*breaking=*/true);
    if (ObjType(row) == OBJ_DECLARATION) {
        UnbindDeclVars(theory, row);
    }
    RecomputeNearestGraph(row);
    DequeueReCompute(row);
}

void NoteObjChanged(MathObj obj) {
    MathObj row = obj != nullptr ? RowOf(obj) : nullptr;
    if (row == nullptr) {
        return;
    }
    MarkKnowledgeAndNotebookChanged(row);
    // While an apply is in progress its conclusion is edited key by key; its step is not
    // logged yet, so nothing may be derived from the half-done row.
    if (_applying) {
        return;
    }
    const char type = ObjType(row);
    if (type == OBJ_STATEMENT || type == OBJ_CONCLUSION || type == OBJ_RULE ||
        type == OBJ_VALUE_TABLE || type == OBJ_DECLARATION) {
        QV_CHECK(type != OBJ_CONCLUSION, "Change of a Conclusion");
        CascadeVisit(TheoryOf(row), row, /*breaking=*/false);
    }
    RecomputeNearestGraph(row);
}

// --- Conclusions menu -----------------------------------------------------------------------

void ConclusionsDeContingent() {
    SelList list{};
    GetSelection(list);
    if (list[0].obj == nullptr) {
        xThrowError(BadBreakCascadeError);
    }
    RowsRecorded record;
    for (const SelRec& entry : list) {
        if (entry.obj == nullptr) {
            break;
        }
        MathObj row = GetSelProp(entry.obj);
        if (row != nullptr && ObjType(row) == OBJ_CONCLUSION) {
            record.save(row);
            RevertToStatement(row);
            InvalObj(row);
        } else {
            (void)ReportErrorObj(BadBreakCascadeError, entry.obj);
        }
    }
}

void ConclusionsDeDependent() {
    SelList list{};
    GetSelection(list);
    RowsRecorded record;
    for (const SelRec& entry : list) {
        if (entry.obj == nullptr || CurrentTheoryRoot() == nullptr) {
            break;
        }
        MathObj row = GetSelProp(entry.obj);
        // Every row the cascade is about to break is recorded whole as it stands, its
        // derivation and its sources with it.
        for (MathObj holder : DependentsIn(CurrentTheoryRoot(), row)) {
            if (holder != row) {
                record.save(holder);
            }
        }
        CascadeVisit(CurrentTheoryRoot(), row, /*breaking=*/true);
    }
}

void ConclusionsDivertCascade() {
    SelList list{};
    GetSelection(list);
    if (list[0].obj == nullptr || list[1].obj == nullptr || list[2].obj != nullptr) {
        xThrowError(BadDivertCascadeError);
    }
    MathObj first = DivertRow(list[0]);
    MathObj second = DivertRow(list[1]);
    if (first == second || ParentOf(first) != ParentOf(second)) {
        ThrowErrorObj(BadDivertCascadeError, second);
    }
    if (DerivedFrom(first, second)) {
        ThrowErrorObj(SelfDerivingCascadeError, first);
    }
    if (DerivedFrom(second, first)) {
        ThrowErrorObj(SelfDerivingCascadeError, second);
    }
    UndoReset();
    // The divert leaves nothing to undo, also when it stops halfway: what its cascades record
    // (conclusions outdated, rows deleted) would give back part of it over the rest.
    const AtScopeEnd nothingRecorded([] { UndoReset(); });
    DivertRows(first, second);
}

bool AfterDivert(MathObj row) {
    MathObj theory = ParentOf(row);
    if (StatementFields(row).error != 0) {
        const int32_t index = IndexInParent(row);
        const int32_t end = RowGroupEnd(theory, index);
        // Whatever depends on the rows that go loses that dependency first.
        for (int32_t i = index; i < end; ++i) {
            CascadeRowChange(GetSubObj(theory, i));
        }
        DeleteSubObjs(theory, index, end);
        InvalObj(theory);
        return true;
    }
    if (FirstStep(row) == nullptr) {
        RevertToStatement(row);
    }
    InvalObj(row);
    CascadeVisit(theory, row, /*breaking=*/false);
    SelectObj(row, SEL_WHOLE);
    return false;
}

} // namespace qv
