#pragma once

// Graph geometry: where a graph's frame and plot area lie on the screen, the scales its
// ranges give, and the small searches that find the current graph. One graph at a time:
// every SetGraphGeometry replaces the state.

#include <array>
#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

struct GraphAxisScale {
    double low = 0;
    double high = 0;
    double width = 0;
    // 2-D: plot units per pixel. 3-D: the centre and 2 / width.
    double perPixel = 0;
    double centre = 0;
    double factor = 0;
};

struct GraphGeometry {
    MathObj graph = nullptr;
    bool is3D = false;
    oZone frame{};
    oZone plotArea{};
    // The plot area after equal-scale centring: where the plot is really drawn.
    oZone drawnArea{};
    std::array<GraphAxisScale, 3> axes{};
    // 3-D view.
    std::array<double, 9> rotation{};
    std::array<int16_t, 9> rotation412{};
    int32_t orientation = 0;
    int32_t perspective = 0;
    int32_t perspective412 = 0;
    int32_t zoom = 0;
    int32_t projectionScale = 0;
    // The range last widened because its ends were (nearly) equal; null for none.
    MathObj widenedRange = nullptr;
};
extern GraphGeometry _graphGeom;

// Margins of 2-D plots by the cropping value, {top, left, bottom, right} in sixteenths of
// the display unit.
[[nodiscard]] std::array<int32_t, 4> GraphMargins(int32_t cropping);

// Frame and plot area of the graph at the absolute box in the display metrics.
void SetGraphGeometry(MathObj graph);
// The ends of a range; (nearly) equal ends are widened and the range noted. Throws 66172
// for anything but a range and 66177 for an end that is not finite.
void GetRangeEnds(MathObj range, double& low, double& high);
// Geometry and scales; throws 66298 after widening a range whose ends are equal.
void SetGraphScales(MathObj graph);

// The first graph at or below the theory's rows, depth first; null when none.
[[nodiscard]] MathObj FindGraphBelow(MathObj parent);
// The graph the selection is in, or the nearest after it; null without a selection.
[[nodiscard]] MathObj SelectedGraph();
[[nodiscard]] MathObj CurrentGraph();

} // namespace qv
