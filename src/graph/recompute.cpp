/*
 * Discards what has been drawn and sampled for a graph so that it gets computed anew, either for
 * one graph or for those found below a parent. The tree walk passes each graph to RecomputeGraph
 * before descending into it, and it descends into theory objects without recomputing them.
 */
#include "graph/recompute.h"

#include "display/invalidate.h"
#include "display/pix_hash.h"
#include "graph/graph_draw.h"
#include "graph/graph_image.h"
#include "math/conclusions.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

void RecomputeChildren(MathObj parent) {
    for (int32_t i = FirstProp(parent); i < SubObjCount(parent); ++i) {
        MathObj child = GetSubObj(parent, i);
        if (child == nullptr) {
            continue;
        }
        if (IsGraphObj(child)) {
            RecomputeGraph(child, 0);
        }
        if (IsGraphObj(child) || IsTheoryObj(child)) {
            RecomputeChildren(child);
        }
    }
}

} // namespace

void RecomputeGraph(MathObj graph, int32_t mode) {
    // Dropping samples while a graph is being drawn would pull them away from the drawing in
    // progress, so the request is ignored.
    if (_graphDrawing || graph == nullptr) {
        return;
    }
    if (IsGraphObj(graph) && NotebookOfObj(graph) != nullptr) {
        DeDrawGraph(graph, mode);
    } else {
        PixHashForget(graph);
        InvalObj(graph);
    }
    if (IsGraphObj(graph) && SubObjCount(graph) > 1 && SubObjSlots(graph)[1] != nullptr) {
        ZeroContings(graph);
    }
    ResetGraphSamples(graph);
    GraphFields* f = GraphFieldsOf(graph);
    if (f != nullptr && mode != 1) {
        // DeDrawGraph set the request to the mode; resetting the samples asks again only
        // when automatic redraw will draw anyway.
        Notebook* notebook = NotebookOfObj(graph);
        // With automatic redraw off, the request is withdrawn again after the reset, so the graph
        // waits; mode 1 skips this and keeps it.
        if (notebook != nullptr && notebook->settings.graphRedrawOff != 0) {
            f->flags &= static_cast<uint8_t>(~GRAPH_DRAW_REQUESTED);
        }
    }
}

void RecomputeGraphTree(MathObj parent) {
    if (parent != nullptr) {
        RecomputeChildren(parent);
    }
}

} // namespace qv
