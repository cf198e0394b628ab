#pragma once

// Graph rows as the notebook lays them out and draws them. Until graphs are plotted, a graph
// is drawn as its frame, with the lines under it.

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
// The size of a graph row at the display's scale: its frame, and under it the animation line
// when the graph is animatable and the range lines and element rows when details are shown.
[[nodiscard]] GraphSize GraphMeasure(MathObj graph);
// The height of the frame and the animation line alone.
[[nodiscard]] int32_t MeasureAnimationLine(MathObj graph);
// Draws the graph in the current port at the current absolute box: its frame and the lines
// under it.
void DrawGraphInPane(MathObj graph);

} // namespace qv
