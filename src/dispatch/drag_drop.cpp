#include "dispatch/drag_drop.h"

#include <array>

#include "commands/manip_commands.h"
#include "dispatch/graph_drop.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/selection_hilite.h"
#include "framework/graph_port.h"
#include "math/document_state.h"
#include "math/manip_driver.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "x11/input.h"
#include "x11/key_codes.h"
#include "x11/pane.h"

namespace qv {

RegionPtr _dragRegion;
RegionPtr _dropFeedback;
RegionPtr _shownFeedback;
oPoint _dragPoint;

namespace {

constexpr std::array<DropHandler, 7> DROP_HANDLERS = {
    MatrixDropTarget, GraphHitFromRoot, SubstDropHandler, TakeDropHandler,
    WrapDropTarget,   DragCommute,      DragRowsTo};

// The outline is a one-pixel frame drawn by inversion.
void FrameOutline(xRegion& region) {
    if (_curPort == nullptr) {
        return;
    }
    for (const oZone* z = xRegionFirst(region); z != nullptr; z = xRegionNext(region)) {
        _curPort->frameZone(*z, 1, &_curPort->foreColor, LineStyle::DASH_SOLID,
                            TransferMode::TM_INVERT);
    }
}

void InvertRegion(xRegion& region) {
    for (const oZone* z = xRegionFirst(region); z != nullptr; z = xRegionNext(region)) {
        InvertFeedback(*z);
    }
}

bool SameRegion(xRegion& a, xRegion& b) {
    return a.rects.size() == b.rects.size() && xEqualRegion(a, b) && xEqualRegion(b, a);
}

// Outline and shown feedback drawn once more: erased when they are on the screen.
void DrawDragState() {
    if (_dragRegion) {
        FrameOutline(*_dragRegion);
    }
    if (_shownFeedback) {
        InvertRegion(*_shownFeedback);
    }
}

// The Control double click: no drag, the selection is worked on.
void DoubleClickSelection() {
    _manipInPlace = _optionKeyDown != 0;
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return;
    }
    if (IsRowObj(CurrentSelList()[0].obj)) {
        (void)ToggleCollapseSelected();
    } else {
        ManipSimplify();
    }
}

// A drop may insert rows, move them or change them in place, each with its own layout and
// highlight drawn while the drag's drawing was still on the screen: the views take the rows'
// extent again and are drawn whole from them, with the highlight where the rows now are.
void RedrawAfterDrop() {
    Notebook* notebook = CurrentNotebook();
    if (notebook == nullptr) {
        return;
    }
    ShowSelection(false);
    InvalNotebook(notebook, NotebookStale::DRAWING);
    // The views' extent follows the rows, which may have grown past it.
    RelayoutViews(nullptr, SEL_WHOLE, nullptr);
    RevealSelection();
    ShowSelection(true);
}

} // namespace

oZone ObjAbsBox(MathObj obj) {
    GetObjBox(obj);
    return oZone{_dispMetrics[M_ABS_LEFT],
                 _dispMetrics[M_ABS_TOP],
                 _dispMetrics[M_ABS_RIGHT],
                 _dispMetrics[M_ABS_BOTTOM],
                 0,
                 0};
}

void ToggleFeedback(const oZone& zone) {
    if (!_dropFeedback) {
        _dropFeedback = xNewRegion(nullptr);
    }
    xXorRegionRect(*_dropFeedback, zone);
}

bool DragInProgress() {
    return _dragRegion != nullptr;
}

void DropFeedbackProbe(oPoint point) {
    _dropFeedback = xNewRegion(nullptr);
    for (const DropHandler handler : DROP_HANDLERS) {
        if (handler(point, /*perform=*/false)) {
            return;
        }
        // A handler that refused leaves no feedback behind for the next one.
        _dropFeedback = xNewRegion(nullptr);
    }
}

void BeginDrag(oPoint point) {
    _dragRegion = SelectionRegion();
    FrameOutline(*_dragRegion);
    DropFeedbackProbe(point);
    InvertRegion(*_dropFeedback);
    _shownFeedback = xCopyRegion(*_dropFeedback);
    _dragPoint = point;
}

void DragSelection(oPoint point) {
    if (_doubleClick != 0) {
        DoubleClickSelection();
        return;
    }
    BeginDrag(point);
    auto* pane = dynamic_cast<oWidget*>(_curPort);
    if (pane == nullptr) {
        return;
    }
    // A drag left by an error (out of memory while tracking) leaves no drawing behind.
    struct EndDrag {
        EndDrag() = default;
        ~EndDrag() {
            if (DragInProgress()) {
                DrawDragState();
                _dragRegion.reset();
                _dropFeedback.reset();
                _shownFeedback.reset();
            }
        }
        EndDrag(const EndDrag&) = delete;
        EndDrag& operator=(const EndDrag&) = delete;
        EndDrag(EndDrag&&) = delete;
        EndDrag& operator=(EndDrag&&) = delete;
    } end;
    (void)pane->trackDrag([](oPoint p) { DragMoveCB(p); },
                          [](oPoint /*p*/) {
                              DragDropCB();
                              return 0;
                          },
                          [](oPoint /*p*/) { DragScrollCB(); });
}

void DragMoveCB(oPoint point) {
    if (!DragInProgress() || (point.x == _dragPoint.x && point.y == _dragPoint.y)) {
        return;
    }
    FrameOutline(*_dragRegion);
    xOffsetRegion(*_dragRegion, point.x - _dragPoint.x, point.y - _dragPoint.y);
    FrameOutline(*_dragRegion);
    DropFeedbackProbe(point);
    if (!SameRegion(*_dropFeedback, *_shownFeedback)) {
        InvertRegion(*_shownFeedback);
        InvertRegion(*_dropFeedback);
        _shownFeedback = xCopyRegion(*_dropFeedback);
    }
    _dragPoint = point;
}

void DragDropCB() {
    if (!DragInProgress()) {
        return;
    }
    DrawDragState();
    _dragRegion.reset();
    _dropFeedback.reset();
    _shownFeedback.reset();
    _manipInPlace = _optionKeyDown != 0;
    // A drop is one command: it asks the big-expansion question at most once.
    const OneBigExpandQuestion oneQuestion;
    for (const DropHandler handler : DROP_HANDLERS) {
        if (handler(_dragPoint, /*perform=*/true)) {
            RedrawAfterDrop();
            return;
        }
    }
}

void DragScrollCB() {
    DrawDragState();
}

} // namespace qv
