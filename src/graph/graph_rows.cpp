#include "graph/graph_rows.h"

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "graph/graph_objects.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

void FrameCurrentBox() {
    const auto& m = _dispMetrics;
    const oZone box{m[M_ABS_LEFT], m[M_ABS_TOP], m[M_ABS_RIGHT], m[M_ABS_BOTTOM], 0, 0};
    _curPort->frameZone(box, m[M_UNIT], nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
}

} // namespace

oZone GraphFrame(MathObj graph) {
    if (const GraphFields* fields = GraphFieldsOf(graph)) {
        return fields->frame;
    }
    // A graph without its settings is laid out as a new one.
    const bool solid = graph != nullptr && ObjType(graph) == OBJ_GRAPH_3D;
    const int32_t s = FRAME_UNITS_PER_SCALE;
    return solid ? oZone{1, 1, NEW_GRAPH_3D_SIDE, NEW_GRAPH_3D_SIDE, 0, 0}
                 : oZone{1, 1, NEW_GRAPH_WIDTH_SCALES * s, NEW_GRAPH_HEIGHT_SCALES * s, 0, 0};
}

void SetGraphFrame(MathObj graph, const oZone& frame) {
    if (GraphFields* fields = GraphFieldsOf(graph)) {
        fields->frame = frame;
    }
}

GraphSize GraphMeasure(MathObj graph) {
    const oZone frame = GraphFrame(graph);
    const int32_t s = _dispMetrics[M_SCALE];
    const int32_t width = frame.right * s / FRAME_UNITS_PER_SCALE;
    const int32_t height = frame.bottom * s / FRAME_UNITS_PER_SCALE;
    return GraphSize{height, width, height / 2};
}

void DrawGraphInPane(MathObj /*graph*/) {
    FrameCurrentBox();
}

void DrawTable(MathObj /*table*/) {
    FrameCurrentBox();
}

} // namespace qv
