#pragma once

// The list commands: sort and flatten the selected list, remove its repeated elements, or
// combine several selected lists (union, intersection, x given y, join, select) into a
// conclusion that depends on every row they came from.

#include <cstdint>
#include <span>

#include "math/forward.h"
#include "math/steps.h"

namespace qv {

// Sort and flatten the selected lists, each into a conclusion of its row.
void ManipSortList();
void ManipFlattenList();

// The command of several selections for the step kinds of union, intersection, x given y,
// join and select. Every entry must be a relation (a list as v = list, a condition) or a
// variable, or a statement row of one; otherwise 66375 is reported and nothing changes. The
// result goes to the right side of the first selected variable's row when there is one,
// else it becomes the whole expression of a conclusion of the last entry's row. Union of one
// selection removes the repeated elements of that list instead.
void ListCommand(int32_t kind);
// ListCommand of each kind, for the menu.
void ManipUnionList();
void ManipIntersectList();
void ManipXGivenYList();
void ManipJoinList();
void ManipSelectInList();

// Folds ListOp over the operands in order, a variable adding nothing, stopping at the first
// operation that gives none or the placeholder. Answers the placeholder for none.
[[nodiscard]] MathObj FoldLists(std::span<const MathObj> operands, int32_t kind);

// The replay of a list step made by ListCommand: the lists are combined again from the rows
// whose contingency indexes follow the selection record in the words (up to -1), and the
// result put where the command put it. A union step with no such words removed the repeated
// elements of one list and does so again.
void ReplayListStep(MathObj conclusion, const StepNode& step);
// The part of it after the selection record was located in the conclusion.
void ReListOp(MathObj conclusion, const LocatedSelection& at, std::span<const int32_t> words,
              int32_t kind);

} // namespace qv
