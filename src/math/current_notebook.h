#pragma once

// The front notebook's state that most editing, display and engine code reads. The notebook
// points it at itself when it becomes current and clears it when it goes; every other layer
// only reads it through the functions below.

#include <span>

#include "math/forward.h"
#include "math/selection_record.h"

namespace qv {

// The front notebook, or null when none is open. The engine never reads its members: it tests
// it for null, compares it with the notebook a row belongs to, and hands it back to the seams
// of the document and the views (to invalidate its views or lay its rows out again).
[[nodiscard]] Notebook* CurrentNotebook() noexcept;
void SetCurrentNotebook(Notebook* notebook) noexcept;
// The front notebook's selection list, or null when none is open: the engine reads and
// retargets its entries in place while it rebuilds.
[[nodiscard]] SelRec* CurrentSelList() noexcept;
void SetCurrentSelList(SelRec* list) noexcept;
// The entries of the front notebook's selection list up to its end; none when none is open.
// For reading: a loop that changes the selection reads the list itself.
[[nodiscard]] std::span<const SelRec> CurrentSelection() noexcept;
// The theory root of the front notebook, or null when no notebook is open: where searches
// for declarations and rebuilds of knowledge start.
[[nodiscard]] MathObj CurrentTheoryRoot() noexcept;
void SetCurrentTheoryRoot(MathObj root) noexcept;

} // namespace qv
