/*
 * Finds what lies under a point of a graph row by narrowing down boxes. GraphClickPart refreshes
 * the shared _graphGeom, then sends points outside the frame to BelowFrame or to the area beside
 * the frame, and points inside to the left strip, the middle or the right strip. Where no control
 * is hit, PlotPart decides between the plain plot and the knife. The returned zone shrinks along
 * with the answer, since the answer is meant to hold throughout it.
 */
#include "graph/graph_click.h"

#include <algorithm>

#include "display/disp_metrics.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "graph/graph_controls.h"
#include "graph/graph_geometry.h"
#include "graph/graph_rows.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"

namespace qv {
namespace {

// The kept flag is tested first, so it wins when both knife flags are set. With neither set, help
// keeps the value the caller passed in. A graph without fields counts as having no flags.
int32_t PlotPart(MathObj graph, int32_t& help) {
    const GraphFields* fields = GraphFieldsOf(graph);
    const uint8_t flags = fields != nullptr ? fields->flags : 0;
    if ((flags & GRAPH_KNIFE_KEPT) != 0) {
        help = rid_GraphKnifeHelpString;
        return GRAPH_PART_KNIFE_KEPT;
    }
    if ((flags & GRAPH_KNIFE_ARMED) != 0) {
        help = rid_GraphKnifeHelpString;
        return GRAPH_PART_KNIFE;
    }
    return GRAPH_PART_PLOT;
}

// Under the frame: the animation line, then with details shown the range lines and the
// element rows.
void BelowFrame(MathObj graph, oPoint point, int32_t& help, oZone& zone) {
    const GraphFields* fields = GraphFieldsOf(graph);
    const uint8_t flags = fields != nullptr ? fields->flags : 0;
    const int32_t absTop = M[M_ABS_TOP];
    zone.top = _graphGeom.frame.bottom;
    if ((flags & GRAPH_ANIMATABLE) != 0) {
        // Measuring lays the line out again and overwrites the geometry and the size slots.
        const auto saved = M;
        const int32_t lineBottom = absTop + MeasureAnimationLine(graph);
        M = saved;
        // Restoring M does not bring back _graphGeom, so the geometry is set again from the
        // restored values.
        SetGraphGeometry(graph);
        if (point.y < lineBottom) {
            help = rid_GraphDetailsAnimHelpString;
            zone.bottom = lineBottom;
            return;
        }
        // The point is below the animation line, so the zone must no longer include that line.
        zone.top = lineBottom;
    }
    if ((flags & GRAPH_DETAILS_SHOWN) == 0) {
        help = 0;
        return;
    }
    const MathObj first =
        SubObjCount(graph) > FirstProp(graph) ? GetSubObj(graph, FirstProp(graph)) : nullptr;
    if (first == nullptr) {
        help = rid_GraphDetailsHeaderHelpStr3E;
        return;
    }
    // The first element's box top is relative to the graph, hence the added absTop. It divides the
    // range lines above from the element rows below.
    const int32_t rowsTop = absTop + Blk(first).box[BOX_TOP];
    if (point.y >= rowsTop) {
        help = rid_GraphDetailsPropsHelpString;
        zone.top = rowsTop;
    } else {
        help = rid_GraphDetailsHeaderHelpStr3E;
        zone.bottom = rowsTop;
    }
}

// Handles the strip one cell wide at the frame's right edge. The tests run from the most specific
// to the least: resize box, single buttons, the rest of the control column, then plot.
void RightColumn(MathObj graph, oPoint point, int32_t& part, int32_t& help, oZone& zone) {
    const oZone& frame = _graphGeom.frame;
    const int32_t c = M[M_CELL];
    const oZone resize{frame.right - c, frame.bottom - c, frame.right, frame.bottom, 0, 0};
    if (oPtInZone(resize, point)) {
        part = GRAPH_PART_CONTROL;
        help = rid_GraphSizeBoxHelpString;
        zone = resize;
        return;
    }
    for (int32_t button = 0; button < GRAPH_BUTTONS; ++button) {
        const oZone rect = GraphControlButtonRect(button);
        if (oPtInZone(rect, point)) {
            part = GRAPH_PART_CONTROL;
            help = GraphButtonHelp(button);
            zone = rect;
            return;
        }
    }
    const oZone column = GraphControlColumn();
    if (!GraphControlsHidden() && oPtInZone(column, point)) {
        // Between the buttons the column is still a control, but help stays as the caller passed
        // it.
        part = GRAPH_PART_CONTROL;
        zone = column;
        return;
    }
    // What remains of the strip runs from below the column, or from the frame's top when there is
    // none, down to the resize box.
    const int32_t below = GraphControlsHidden() ? frame.top : column.bottom;
    zone = oZone{frame.right - c, below, frame.right, frame.bottom - c, 0, 0};
    part = PlotPart(graph, help);
}

void LeftColumn(MathObj graph, oPoint point, int32_t& part, int32_t& help, oZone& zone) {
    const oZone& frame = _graphGeom.frame;
    const int32_t c = M[M_CELL];
    const oZone orientation{frame.left, frame.bottom - c, frame.left + c, frame.bottom, 0, 0};
    // The bottom left corner is a control only for 3-D graphs; otherwise it belongs to the plot
    // strip.
    if (_graphGeom.is3D && oPtInZone(orientation, point)) {
        part = GRAPH_PART_CONTROL;
        help = rid_GraphOrientationBoxHelpStB0;
        zone = orientation;
        return;
    }
    const oZone properties{frame.left, frame.top, frame.left + c, frame.top + c, 0, 0};
    if (oPtInZone(properties, point)) {
        part = GRAPH_PART_CONTROL;
        help = rid_PropIconHelpString;
        zone = properties;
        return;
    }
    // With a frame from 100 to 400 and a cell of 20, the zone runs from 120 to 380 in 3-D and from
    // 120 to 400 otherwise.
    zone = oZone{
        frame.left, frame.top + c, frame.left + c, frame.bottom - (_graphGeom.is3D ? c : 0), 0, 0};
    part = PlotPart(graph, help);
}

} // namespace

void GraphClickPart(MathObj graph, oPoint point, int32_t& part, int32_t& help, oZone& zone) {
    SetGraphGeometry(graph);
    // A copy, because BelowFrame may set _graphGeom again while this box is still in use.
    const oZone frame = _graphGeom.frame;
    zone = frame;
    if (!oPtInZone(frame, point)) {
        part = GRAPH_PART_CONTROL;
        const auto& m = M;
        zone = oZone{m[M_ABS_LEFT], m[M_ABS_TOP], m[M_ABS_RIGHT], m[M_ABS_BOTTOM], 0, 0};
        if (point.y < frame.bottom) {
            help = 0;
            zone.left = frame.right;
            zone.bottom = frame.bottom;
        } else {
            BelowFrame(graph, point, help, zone);
        }
        return;
    }
    const int32_t c = M[M_CELL];
    // With a frame from 0 to 300 and a cell of 20, x = 281 goes right, 20 to 280 is the middle,
    // and less than 20 goes left.
    if (point.x > frame.right - c) {
        RightColumn(graph, point, part, help, zone);
    } else if (point.x >= frame.left + c) {
        zone.left = frame.left + c;
        zone.right = frame.right - c;
        part = PlotPart(graph, help);
    } else {
        LeftColumn(graph, point, part, help, zone);
    }
}

} // namespace qv
