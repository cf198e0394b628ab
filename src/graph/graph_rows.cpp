#include "graph/graph_rows.h"

#include <cstring>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

constexpr int32_t FRAME_WORDS = 6;

bool IsGraph(MathObj obj) {
    return obj != nullptr && (ObjType(obj) == OBJ_GRAPH_2D || ObjType(obj) == OBJ_GRAPH_3D) &&
           SubObjCount(obj) > GRAPH_FLAGS_SLOT;
}

// The raw words of a graph's own fields live in its first child slots, one int32 each.
int32_t RawWord(MathObj graph, int32_t slot) {
    int32_t value = 0;
    std::memcpy(&value, &SubObjSlots(graph)[slot], sizeof(value));
    return value;
}

void SetRawWord(MathObj graph, int32_t slot, int32_t value) {
    SubObjSlots(graph)[slot] = nullptr;
    std::memcpy(&SubObjSlots(graph)[slot], &value, sizeof(value));
}

void FrameCurrentBox() {
    const auto& m = _dispMetrics;
    const oZone box{m[M_ABS_LEFT], m[M_ABS_TOP], m[M_ABS_RIGHT], m[M_ABS_BOTTOM], 0, 0};
    _curPort->frameZone(box, m[M_UNIT], nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
}

} // namespace

MathObj NewGraphObj(MathObj xRange, MathObj yRange) {
    OwnedObj x(xRange);
    OwnedObj y(yRange);
    MathObj graph = NewObj(OBJ_GRAPH_2D, GRAPH_2D_SLOTS * sizeof(MathObj));
    Blk(graph).count = GRAPH_2D_SLOTS;
    for (int32_t i = 0; i < GRAPH_2D_SLOTS; ++i) {
        SubObjSlots(graph)[i] = nullptr;
    }
    const int32_t s = FRAME_UNITS_PER_SCALE;
    SetGraphFrame(graph,
                  oZone{1, 1, NEW_GRAPH_WIDTH_SCALES * s, NEW_GRAPH_HEIGHT_SCALES * s, 0, 0});
    SetRawWord(graph, GRAPH_FLAGS_SLOT,
               static_cast<int32_t>(GRAPH_DRAW_REQUESTED | (NEW_GRAPH_RESOLUTION << 8)));
    SetSubObj(graph, GRAPH_X_RANGE_SLOT, x.release());
    SetSubObj(graph, GRAPH_Y_RANGE_SLOT, y.release());
    return graph;
}

oZone GraphFrame(MathObj graph) {
    if (!IsGraph(graph)) {
        // A graph without its fields is laid out as a new one.
        const bool solid = graph != nullptr && ObjType(graph) == OBJ_GRAPH_3D;
        const int32_t s = FRAME_UNITS_PER_SCALE;
        return solid ? oZone{1, 1, NEW_GRAPH_3D_SIDE, NEW_GRAPH_3D_SIDE, 0, 0}
                     : oZone{1, 1, NEW_GRAPH_WIDTH_SCALES * s, NEW_GRAPH_HEIGHT_SCALES * s, 0, 0};
    }
    const int32_t f = GRAPH_FRAME_SLOT;
    return oZone{RawWord(graph, f),     RawWord(graph, f + 1), RawWord(graph, f + 2),
                 RawWord(graph, f + 3), RawWord(graph, f + 4), RawWord(graph, f + FRAME_WORDS - 1)};
}

void SetGraphFrame(MathObj graph, const oZone& frame) {
    if (!IsGraph(graph)) {
        return;
    }
    const int32_t f = GRAPH_FRAME_SLOT;
    SetRawWord(graph, f, frame.left);
    SetRawWord(graph, f + 1, frame.top);
    SetRawWord(graph, f + 2, frame.right);
    SetRawWord(graph, f + 3, frame.bottom);
    SetRawWord(graph, f + 4, frame.baseline);
    SetRawWord(graph, f + FRAME_WORDS - 1, frame.second);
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
