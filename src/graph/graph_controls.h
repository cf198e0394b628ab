#pragma once

// Where a graph frame's control column and its four buttons (knife, zoom, resolution,
// details) lie, for the geometry SetGraphGeometry left.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

constexpr int32_t GRAPH_BUTTONS = 4;
// A button code's high nibble picks the upper (+1) or lower (-1) half of the resolution
// button.
constexpr int32_t GRAPH_BUTTON_UPPER = 0x10;
constexpr int32_t GRAPH_BUTTON_LOWER = 0x20;

// True when the frame is too short for the controls.
[[nodiscard]] bool GraphControlsHidden();
// The zone of button code & 0x0F (or one half of it); empty when the controls are hidden.
[[nodiscard]] oZone GraphControlButtonRect(int32_t code);
[[nodiscard]] oZone GraphControlColumn();
// Draws the column's four buttons (the knife and details highlighted while armed or shown)
// and its separating lines into the current port.
void DrawGraphControls(MathObj graph);
// The frame's corner icons: properties (top left), resize (bottom right) and, for 3-D graphs,
// the orientation box (bottom left), each with its separating lines.
void DrawGraphCorners(MathObj graph);
// The help text of each button.
[[nodiscard]] int32_t GraphButtonHelp(int32_t button);

} // namespace qv
