#pragma once

// Rewriting a graph's ranges: new ends as expressions with nicely rounded numbers, and
// fitting the ranges to the graph's first plot.

#include "math/forward.h"

namespace qv {

// Each end is taken over and becomes a child of the graph's x or y range (x, y and z for
// SetGraphRanges3); numbers are rounded to a step of about a thirtieth of the range.
void SetGraphRanges(MathObj graph, MathObj xLow, MathObj xHigh, MathObj yLow, MathObj yHigh);
void SetGraphRanges3(MathObj graph, MathObj xLow, MathObj xHigh, MathObj yLow, MathObj yHigh,
                     MathObj zLow, MathObj zHigh);
// Fits the ranges to points of the first plot element; an error is shown in an alert and
// leaves the ranges as they were.
void AutoScaleGraph(MathObj graph);

} // namespace qv
