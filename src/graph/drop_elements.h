#pragma once

// An equation or expression dropped onto a graph becomes a plot element whose kind follows
// its shape: a function definition by its arguments and value, a vector equation by its
// components and variables, an operator expression as an implicit plot, a variable's
// definition as a curve, surface or contour.

#include "math/forward.h"

namespace qv {

// Drops the statement or conclusion row onto the graph (the current theory). Errors of the
// graph builders reach the caller; the rows made before them stay, recorded for Undo.
void DropExpression(MathObj graph, MathObj row);

} // namespace qv
