#pragma once

// Conclusions and the cascade of changes. A conclusion row depends on its contingencies:
// the rows it was derived from and the rows whose definitions, bounds or rules were read
// while deriving it. When one of them changes, every conclusion depending on it, directly
// or through other conclusions, is marked out of date and may be queued to be derived again.

#include <cstdint>
#include <memory>

#include "math/forward.h"

namespace qv {

struct StepNode;

// The conclusion or graph that collects contingencies while a step or re-derivation runs.
extern MathObj _cascadeTarget;

// --- Contingency lists ------------------------------------------------------------------

// A relocatable block: a count, then that many row handles (not owned).
[[nodiscard]] ObjHandle* NewContingList(int32_t count);
// The list of a conclusion (its payload) or graph (its second slot); null for other rows.
[[nodiscard]] ObjHandle* ContingListOf(MathObj holder);
[[nodiscard]] int32_t ContingCount(const ObjHandle* list);
[[nodiscard]] MathObj ContingItem(const ObjHandle* list, int32_t index);
void SetContingItem(ObjHandle* list, int32_t index, MathObj row);
// Empties the holder's list; logs "ZeroContings" for a holder without one.
void ZeroContings(MathObj holder);
// Adds the row of obj to the holder's list (null holder: the cascade target) when absent;
// answers its index, or -1 when there is no list to add to.
int32_t ContingIndex(MathObj holder, MathObj obj);
// Answers the previous target.
MathObj SetCascadeTarget(MathObj holder);
// The row whose contingencies evaluation and manipulations record now, or null.
[[nodiscard]] MathObj CascadeTarget();

// For its life, `row` is the cascade target; the one before is put back on every way out.
class CascadeTargetScope {
public:
    explicit CascadeTargetScope(MathObj row)
        : previousTarget(SetCascadeTarget(row)) {}
    ~CascadeTargetScope() { (void)SetCascadeTarget(previousTarget); }
    CascadeTargetScope(const CascadeTargetScope&) = delete;
    CascadeTargetScope& operator=(const CascadeTargetScope&) = delete;
    CascadeTargetScope(CascadeTargetScope&&) = delete;
    CascadeTargetScope& operator=(CascadeTargetScope&&) = delete;

private:
    MathObj previousTarget = nullptr;
};

// For its life, `row` is the cascade target (the definitions evaluation reads become its
// contingencies) and the row's theory is current for knowledge lookups; both are put back on
// every way out.
class DerivationScope {
public:
    explicit DerivationScope(MathObj row);
    ~DerivationScope();
    DerivationScope(const DerivationScope&) = delete;
    DerivationScope& operator=(const DerivationScope&) = delete;
    DerivationScope(DerivationScope&&) = delete;
    DerivationScope& operator=(DerivationScope&&) = delete;

private:
    MathObj previousTarget;
};

// --- Steps of a statement row -------------------------------------------------------------

[[nodiscard]] StepNode* FirstStep(MathObj row);
void AppendStep(MathObj row, std::unique_ptr<StepNode> step);
// Takes the row out of the re-computation queue and frees its steps.
void FreeSteps(MathObj row);
// The kind of the first step becomes STEP_IMPLICIT.
void SetFirstStepKind(MathObj conclusion);

// --- Given statements and conclusions ---------------------------------------------------

// Makes the row a conclusion of source (null: of nothing yet).
void txconc(MathObj row, MathObj source);
// Makes a conclusion a given statement again.
void RevertToStatement(MathObj row);
// The copy and dispose parts of a conclusion row: the copy gets its own list and steps.
void DupConclusionData(MathObj copy, MathObj row);
void DisposeConclusionData(MathObj row);
[[nodiscard]] bool IsOutOfDate(MathObj row);

// --- The cascade ----------------------------------------------------------------------------

// With `breaking` the dependency on the changed row is dropped instead of marked.
void CascadeOne(MathObj holder, MathObj changed, bool breaking);
void CascadeVisit(MathObj theory, MathObj changed, bool breaking);
// After a row was inserted, deleted (call it while the row is still in place) or replaced.
void CascadeRowChange(MathObj row);
// After an edit inside a row.
void NoteObjChanged(MathObj obj);

// --- Conclusions menu -------------------------------------------------------------------

void ConclusionsDeContingent();
void ConclusionsDeDependent();
void ConclusionsDivertCascade();
// Finishes a diverted row; true when it was deleted because it failed.
bool AfterDivert(MathObj row);

} // namespace qv
