#pragma once

// Dragging a selection with the Control key held: the outline of the selection follows the
// pointer, the first drop handler that would accept the drop at the pointer shows where it
// would act, and on release that handler carries the drop out. Outline and feedback are
// drawn by inversion, so drawing either a second time erases it.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"
#include "x11/region.h"

namespace qv {

// The outline of the dragged selection, in view coordinates; the feedback the handlers build
// for the pointer's place, and a copy of what is drawn of it.
extern RegionPtr _dragRegion;
extern RegionPtr _dropFeedback;
extern RegionPtr _shownFeedback;
extern oPoint _dragPoint;

// A drop handler: with perform false it decides whether it would take a drop at the point and
// adds its feedback to _dropFeedback, changing nothing else; with perform true it drops.
using DropHandler = bool (*)(oPoint point, bool perform);

// The press of the notebook's mouse handling with Control held on a selected object. A double
// click simplifies the selection, or flips the groups of the selected rows; otherwise the
// selection is dragged until the button goes up (on a pane that tracks the mouse).
void DragSelection(oPoint point);
// The start of a drag without the mouse tracking: outline and feedback drawn at the point.
void BeginDrag(oPoint point);
// Asks the handlers in order, without performing; the feedback of the first that accepts, or
// an empty one.
void DropFeedbackProbe(oPoint point);
// The pointer moved: outline moved, feedback redrawn where it changed.
void DragMoveCB(oPoint point);
// The button went up: the drawing is erased, then the first handler that accepts drops at the
// last point. Its errors go on to the caller.
void DragDropCB();
// The pane is about to scroll: outline and feedback are drawn once more.
void DragScrollCB();
// Whether a drag is in progress (between BeginDrag and DragDropCB).
[[nodiscard]] bool DragInProgress();

// The handlers in the order they are asked.
[[nodiscard]] bool MatrixDropTarget(oPoint point, bool perform);
[[nodiscard]] bool SubstDropHandler(oPoint point, bool perform);
[[nodiscard]] bool TakeDropHandler(oPoint point, bool perform);
[[nodiscard]] bool WrapDropTarget(oPoint point, bool perform);
[[nodiscard]] bool DragCommute(oPoint point, bool perform);
[[nodiscard]] bool DragRowsTo(oPoint point, bool perform);

// Adds a zone to the feedback being built (toggling, so a zone added twice is not shown).
void ToggleFeedback(const oZone& zone);
// The absolute layout box of obj (empty when it is not laid out).
[[nodiscard]] oZone ObjAbsBox(MathObj obj);

} // namespace qv
