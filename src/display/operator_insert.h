#pragma once

// Operator insertion: a typed operator key grows the expression tree around the selection at
// the place operator precedence gives.

#include <cstdint>

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

// The operator of the insertion under way and whether its second form is wanted (a
// subtraction, a matrix column, a definite integral).
extern char _opChar;
extern bool _opAltForm;

void SetOperator(char type, bool altForm);
// The operator type character a key stands for.
[[nodiscard]] char KeyOperatorChar(int32_t key);
// Binding rank of a type character; lower binds more loosely.
[[nodiscard]] int32_t OperatorRank(char type);
// Whether an operator typed at the edge of an object of this type stays inside it.
[[nodiscard]] bool IsBoxTemplate(MathObj obj);

// Puts the operand (owned, may be null) at child index i of parent under the current
// operator, then selects `select` (null: see the algorithm) with `selectPosition`.
void InsertOperand(MathObj parent, int32_t i, MathObj operand, bool after, MathObj select,
                   SelPos selectPosition);
// Wraps parent's child i in a new object of the current operator; answers it.
MathObj WrapChild(MathObj parent, int32_t i, MathObj operand, bool after);

} // namespace qv
