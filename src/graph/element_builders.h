#pragma once

// The plot elements of new graphs and added elements, written as math objects over the
// graph's bound symbols (left, right, bottom, top; west, east, south, north; radius) so that
// they follow the graph's ranges. Each builder reads the variables chosen for the request
// and puts what it makes into the graph.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Built-in function codes the builders write.
constexpr int32_t FN_LOG = 32;
constexpr int32_t FN_RE = 33;
constexpr int32_t FN_FROM_POLAR = 128;
constexpr int32_t FN_FROM_CYLINDRICAL = 130;
constexpr int32_t FN_FROM_SPHERICAL = 132;
constexpr int32_t FN_ROWS_OF = 144;
constexpr int32_t SYMBOL_PI = 1;

// The elements of a new graph of the kind.
void BuildPlotElements(MathObj graph, int32_t kind, int32_t what);
void BuildLine(MathObj graph, int32_t kind);
void BuildSurface(MathObj graph, int32_t kind);
void BuildContour(MathObj graph, int32_t kind);
void BuildField(MathObj graph, int32_t kind);
// Throws 66359 when nothing selected gives points; a graph made by the same request
// (`what` 2) is taken out of the notebook first.
void BuildScatter(MathObj graph, int32_t kind, int32_t what);
// Axes and grid-line families over the chosen axis variables.
void AddKindAxes(MathObj graph, int32_t kind);
void AddKindGrids(MathObj graph, int32_t kind);
// A title tag whose text is asked for; false when the dialog was cancelled.
bool AddTitle(MathObj graph, int32_t kind);
// The statement ImplicitDifference_n = lhs - rhs of the chosen equation, a declaration of
// the graph. Throws 66357 without an equation.
void NewImplicitDifference(MathObj graph);

} // namespace qv
