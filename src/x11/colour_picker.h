#pragma once

// The colour picker: three scales for red, green and blue and a preview of the colour.

#include <cstdint>

#include "framework/colour.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Lets the user edit `colour` (its fourth byte is kept). True when confirmed, with the new
// colour; false with the colour untouched. The prompt is not shown.
bool xPickColor(const char* prompt, oColor& colour);
// The single callback of the picker's widgets, told apart by the integer `tag` points at:
// 100 to 106 announce widgets, 1 OK, 2 Cancel, 3 a scale moved, 4 redraw the preview.
void xColorSelectionCB(_WidgetRec* widget, void* tag, void* call) noexcept;

} // namespace qv
