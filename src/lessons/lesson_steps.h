#pragma once

// The lesson steps that are no single command code: the graphs a palette button or a Graph
// menu item makes, and the selections a user would make with the mouse. Each works on the
// current notebook and its selection, and does nothing when what it looks for is not there.

namespace qv {

// New graphs of a kind, as the Graph menu makes them (the lines and surfaces of the
// selected equations, with the graph's own bound declarations).
void LessonScatterGraph();
void LessonScatter3DGraph();
void LessonSpaceCurveGraph();
void LessonLinearGraph();
void LessonSurfaceGraph();
// One more line for the graph of the selection.
void LessonGraphLine();

// Selections within the equation of the selected row: the last term of its left side, the
// first factor of its left side, the left side whole, and its first letter (a variable; the
// right side's first when the left side has none).
void LessonSelectLastTerm();
void LessonSelectFirstFactor();
void LessonSelectLeftSide();
void LessonSelectVariable();
// The argument of the function applied on the left side of the selected row's equation,
// inside its brackets.
void LessonSelectArgument();
// In the selected row's equation, the x of a square x^2 and another x of the same side, both
// selected: Isolate then solves the quadratic for x.
void LessonSelectQuadraticVariable();
// The relations of the selected row's equation and of the equation statement above it, both
// selected (a click and a Shift-click).
void LessonSelectBothRelations();
// The first of the last three given statements up to the selected row, selected whole.
void LessonSelectFirstOfThree();
// The selected row and the statement above it, selected whole.
void LessonSelectTwoRows();
// The right side of the nearest equation statement above the selected row.
void LessonSelectValueAbove();
// The expression of the last given statement of the notebook (sub-theories included).
void LessonSelectLastStatement();
// The relation of the nearest equation statement above the selected row.
void LessonSelectRelationAbove();
// The selected rule row made a simplification rule.
void LessonRuleForSimplify();

// The last graph of the notebook shows its details (its element rows among them).
void LessonShowGraphDetails();
// The last line of the last graph of the notebook drawn in red, set as its row's colour
// popup sets it.
void LessonColourGraphLine();

} // namespace qv
