// The graphs' part of freeing and copying a graph: its motion and its cached points.

#include "graph/animation.h"
#include "math/store_hooks.h"
#include "notebook/graph_objects.h"

namespace qv {
namespace {

class GraphMotionAndSamples final : public GraphStoreHooks {
public:
    void graphFreed(MathObj graph) override { ForgetGraphMotion(graph); }
    void graphCopied(MathObj copy) override { ResetGraphSamples(copy); }
};

// Never destroyed: objects are freed until the process ends, static destructors included.
union GraphMotionAndSamplesHolder {
    GraphMotionAndSamples hooks;
    GraphMotionAndSamplesHolder()
        : hooks() {}
    ~GraphMotionAndSamplesHolder() {}
    GraphMotionAndSamplesHolder(const GraphMotionAndSamplesHolder&) = delete;
    GraphMotionAndSamplesHolder& operator=(const GraphMotionAndSamplesHolder&) = delete;
    GraphMotionAndSamplesHolder(GraphMotionAndSamplesHolder&&) = delete;
    GraphMotionAndSamplesHolder& operator=(GraphMotionAndSamplesHolder&&) = delete;
};

} // namespace

GraphStoreHooks& SeamDefault<GraphStoreHooks>::instance() {
    static GraphMotionAndSamplesHolder holder;
    return holder.hooks;
}

} // namespace qv
