#pragma once

// Lists are one-row matrices. The operations here sort, flatten and combine them; the
// commands that apply them to the selection are in list_commands.h.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// A one-row matrix whose elements are all numbers (a negated number counts), sorted
// ascending by value; anything else gives the placeholder. Takes ownership of obj.
[[nodiscard]] MathObj SortList(MathObj obj);

// The elements of a list with every list element replaced by its own elements, one level
// deep; with automatic re-simplification on, until no list element is left. A row stands for
// its expression. Anything but a matrix is reported (66375) and given back unchanged. Takes
// ownership of obj.
[[nodiscard]] MathObj FlattenList(MathObj obj);

// The list without repeated elements, the first of each kept in order. obj is a list, or an
// equation v = list (list = v) whose variable stays on the left of the result, or an
// equation with a list on one side. Anything else, a list of more than one row or with a
// placeholder element gives the placeholder. Takes ownership of obj.
[[nodiscard]] MathObj UnionOne(MathObj obj);

// The list with element appended at its end; a list holding only a placeholder becomes the
// one-element list of element. Takes ownership of both.
[[nodiscard]] MathObj ListAppend(MathObj list, MathObj element);

// Some element of the list equals element (leniently: 2 equals 2.0).
[[nodiscard]] bool ListContains(MathObj element, MathObj list);

// One step of combining the selected lists: acc (null for none yet) with list by the step
// kind's operation (union, intersection, x given y, join, select). Takes ownership of both
// and answers the new accumulated list, or null after a reported bad operand. An equation
// with a list on the right stands for that list; a variable adds nothing. The empty result
// is the placeholder.
[[nodiscard]] MathObj ListOp(MathObj acc, MathObj list, int32_t kind);

// The operands reported bad: 66375 for anything but a one-row list, 66376 for a selection
// condition without a variable or a list element without a real value. A command shows the
// alert and goes on with none; while a conclusion is derived again the code is thrown, so
// that the conclusion shows it instead of a stale result and no alert interrupts idle time.
[[nodiscard]] MathObj ReportBadListOperand(int32_t code);

} // namespace qv
