#pragma once

// A notebook's idle time draws its waiting graphs, one step a turn. Declared here, provided by
// the graph code (SeamDefault<GraphDrawing>).

#include "base/seam.h"

namespace qv {

class Notebook;

class GraphDrawing {
public:
    GraphDrawing() = default;
    virtual ~GraphDrawing() = default;
    GraphDrawing(const GraphDrawing&) = delete;
    GraphDrawing& operator=(const GraphDrawing&) = delete;
    GraphDrawing(GraphDrawing&&) = delete;
    GraphDrawing& operator=(GraphDrawing&&) = delete;

    // Draws the next waiting graph, or takes the next step of an animation or a spin; answers
    // whether there was one.
    virtual bool drawNext(Notebook& notebook) = 0;
};

template <>
struct SeamDefault<GraphDrawing> {
    static GraphDrawing& instance();
};

} // namespace qv
