#pragma once

// Plot coordinates: points evaluated into the normalised 4.12 fixed point of the plot box,
// mapped to pixels (with the 3-D rotation and perspective), depth keys, facet shading and
// the colours of surface points. The scales are those SetGraphScales set last.

#include <array>
#include <cstdint>

#include "math/forward.h"
#include "notebook/graph_objects.h"

namespace qv {

using Rgb = std::array<uint8_t, 3>;

// floor(x * 4096 + 0.5) for a finite |x| <= 7.99975, else -32768.
[[nodiscard]] int32_t To412(double x);

// Points evaluated by EvalPlotPoint since the program started (a count for tests and
// benchmarks: no point should be evaluated twice).
[[nodiscard]] uint64_t PlotPointEvaluations() noexcept;
// Counts one point evaluated by a sampler.
void NotePlotPointEvaluation() noexcept;

// Evaluates the expression into the point unless it is computed already; errors propagate.
void EvalPlotPoint(MathObj expr, PlotPoint& point);
// Normalises and stores; flag 0x08 when a coordinate has no value.
void StorePlotPoint(double x, double y, double z, PlotPoint& point);
// False when the point has no value or lies behind the eye. A facet slot 0..3 keeps the
// rotated coordinates for ShadeFacet; -1 keeps none.
[[nodiscard]] bool PlotPointToPixel(const PlotPoint& point, int32_t& px, int32_t& py, int32_t slot);
[[nodiscard]] int32_t DepthKey(const PlotPoint& point);
// A point of a solid graph turned by the view and projected once for a whole drawing: its
// turned coordinates (depth and facet shading) and its pixel, shown when it has one.
struct TurnedPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t px = 0;
    int32_t py = 0;
    bool shown = false;
};
// Turns the point as DepthKey does and projects it as PlotPointToPixel does (3-D only).
void TurnPlotPoint(const PlotPoint& point, TurnedPoint& turned);
// Keeps a turned point in facet slot 0..3 for ShadeFacet.
void SetFacetPoint(int32_t slot, const TurnedPoint& point);
// Points turned by the 3-D view since the program started (a count for tests: a drawing
// turns each grid node once).
[[nodiscard]] uint64_t PlotPointsTurned() noexcept;
void ProjectNormalised(double x, double y, double z, double& px, double& py);
void ProjectWorld(double x, double y, double z, double& px, double& py);
// Shades a facet of the four points last projected into the facet slots.
void ShadeFacet(Rgb& rgb, int32_t optical);
// The colour of one point of a data surface, by its colour mapping.
void SurfacePointColor(MathObj surface, MathObj valueExpr, PlotPoint& point, bool ranged,
                       double low, double high);

[[nodiscard]] double Clamp01(double x);
[[nodiscard]] Rgb BlendColor(const Rgb& c0, const Rgb& c1, double t);
[[nodiscard]] Rgb HueColor(double x);

} // namespace qv
