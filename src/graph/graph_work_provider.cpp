// The graphs' work as the engine, the document and its idle time reach it.

#include "graph/animation.h"
#include "graph/graph_image.h"
#include "graph/recompute.h"
#include "math/graph_work.h"
#include "notebook/graph_drawing.h"
#include "x11/dialog.h"

namespace qv {
namespace {

// Holds no state: each override hands its call straight to a free function, so one shared instance
// can serve each caller.
class Graphs final : public GraphWork {
public:
    void recompute(MathObj graph) override { RecomputeGraph(graph); }
    void recomputeTree(MathObj parent) override { RecomputeGraphTree(parent); }
    void stopTree(MathObj parent) override { StopGraphTree(parent); }
    void stopAnimation() override { StopAnimation(); }
};

// Ends motion through the same StopAnimation call that Graphs uses, so both routes behave alike.
class AnimationStop final : public ModalDialogStart {
public:
    void stopMotion() override { StopAnimation(); }
};

class IdleGraphDrawing final : public GraphDrawing {
public:
    bool drawNext(Notebook& notebook) override { return IdleDrawGraphs(notebook); }
};

} // namespace

// The local static is built on the first call and lives until the program exits; callers get a
// reference and must not delete it.
GraphWork& SeamDefault<GraphWork>::instance() {
    static Graphs graphs;
    return graphs;
}

ModalDialogStart& SeamDefault<ModalDialogStart>::instance() {
    static AnimationStop stop;
    return stop;
}

GraphDrawing& SeamDefault<GraphDrawing>::instance() {
    static IdleGraphDrawing drawing;
    return drawing;
}

} // namespace qv
