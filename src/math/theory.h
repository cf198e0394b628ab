#pragma once

// Theories hold rows and, with them, a scope of declarations: the notebook root "M", a
// sub-theory "T" and the graphs "G" and "Z". This file places rows and declarations in them
// and guards the engine against runaway recursion.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Rows of a theory begin at these child indexes.
constexpr int32_t ROOT_FIRST_ROW = 2;
constexpr int32_t SUB_THEORY_FIRST_ROW = 1;
constexpr int32_t GRAPH_2D_FIRST_ROW = 87;
constexpr int32_t GRAPH_3D_FIRST_ROW = 116;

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
