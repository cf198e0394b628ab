#pragma once

// Drawing a graph's plot: its elements computed and drawn into the current port inside the
// frame, errors drawn into the frame instead of raised, the placeholder and messages shown
// while a graph waits, and the frame itself.

#include <cstdint>

#include "math/forward.h"

namespace qv {

class oGraphPort;

// True while a graph's contents are being computed: recomputing is ignored meanwhile.
extern bool _graphDrawing;
// True while a graph is drawn for export: curves then draw the samples already computed
// instead of refining them for the export's resolution.
extern bool _graphExporting;

// Computes and draws the graph inside its frame (geometry set by SetGraphGeometry); never
// throws: an error is drawn into the frame.
void DrawGraphContents(MathObj graph);
// Draws the plot elements of a 2-D graph; throws what they throw.
void DrawGraphElements(MathObj graph);
// Makes the port current, takes the graph's box, frames it and draws its contents.
void DrawGraphInView(oGraphPort& port, MathObj graph);
// The error picture of `code` inside the frame.
void DrawGraphError(int32_t code);
// A message at the bottom ('b') or the centre ('c') of the frame.
void DrawGraphMessage(const char* text, char place);
// The hatched frame with its click-to-redraw (or animate) text, then the frame.
void DrawGraphPlaceholder(MathObj graph);
// The frame with the thin pen.
void DrawGraphFrame(MathObj graph);
// On screen (not in exports or prints): the control column and the corner icons, then the
// frame again over their edges.
void DrawGraphFrameControls(MathObj graph);
// The frame with the standby text centred: the graph waits to be drawn.
void DrawGraphStandby(MathObj graph);

} // namespace qv
