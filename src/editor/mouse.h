#pragma once

// Mouse press, drag and release in the edited tree: the press hit-tests the tree into a
// selection, the drag follows the pointer inverting only what changed, and the release adds
// the selection to the table.

#include "editor/selection.h"
#include "framework/zone.h"

namespace qv {

// The selection the pointer makes while the button is held.
extern eSelection _dragSelection;
// The press point in pane coordinates.
extern oPoint _mouseDownPoint;

// Starts a selection at p; with Shift the existing records stay. When the editor's pane is
// a widget, follows the pointer until the button is released.
void eMouseDown(oPoint p);
void eMouseDrag(oPoint q);
void eMouseUp();
// Inverts the drag selection again, for a pane redrawn under the drag.
void eDragRehilite();

} // namespace qv
