#pragma once

// Graph rows as the notebook lays them out and draws them. Until graphs are plotted, a graph
// is drawn as its frame.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// The frame box in frame units; a graph without its settings has the frame of a new one.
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
