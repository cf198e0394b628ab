#pragma once

// New graphs and new plot elements from the keyboard and palette commands, and the parts
// every new graph gets: the block of bound declarations, axes and grid lines.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Plot kinds this code builds axes and grids for.
constexpr int32_t PLOT_LINEAR = 129;
constexpr int32_t PLOT_ILLUM_3D = 217;
constexpr int32_t PLOT_KIND_3D = 0x40;
constexpr int32_t PLOT_KIND_GRIDS = 0x80;
constexpr int32_t PLOT_KIND_LOG_FIRST = 0x100;
constexpr int32_t PLOT_KIND_LOG_SECOND = 0x200;
constexpr int32_t PLOT_KIND_POLAR = 0x400;

// Bound symbols of graphs.
constexpr int32_t SYMBOL_LEFT = 64;
constexpr int32_t SYMBOL_RIGHT = 65;
constexpr int32_t SYMBOL_BOTTOM = 66;
constexpr int32_t SYMBOL_TOP = 67;
constexpr int32_t SYMBOL_EAST = 68;
constexpr int32_t SYMBOL_WEST = 69;
constexpr int32_t SYMBOL_SOUTH = 70;
constexpr int32_t SYMBOL_NORTH = 71;
constexpr int32_t SYMBOL_RADIUS = 72;

// A new graph of the plot kind (`what` 2), or one element for the current graph (`what`
// 3 to 10, 95; kind 0 infers it from the graph's elements). Answers 0 when nothing was
// made (no notebook, a dialog cancelled, roles missing after their alert). Throws 66356
// when an element request finds no graph; the rows made before an error stay, recorded for
// Undo.
int32_t NewGraph(int32_t what, int32_t kind);

// The appearance of the n-th curve or surface of a graph: curves cycle through the line styles
// and the palette, surfaces through the palette and the lightings.
void SetNewCurveAppearance(MathObj curve, int32_t n);
void SetNewSurfaceAppearance(MathObj surface, int32_t n);

// The command codes 30465 (a 2-D graph) to 30474 (a tag); true when the code is one of
// them.
bool NewGraphCommand(int32_t code);

// The block comment and the bound declarations of a new graph of the kind.
void DeclareGraphBlock(MathObj graph, int32_t kind);
// Axes and grid-line families over the axis variables (taken as given, copied).
void AddAxes(MathObj graph, int32_t kind, MathObj x, MathObj y, MathObj z);
void AddGrids(MathObj graph, int32_t kind, MathObj x, MathObj y, MathObj z);

} // namespace qv
