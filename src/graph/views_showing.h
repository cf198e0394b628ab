#pragma once

// The walk over the views of a notebook that show one graph: what drawing a graph's picture,
// dropping it and running its animation frames all go through.

#include <cstddef>
#include <cstdint>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/layout_notebook.h"
#include "display/notebook_view.h"
#include "math/forward.h"
#include "notebook/notebook.h"

namespace qv {

// What the walk does with a view in which the graph has no box.
enum class GraphBoxMissing : uint8_t {
    // The view does not show the graph: it is passed over.
    SKIP,
    // The graph's rows changed since the view was laid out (an animation frame's value row):
    // the view is laid out again and passed over only when the graph still has no box.
    LAY_OUT_AGAIN,
};

// Runs step(view) for each view of the notebook in which the graph has a box, with the view
// as the current port and the graph's absolute box in the metrics.
template <class Step>
void ForEachViewShowing(Notebook& notebook, MathObj graph, GraphBoxMissing missing,
                        const Step& step) {
    const auto hasBox = [] {
        return _dispMetrics[M_ABS_RIGHT] > _dispMetrics[M_ABS_LEFT];
    };
    for (int32_t v = 0; v < notebook.viewCount; ++v) {
        NotebookView* view = notebook.views[static_cast<size_t>(v)];
        if (view == nullptr) {
            continue;
        }
        SetCurPort(view);
        GetObjBox(graph);
        if (!hasBox() && missing == GraphBoxMissing::LAY_OUT_AGAIN) {
            LayoutNotebook(*view, notebook);
            SetCurPort(view);
            GetObjBox(graph);
        }
        if (hasBox()) {
            step(view);
        }
    }
}

} // namespace qv
