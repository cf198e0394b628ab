/*
 * Places and paints the controls that sit on a graph's frame. All positions derive from the frame
 * in _graphGeom and the size step in _dispMetrics, so both must be current before a call. Sizes
 * picks one row of pixel sizes for the step, and the same rectangles serve both hit testing and
 * drawing, which keeps clicks and pictures aligned. DrawGraphControls paints the button column at
 * the right, while DrawGraphCorners paints the corner boxes with its own minimum size.
 */
#include "graph/graph_controls.h"

#include <algorithm>
#include <array>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "gen/rids.h"
#include "graph/graph_geometry.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"

namespace qv {
namespace {

// Pixel sizes of the controls per size step of the display.
struct ControlSizes {
    // Margin around a button, and also the thickness of the column's outer lines.
    int32_t inset = 0;
    // Distance from one button's top to the next. In each row it equals buttonHeight + 2 * inset +
    // pen, for example 11 + 2 + 1 = 14, so a button with its margins and separating line ends
    // where the next one begins.
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t pen = 0;
    // Height of the whole column, just over GRAPH_BUTTONS pitches: 57 against 4 * 14 = 56 in the
    // first row.
    int32_t minHeight = 0;
    int32_t buttonHeight = 0;
};
constexpr std::array<ControlSizes, 6> SIZES = {{{1, 14, 7, 1, 57, 11},
                                                {1, 27, 14, 2, 109, 23},
                                                {1, 54, 30, 4, 218, 48},
                                                {2, 108, 60, 8, 436, 96},
                                                {4, 216, 120, 16, 872, 192},
                                                {8, 432, 240, 32, 1744, 384}}};

const ControlSizes& Sizes() {
    // The clamp keeps the index inside the six rows, whatever step the display reports.
    const int32_t step = std::clamp(_dispMetrics[M_SIZE_STEP], 0, 5);
    return SIZES[static_cast<size_t>(step)];
}

} // namespace

bool GraphControlsHidden() {
    const oZone& frame = _graphGeom.frame;
    const int32_t scale = _dispMetrics[M_SCALE];
    // Two metrics are taken off the frame's height before the comparison. With values of 16 and 4
    // at step 0, a frame 77 high still shows the controls and one 76 high hides them.
    return frame.bottom - frame.top - scale - _dispMetrics[M_QUARTER_SCALE] < Sizes().minHeight;
}

oZone GraphControlButtonRect(int32_t code) {
    if (GraphControlsHidden()) {
        return oZone{};
    }
    const ControlSizes& s = Sizes();
    const oZone& frame = _graphGeom.frame;
    // The low nibble is the button's index from the top; the high bits only cut the rectangle
    // afterwards.
    const int32_t i = code & 0x0F;
    oZone zone{};
    zone.left = frame.right - s.width - s.inset;
    zone.right = frame.right - s.inset;
    zone.top = frame.top + s.inset + i * s.pitch;
    zone.bottom = zone.top + s.buttonHeight;
    if ((code & GRAPH_BUTTON_UPPER) != 0) {
        // Each half loses the other half and the gap between them. At step 1 the cut is 1 + (2 +
        // 23) / 2 = 13, so a button 23 high leaves 10 rows above and 10 below, with 3 rows between
        // that belong to neither.
        zone.bottom -= s.inset + (s.pen + s.buttonHeight) / 2;
    }
    if ((code & GRAPH_BUTTON_LOWER) != 0) {
        zone.top += s.inset + (s.pen + s.buttonHeight) / 2;
    }
    return zone;
}

oZone GraphControlColumn() {
    const ControlSizes& s = Sizes();
    const oZone& frame = _graphGeom.frame;
    // The left edge lies directly right of the outer line that DrawGraphControls paints, so that
    // line is not part of the column. This does not check whether the controls are hidden; callers
    // do.
    return oZone{frame.right - 3 * s.inset - s.pen - s.width,
                 frame.top,
                 frame.right,
                 frame.top + s.minHeight,
                 0,
                 0};
}

namespace {

struct Icon {
    int32_t small;
    int32_t medium;
    int32_t large;
};

int32_t IconRid(const Icon& icon) {
    const int32_t step = _dispMetrics[M_SIZE_STEP];
    // Steps from 2 up share the large image, which stretchImage then fits to the zone.
    return step <= 0 ? icon.small : (step == 1 ? icon.medium : icon.large);
}

// A line of the pen's width whose top-left edge runs from (x0, y0) to (x1, y1); it covers
// the pen's width of pixels right of and below that edge, the end point's included. The port
// already moves a wide line by half its width onto those pixels.
void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen, const oColor* colour) {
    _curPort->startDeluxeLine(pen, colour, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    _curPort->moveTo(x0, y0);
    _curPort->lineTo(x1, y1);
    _curPort->endLine();
}

} // namespace

void DrawGraphControls(MathObj graph) {
    if (GraphControlsHidden()) {
        return;
    }
    const GraphFields* f = GraphFieldsOf(graph);
    const uint8_t flags = f != nullptr ? f->flags : 0;
    // The order must match the button indices used by GraphControlButtonRect and GraphButtonHelp.
    const std::array<Icon, GRAPH_BUTTONS> icons = {{
        (flags & GRAPH_KNIFE_ARMED) != 0
            ? Icon{rid_HiKnife8OEImage, rid_HiKnife16OEImage, rid_HiKnife32OEImage}
            : Icon{rid_Knife8OEImage, rid_Knife16OEImage, rid_Knife32OEImage},
        Icon{rid_Rocket8OEImage, rid_Rocket16OEImage, rid_Rocket32OEImage},
        Icon{rid_Resolution8OEImage, rid_Resolution16OEImage, rid_Resolution32OEImage},
        (flags & GRAPH_DETAILS_SHOWN) != 0
            ? Icon{rid_HiDetails8OEImage, rid_HiDetails16OEImage, rid_HiDetails32OEImage}
            : Icon{rid_Details8OEImage, rid_Details16OEImage, rid_Details32OEImage},
    }};
    const ControlSizes& s = Sizes();
    const oColor* back = &_curPort->backColor;
    const oColor* fore = &_curPort->foreColor;
    oZone last{};
    for (int32_t i = 0; i < GRAPH_BUTTONS; ++i) {
        oZone zone = GraphControlButtonRect(i);
        // The button rectangle excludes its margin; growing it by the inset makes the erased area
        // and the image cover the margin too.
        zone.left -= s.inset;
        zone.top -= s.inset;
        zone.right += s.inset;
        zone.bottom += s.inset;
        _curPort->eraseZone(zone);
        _curPort->stretchImage(IconRid(icons[static_cast<size_t>(i)]), zone);
        // The end point is pulled in by the pen because Line also covers the pen's width beyond
        // it.
        Line(zone.left, zone.bottom, zone.right - s.pen, zone.bottom, s.pen, back);
        // After the loop this holds the lowest button, whose left and bottom edges place the
        // column's border.
        last = zone;
    }
    const oZone& frame = _graphGeom.frame;
    const int32_t x = last.left - s.pen;
    Line(x, frame.top, x, last.bottom, s.pen, back);
    // Leaves a gap one inset wide between this outer line and the background line at x.
    const int32_t outer = x - s.inset - s.inset;
    Line(outer, frame.top, outer, last.bottom + s.pen, s.inset, fore);
    Line(outer, last.bottom + s.pen, frame.right - s.inset, last.bottom + s.pen, s.inset, fore);
}

void DrawGraphCorners(MathObj graph) {
    const oZone& frame = _graphGeom.frame;
    const int32_t c = _dispMetrics[M_CELL];
    // Below three cells in either direction no corner is drawn: with a cell of 20, the frame must
    // be at least 60 by 60.
    if (frame.right - frame.left < 3 * c || frame.bottom - frame.top < 3 * c) {
        return;
    }
    // The lower bound keeps the lines visible when the half pen is 0.
    const int32_t pen = std::max(2 * _dispMetrics[M_HALF_PEN], 1);
    const oColor* fore = &_curPort->foreColor;
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    auto cell = [&](oZone zone, const Icon& icon) {
        _curPort->eraseZone(zone);
        _curPort->stretchImage(IconRid(icon), zone);
    };
    // Properties: top left, lines at its right and bottom.
    const oZone props{frame.left, frame.top, frame.left + c, frame.top + c, 0, 0};
    cell(props, solid
                    ? Icon{rid_G3DProp8OEImage, rid_G3DProp16OEImage, rid_G3DProp32OEImage}
                    : Icon{rid_GraphProp8OEImage, rid_GraphProp16OEImage, rid_GraphProp32OEImage});
    Line(props.right, props.top, props.right, props.bottom, pen, fore);
    Line(props.left, props.bottom, props.right, props.bottom, pen, fore);
    // Resize: bottom right, lines at its left and top.
    const oZone resize{frame.right - c, frame.bottom - c, frame.right, frame.bottom, 0, 0};
    cell(resize, Icon{rid_Resize8OEImage, rid_Resize16OEImage, rid_Resize32OEImage});
    // A line covers the pen's width from its end point on: these end a pen short of the
    // frame's edges, whose pixels are the last inside it.
    Line(resize.left - pen, resize.top - pen, resize.left - pen, resize.bottom - pen, pen, fore);
    Line(resize.left - pen, resize.top - pen, resize.right - pen, resize.top - pen, pen, fore);
    if (!solid) {
        return;
    }
    static constexpr std::array<Icon, 6> ORIENT = {{
        {rid_Orient18OEImage, rid_Orient116OEImage, rid_Orient132OEImage},
        {rid_Orient28OEImage, rid_Orient216OEImage, rid_Orient232OEImage},
        {rid_Orient38OEImage, rid_Orient316OEImage, rid_Orient332OEImage},
        {rid_Orient48OEImage, rid_Orient416OEImage, rid_Orient432OEImage},
        {rid_Orient58OEImage, rid_Orient516OEImage, rid_Orient532OEImage},
        {rid_Orient68OEImage, rid_Orient616OEImage, rid_Orient632OEImage},
    }};
    const oZone orient{frame.left, frame.bottom - c, frame.left + c, frame.bottom, 0, 0};
    // The clamp keeps the index within the six orientation icons.
    const auto code = static_cast<size_t>(std::clamp(_graphGeom.orientation, 0, 5));
    cell(orient, ORIENT[code]);
    Line(orient.left, orient.top - pen, orient.right, orient.top - pen, pen, fore);
    Line(orient.right, orient.top - pen, orient.right, orient.bottom - pen, pen, fore);
}

int32_t GraphButtonHelp(int32_t button) {
    // In button order. A button outside the range yields 0.
    constexpr std::array<int32_t, GRAPH_BUTTONS> HELP = {
        rid_GraphKnifeBoxHelpString, rid_GraphRocketBoxHelpString, rid_GraphResolutionBoxesHelpS24,
        rid_GraphDetailsBoxHelpString};
    return button >= 0 && button < GRAPH_BUTTONS ? HELP[static_cast<size_t>(button)] : 0;
}

} // namespace qv
