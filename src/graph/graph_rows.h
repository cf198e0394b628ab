#pragma once

// Graph rows as the notebook lays them out and draws them. Until graphs are plotted, a graph
// is its frame: a row that keeps the frame box and the two ranges, measured by the frame and
// drawn as the framed box.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Child slots of a 2-D graph; its rows start at GRAPH_2D_FIRST_ROW.
constexpr int32_t GRAPH_2D_SLOTS = 87;
constexpr int32_t GRAPH_FRAME_SLOT = 2;
constexpr int32_t GRAPH_FLAGS_SLOT = 8;
constexpr int32_t GRAPH_X_RANGE_SLOT = 82;
constexpr int32_t GRAPH_Y_RANGE_SLOT = 83;
// Frame units: a device coordinate is the stored value times the scale divided by 16.
constexpr int32_t FRAME_UNITS_PER_SCALE = 16;
// New graphs: 22 scale units wide, 10 high.
constexpr int32_t NEW_GRAPH_WIDTH_SCALES = 22;
constexpr int32_t NEW_GRAPH_HEIGHT_SCALES = 10;
// New 3-D graphs: a square frame of this many frame units.
constexpr int32_t NEW_GRAPH_3D_SIDE = 208;
// Graph flags: a redraw is asked for; the resolution exponent of new graphs.
constexpr uint8_t GRAPH_DRAW_REQUESTED = 0x04;
constexpr uint8_t NEW_GRAPH_RESOLUTION = 5;

// A new 2-D graph over the two ranges (taken over; either may be null).
[[nodiscard]] MathObj NewGraphObj(MathObj xRange, MathObj yRange);
// The frame box in frame units; a graph without its fields has the frame of a new one.
[[nodiscard]] oZone GraphFrame(MathObj graph);
void SetGraphFrame(MathObj graph, const oZone& frame);

struct GraphSize {
    int32_t height = 0;
    int32_t width = 0;
    int32_t baseline = 0;
};
// The size of a graph row at the display's scale: its frame.
[[nodiscard]] GraphSize GraphMeasure(MathObj graph);
// Draws the graph in the current port at the current absolute box: its frame.
void DrawGraphInPane(MathObj graph);
// Draws a value table at the current absolute box: its framed box.
void DrawTable(MathObj table);

} // namespace qv
