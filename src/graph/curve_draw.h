#pragma once

// Curves drawn from their sample buffers: the pen of each line style, the adaptive sampling
// of a curve along its range (a first pass, then refinement where the drawn curve bends or
// leaves the plot), the polyline with its pen lifts, and the curve elements themselves,
// single curves, families and point-only curves.

#include <array>
#include <cstdint>

#include "framework/colour.h"
#include "math/forward.h"
#include "notebook/graph_objects.h"

namespace qv {

constexpr int32_t CURVE_STYLE_NORMAL = 1;
constexpr int32_t CURVE_STYLE_HEAVY = 2;
constexpr int32_t CURVE_STYLE_DOTTED = 3;
constexpr int32_t CURVE_STYLE_DASHED = 4;
constexpr int32_t CURVE_STYLE_MINOR_GRID = 5;
constexpr int32_t CURVE_STYLE_MINOR_GRID_MONO = 6;
constexpr int32_t CURVE_STYLE_LIGHT_GRID = 7;
constexpr int32_t CURVE_STYLE_EXTRA_HEAVY = 8;
constexpr int32_t CURVE_STYLE_ONLY_POINTS = 9;

[[nodiscard]] oColor ColourOf(const ColourOption& option);
// Starts a path in the pen of the line style (gStartCurve); an unknown style is an internal
// assertion and starts nothing.
void StartCurvePen(const oColor& colour, int32_t style);

// The range variable and the ends of a range equation v = a : b; 66170 naming the
// equation for anything else.
struct CurveRange {
    MathObj variable = nullptr;
    double start = 0;
    double end = 0;
};
[[nodiscard]] CurveRange ReadCurveRange(MathObj equation);

// Computes (where needed) and draws one curve: the samples of `buffer` are evaluated and
// refined in place, then drawn as a polyline in the pen. Errors propagate.
void TraceCurve(ObjHandle* buffer, MathObj point, MathObj equation, const oColor& colour,
                int32_t style);
// Only computes and refines the samples (the axes' ticks read them).
void PrepareCurve(ObjHandle* buffer, MathObj point, MathObj equation);
// The range of the last trace.
[[nodiscard]] CurveRange GetCurveRange();

// Draws a curve element 'L'.
void DrawLineElem(MathObj elem);

} // namespace qv
