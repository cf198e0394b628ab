// Graph rows and their plot rows as the views reach them.

#include "display/row_kinds.h"
#include "graph/graph_click.h"
#include "graph/graph_gestures.h"
#include "graph/graph_image.h"
#include "graph/graph_rows.h"
#include "graph/grid_resample.h"

namespace qv {
namespace {

// Hands the views' calls on graph rows to the free functions of the graph code. It keeps no state,
// so one shared instance can serve different graphs.
class PlottedGraphRows final : public GraphRowKind {
public:
    RowSize measure(MathObj graph) override {
        const GraphSize size = GraphMeasure(graph);
        return RowSize{size.height, size.width, size.baseline};
    }
    void draw(MathObj graph) override { DrawGraphInPane(graph); }
    oZone frame(MathObj graph) override { return GraphFrame(graph); }
    int32_t frameHeight(MathObj graph) override { return GraphFrameHeight(graph); }
    int32_t animationHeight(MathObj graph) override { return GraphAnimationHeight(graph); }
    bool fieldsPress(MathObj graph, oPoint point) override {
        return GraphFieldsPress(graph, point);
    }
    bool inCornerCell(MathObj graph, oPoint point) override {
        return InGraphCornerCell(graph, point);
    }
    bool inFrame(MathObj graph, oPoint point) override { return InGraphFrame(graph, point); }
    bool controlPress(MathObj graph, oPoint point, oWidget& pane) override {
        return GraphControlClick(graph, point, pane);
    }
    void partAt(MathObj graph, oPoint point, int32_t& part, int32_t& help, oZone& zone) override {
        GraphClickPart(graph, point, part, help, zone);
    }
    void pictureChanged(MathObj graph) override {
        // Passed on just for a graph that belongs to a notebook; for one that does not, the call
        // does nothing.
        if (NotebookOfObj(graph) != nullptr) {
            DeDrawGraph(graph, 0);
        }
    }
    // The object here is an element of a graph, not the graph itself as in the calls above.
    void resample(MathObj elem, int32_t direction) override { TableResample(elem, direction); }
};

} // namespace

// Built on the first call, so it does not depend on the order in which static objects of other
// files are set up.
GraphRowKind& SeamDefault<GraphRowKind>::instance() {
    static PlottedGraphRows rows;
    return rows;
}

} // namespace qv
