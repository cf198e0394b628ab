#include "graph/recompute.h"

#include "display/invalidate.h"

namespace qv {

void RecomputeGraph(MathObj graph) {
    if (graph == nullptr) {
        return;
    }
    // Graphs keep no samples yet: making the graph draw afresh is all there is to do.
    InvalObj(graph);
}

} // namespace qv
