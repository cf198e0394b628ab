#include "graph/recompute.h"

#include "display/invalidate.h"
#include "graph/graph_objects.h"

namespace qv {

// The graph's points are computed again before it is next drawn; until graphs are plotted
// the frame is all a redraw shows.
void RecomputeGraph(MathObj graph) {
    if (graph == nullptr) {
        return;
    }
    ResetGraphSamples(graph);
    InvalObj(graph);
}

} // namespace qv
