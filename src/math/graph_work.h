#pragma once

// What the engine and the document ask of the graphs: computing them again when what they draw
// changed, and stopping their motion. Declared here, provided by the graph code
// (SeamDefault<GraphWork>).

#include <cstdint>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class GraphWork {
public:
    GraphWork() = default;
    virtual ~GraphWork() = default;
    GraphWork(const GraphWork&) = delete;
    GraphWork& operator=(const GraphWork&) = delete;
    GraphWork(GraphWork&&) = delete;
    GraphWork& operator=(GraphWork&&) = delete;

    // A graph whose definitions changed.
    virtual void recompute(MathObj graph) = 0;
    // Every graph under `parent`.
    virtual void recomputeTree(MathObj parent) = 0;
    // Every graph under `parent` loses its picture and motion.
    virtual void stopTree(MathObj parent) = 0;
    // The running animation, if any, stops.
    virtual void stopAnimation() = 0;
};

template <>
struct SeamDefault<GraphWork> {
    static GraphWork& instance();
};

} // namespace qv
