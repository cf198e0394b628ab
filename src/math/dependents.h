#pragma once

// Who depends on a row: the reverse of the contingency lists. Each conclusion or graph whose
// list names a row is noted under that row, so the cascade of a change reads the rows that
// depend on it instead of every row. Entries are checked against the lists when read, so one
// that no longer holds (the list was emptied or the holder freed) is dropped then; a holder
// taken out of the notebook keeps its entries, for Undo may bring it back.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

// Notes every row the holder's list names. Call it after a list was made, copied, swapped
// or filled other than through ContingIndex.
void NoteContingencies(MathObj holder);
// Notes that the holder's list names row.
void NoteContingency(MathObj holder, MathObj row);

// A row is freed: it depends on nothing and nothing is noted under it any more. Called
// while its list (if any) is still there.
void ForgetDependents(MathObj row) noexcept;

// The holders in theory (the theory itself, its rows and the rows of the theories nested in
// it) whose lists name `changed`, in row order: the theory first, then each row before the
// rows nested in it.
[[nodiscard]] std::vector<MathObj> DependentsIn(MathObj theory, MathObj changed);

// Holders the cascade has looked at; for tests.
[[nodiscard]] uint64_t CascadeHolderVisits() noexcept;
void CountCascadeHolderVisit() noexcept;

} // namespace qv
