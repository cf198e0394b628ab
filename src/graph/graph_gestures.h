#pragma once

// Presses on a graph's frame: the buttons of the control column (zoom, resolution,
// details), the orientation box of 3-D graphs, turning a 3-D view and panning a 2-D plot.
// Every gesture that changes ranges rewrites the range children with rounded ends.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class oWidget;

// A press at `point` inside the graph row (the row's box in the display metrics is taken
// here). True when the frame took it: nothing is to be selected then.
bool GraphControlClick(MathObj graph, oPoint point, oWidget& pane);

// Zooms the graph's ranges out by half their width on both sides, or in (Control and Alt
// held) by a quarter; then computes the graph again.
void ZoomGraph(MathObj graph, bool zoomIn);
// Steps the resolution exponent by delta; past 0 or 10 it is clamped and nothing else
// changes. True when the exponent changed.
bool StepGraphResolution(MathObj graph, int32_t delta);
// Shifts the graph's x and y ranges by the given amounts of their own units.
void ShiftGraphRanges(MathObj graph, double dx, double dy);

} // namespace qv
