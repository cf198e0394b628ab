#pragma once

// Outline rows: every row of a theory has a level (its indent byte); rows after a row with
// deeper levels are its group, which can be collapsed. A row of level ROW_CONTINUES
// continues the row before it on the same line.

#include <cstdint>

#include "math/document_state.h"
#include "math/forward.h"
#include "math/row_groups.h"

namespace qv {

// Modes of a collapse or expose pass.
extern uint8_t _collapseMode;
extern uint8_t _collapseRowsOnly;

// Index after what row i's logical row shows: its group when collapsed, else the line.
[[nodiscard]] int32_t RowVisibleEnd(MathObj parent, int32_t i);

// The document's ExposeRow (math/document_state.h).
[[nodiscard]] MathObj DocExposeRow(MathObj obj);
// ExposeRow, after opening obj's own group when obj is a collapsed row that is not locked:
// stepping into a row shows the rows it holds.
MathObj ExposeRowAndGroup(MathObj obj);
void ExposeAndSelect(MathObj obj);

void CollapseOne(MathObj obj);
// Collapses (1) or exposes (0) every group of the current notebook.
void CollapseAll(uint8_t mode);
// Flips the groups of the selected rows; true when some group was toggled.
bool ToggleCollapseSelected();
// Exposes (0) or collapses (1) the selected objects one step. Throws 66316 without a
// selection.
void IndentSelected(uint8_t mode);

// Moves the group of row `from` relative to row `to`. Throws 66318 (nothing moved) when a
// locked row would become a continuation row.
void MoveRows(MathObj parent, int32_t from, int32_t to, bool afterGroup, bool asChild,
              bool asContinuation);

} // namespace qv
