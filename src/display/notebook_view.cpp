/*
 * Lays a notebook out for one view, derives the scroll extent from the root box and, given an
 * object, works out the point to scroll to. Layout comes first because the extent and the object's
 * box are both read from its results. A view whose parent is not an oWindow only records the
 * extent and does not scroll.
 */
#include "display/notebook_view.h"

#include <algorithm>

#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/layout_notebook.h"
#include "display/selection_hilite.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "x11/window.h"

namespace qv {

void NotebookView::layoutAndReveal(Notebook& notebook, MathObj obj, int32_t position,
                                   const std::array<int32_t, 4>* rect) {
    LayoutNotebook(*this, notebook);
    if (notebook.root == nullptr) {
        return;
    }
    const int32_t margin = resolution / 2;
    const ObjBlock& root = Blk(notebook.root);
    const int32_t extentWidth = std::max(root.box[BOX_RIGHT] + margin, minPanoramaWidth);
    const int32_t extentHeight = std::max(root.box[BOX_BOTTOM] + margin, minPanoramaHeight);
    const bool scrolled = parent != nullptr && dynamic_cast<oWindow*>(parent) != nullptr;
    oPoint anchor;
    bool reveal = false;
    if (obj != nullptr) {
        oZone box;
        bool known = false;
        if (rect != nullptr) {
            // GetObjBox leaves its answer in the shared _dispMetrics, so the metrics are read
            // straight after it.
            GetObjBox(obj);
            const auto& m = _dispMetrics;
            box = oZone{m[M_ABS_LEFT] + (*rect)[0],
                        m[M_ABS_TOP] + (*rect)[1],
                        m[M_ABS_LEFT] + (*rect)[2],
                        m[M_ABS_TOP] + (*rect)[3],
                        0,
                        0};
            known = m[M_ABS_RIGHT] >= m[M_ABS_LEFT];
        } else {
            known = ObjHiliteRect(obj, position, &box);
        }
        if (known) {
            const int32_t boxWidth = box.right - box.left;
            const int32_t boxHeight = box.bottom - box.top;
            // A box smaller than the view is aimed at by its centre, a larger one by its near
            // edge: in a view 400 wide, a box from 100 to 200 gives 150 and one from 100 to 600
            // gives 100.
            anchor.x = boxWidth < width ? box.left + boxWidth / 2 : box.left;
            anchor.y = boxHeight < height ? box.top + boxHeight / 2 : box.top;
            // An open value table is revealed even when its anchor is already in sight.
            if (ObjType(obj) == OBJ_VALUE_TABLE && (Blk(obj).flags & OBJ_COLLAPSED) == 0) {
                anchor.x = box.left;
                reveal = true;
            } else {
                const bool empty = boxWidth <= 0 && boxHeight <= 0;
                reveal = !oPtInZone(bounds, anchor) && !empty;
            }
        }
    }
    if (scrolled) {
        oScrollPane::setPanorama(this, extentWidth, extentHeight, reveal ? &anchor : nullptr);
    } else {
        panoramaWidth = extentWidth;
        panoramaHeight = extentHeight;
    }
}

} // namespace qv
