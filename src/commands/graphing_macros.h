#pragma once

// The graphing commands: the solution set of a selected relation drawn in a new graph. The
// relation is first grabbed into a numbered definition (GrabExp_k, y_k), so that the graph
// refers to that name and follows later changes of the relation.

namespace qv {

// One inequality in one variable: the samples of a number line where it holds. Alert 66369
// for anything but an inequality whose sides hold at most one variable.
void GraphInequality1();
// One inequality in two variables: a red grid of the points where it holds. Alert 66369.
void GraphInequality2();
// The first two selected inequalities: a red and a blue grid. Alert 66371 unless both are
// inequalities sharing their first or their second variable; 66369 for one without a
// variable.
void GraphInequalities();
// An equation: both sides as curves, and markers at the samples where they cross. Alert 66368
// for anything but an equation with a variable on its left.
void GraphSolutions();

} // namespace qv
