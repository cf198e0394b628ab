#pragma once

// Theories hold rows and, with them, a scope of declarations: the notebook root "M", a
// sub-theory "T" and the graphs "G" and "Z". This file places rows and declarations in them
// and guards the engine against runaway recursion.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Rows of a theory begin at these child indexes.
constexpr int32_t ROOT_FIRST_ROW = 2;
constexpr int32_t SUB_THEORY_FIRST_ROW = 1;
constexpr int32_t GRAPH_2D_FIRST_ROW = 87;
constexpr int32_t GRAPH_3D_FIRST_ROW = 116;

// The box rows are laid out into: left and top on entry; right, bottom and baseline on exit.
struct RowsBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t baseline = 0;
};
// Lays the visible rows out one line under another, continuation rows beside the row they
// continue; rows under a collapsed row are hidden.
void LayoutTheoryRows(MathObj theory, RowsBox& box);
// The stacking is kept per theory, so that after an edit only the rows marked unlaid are
// laid out again and the rows below them moved. What marks them:
// A row's own layout was cleared (it or something in it changed).
void NoteRowUnlaid(MathObj row);
// The theory's rows must all be laid out again.
void NoteTheoryUnlaid(MathObj theory);
// A row slot of the theory now holds another row (or none).
void NoteRowSlotChanged(MathObj theory, int32_t index);
// The theory is freed; every theory must be laid out again (fonts or sizes changed).
void ForgetRowLayout(MathObj theory) noexcept;
void ForgetRowLayouts() noexcept;
// Rows the stacking has laid out (each call of SizeObj for a row); for tests.
[[nodiscard]] uint64_t TheoryRowsLaidOut() noexcept;
// Draws every row that is not hidden through the display, then puts the port's colours
// back as they were.
void DrawTheoryRows(MathObj theory);
// Marks for redrawing, in the current port when it is a pane, the boxes of the visible
// rows whose absolute boxes meet the zone.
void InvalidateTheoryRows(const oZone& zone, MathObj theory);

// A new root with no knowledge block yet and the notebook in its second slot.
[[nodiscard]] MathObj NewNotebookRootObj(Notebook* notebook);
[[nodiscard]] MathObj NewSubTheoryObj();
// The index of the theory's first row.
[[nodiscard]] int32_t FirstProp(MathObj theory);

// Appends a row at level 0.
void AppendRow(MathObj row, MathObj theory);
// Inserts a declaration at the theory's first row position (after a leading comment's line,
// one level deeper); false when it went under a collapsed comment and cannot be seen.
bool InsertDecl(MathObj row, MathObj theory);
// Inserts the row after the reference's group (or after the first selected row's group, or
// at the end of the current notebook); throws 66129 when there is no place.
void InsertRowAfter(MathObj row, MathObj reference);
void InsertRowAfterIndented(MathObj row, MathObj reference);
// Inserts a page-break row after the first selected entry.
void InsertPageBreakCommand();
// Gathers the selected rows, with their groups, into a new sub-theory; without a selection
// inserts one holding a statement whose placeholder is selected. Throws 66191 (nothing
// moved) when the selected rows lie in theories that do not nest.
void GroupIntoSubTheory();

// Throws 66169 (with obj) when the recursion has used too much stack.
void CheckStackDepth(MathObj obj);
// a when b is a or an ancestor of a; b when a is an ancestor of b; otherwise null.
[[nodiscard]] MathObj DeeperRelative(MathObj a, MathObj b);

} // namespace qv
