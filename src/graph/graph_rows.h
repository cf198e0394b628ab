#pragma once

// Graph rows as the notebook lays them out and draws them: the plot from its cached picture
// (or its placeholder while it waits), with the lines under the frame.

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
// At the display's scale: the height of the frame, and that of the animation controls under
// it (0 for a graph that is not animatable). Page breaking keeps them on one page.
[[nodiscard]] int32_t GraphFrameHeight(MathObj graph);
[[nodiscard]] int32_t GraphAnimationHeight(MathObj graph);
// Draws the graph in the current port at the current absolute box: the plot's picture, its
// placeholder or the standby frame (queueing the graph), and the lines under the frame.
void DrawGraphInPane(MathObj graph);
// A press on the graph's own fields under the frame (animation end and speed; with details
// shown aspect, cropping and perspective): true when a field took it. A new choice lays the
// row out again and marks the notebook changed; a new projection computes the graph again.
bool GraphFieldsPress(MathObj graph, oPoint point);
// True for a point in the graph's top-left cell, which selects the graph: within a cell of
// the row's left and top edges, or on the properties icon in the frame's corner.
[[nodiscard]] bool InGraphCornerCell(MathObj graph, oPoint point);
// True for a point inside the graph's frame.
[[nodiscard]] bool InGraphFrame(MathObj graph, oPoint point);

} // namespace qv
