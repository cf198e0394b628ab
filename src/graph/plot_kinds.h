#pragma once

// Plot kinds: what each kind of plot draws along its axes, the letters of its variable rows,
// and which kind an existing graph's elements imply.

#include <cstdint>
#include <string>

#include "math/forward.h"

namespace qv {

// What a graph request makes: a new graph, or one element for the current graph.
constexpr int32_t WHAT_GRAPH = 2;
constexpr int32_t WHAT_LINE = 3;
constexpr int32_t WHAT_SURFACE = 4;
constexpr int32_t WHAT_CONTOUR = 5;
constexpr int32_t WHAT_SCAT = 6;
constexpr int32_t WHAT_AXES = 7;
constexpr int32_t WHAT_GRIDS = 8;
constexpr int32_t WHAT_FIELD = 9;
constexpr int32_t WHAT_TITLE = 10;
constexpr int32_t WHAT_IMPLICIT = 95;

// The plot kinds.
constexpr int32_t KIND_DENSITY_2D = 21;
constexpr int32_t KIND_CONTOUR_2D = 22;
constexpr int32_t KIND_VECTOR_F_3D = 114;
constexpr int32_t KIND_LINEAR = 129;
constexpr int32_t KIND_ZERO_CONTOUR = 151;
constexpr int32_t KIND_VECTOR_F = 156;
constexpr int32_t KIND_SCATTER = 161;
constexpr int32_t KIND_PARAMETRIC = 177;
constexpr int32_t KIND_IMPLICIT = 180;
constexpr int32_t KIND_NOVICE = 182;
constexpr int32_t KIND_COMPLEX_3D = 196;
constexpr int32_t KIND_COLOR_3D = 216;
constexpr int32_t KIND_ILLUM_3D = 217;
constexpr int32_t KIND_THREE_D_SCATTER = 230;
constexpr int32_t KIND_SPACE_CURVE = 242;
constexpr int32_t KIND_PARAM_SURF = 243;
constexpr int32_t KIND_SEMI_LOG_X = 387;
constexpr int32_t KIND_SCAT_SEMI_LOG_X = 419;
constexpr int32_t KIND_SEMI_LOG = 642;
constexpr int32_t KIND_SCAT_SEMI_LOG = 674;
constexpr int32_t KIND_LOG_LOG = 900;
constexpr int32_t KIND_SCAT_LOG_LOG = 932;
constexpr int32_t KIND_SPHERICAL_3D = 1114;
constexpr int32_t KIND_CYLINDRICAL_3D = 1115;
constexpr int32_t KIND_POLAR = 1157;
constexpr int32_t KIND_POLAR_SCAT = 1189;

// Bits of a kind.
constexpr int32_t KIND_BIT_3D = 0x40;
constexpr int32_t KIND_CLASS_MASK = 0x30;
constexpr int32_t KIND_CLASS_TWO_INDEPENDENTS = 0x10;
constexpr int32_t KIND_CLASS_SCATTER = 0x20;
constexpr int32_t KIND_BIT_GRIDS = 0x80;
constexpr int32_t KIND_BIT_LOG_FIRST = 0x100;
constexpr int32_t KIND_BIT_LOG_SECOND = 0x200;
constexpr int32_t KIND_BIT_POLAR = 0x400;

// The angle names of polar, cylindrical and spherical kinds, one byte each in the notebook
// text encoding.
constexpr char THETA_CHAR = '\xCF';
constexpr char PHI_CHAR = '\xC6';

[[nodiscard]] bool IsScatterKind(int32_t kind);
[[nodiscard]] bool Is3DKind(int32_t kind);
// The letters naming the variable rows, axes first.
[[nodiscard]] std::string PlotKindLetters(int32_t kind);
// The dependent mark a row of the variable dialog starts with when it has no variable yet;
// `independents` is the number of independents the request wants.
[[nodiscard]] bool DefaultDependentMark(int32_t kind, int32_t row, int32_t independents);
// Whether the dialog lets the user change which rows are dependent.
[[nodiscard]] bool DependentMarksEditable(int32_t kind);

// What the current request found in its graph's elements.
struct GraphCounters {
    int32_t lines = 0;
    int32_t surfaces = 0;
    int32_t scatters = 0;
    int32_t contours = 0;
    int32_t fields = 0;
    // Parts of the graph's element rows, not owned; null when none was found.
    MathObj firstRange = nullptr;
    MathObj secondRange = nullptr;
    MathObj firstPoint = nullptr;
    // 1 polar, 2 cylindrical, 3 spherical.
    int32_t polar = 0;
    bool logFirst = false;
    bool logSecond = false;
};
extern GraphCounters _graphCounters;

// Clears the ranges, the point and the flags (the element counts with `counts`).
void ClearGraphCounters(bool counts);
// What the element row says about the kind of a request; 0 when it decides nothing.
[[nodiscard]] int32_t ElementKind(int32_t what, bool solid, MathObj row);
// The kind a request for `what` on the graph gets when none is given.
[[nodiscard]] int32_t InferPlotKind(MathObj graph, int32_t what);
// The request and kind an existing graph was built by; true when an element decided it.
bool GraphKindOf(MathObj graph, int32_t& what, int32_t& kind);
// Adds the graph's 'D', 'F', 'L', 'O' and 'S' rows to the element counts.
void CountGraphElements(MathObj graph);

} // namespace qv
