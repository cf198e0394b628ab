/*
 * Lays out, draws and hit-tests a graph row: the frame with its plot, and under it the worded
 * animation line, the range lines and the element rows. Measuring, drawing and presses each walk
 * those lines with the same gaps, so a spacing changed in one walk has to change in the others.
 * They pass positions through the shared metrics M and through _graphGeom, which SetGraphGeometry
 * derives from the absolute box in M, so the box must be right before the geometry is set.
 * Measuring and presses use a box moved to the origin, drawing the real one.
 */
#include "graph/graph_rows.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "display/row_controls.h"
#include "display/theory_layout.h"
#include "display/worded_rows.h"
#include "framework/graph_port.h"
#include "gen/rids.h"
#include "graph/animation.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/graph_image.h"
#include "graph/recompute.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/edit_modes.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/settings.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

// Line records of the lines under the frame.
constexpr int32_t ANIMATION_LINES = 2;
constexpr int32_t RANGE_LINES = 2;
// Leading arguments left empty; the slots of a sentence start at this index.
constexpr size_t FIELD_RECORD_ARGS = 1;

void FrameBox(const oZone& box) {
    _curPort->frameZone(box, M[M_HALF_PEN], nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
}

// The animation line: its range equation, step, number of frames, end and speed options
// (the first argument, the line's field record, is no slot of the sentence).
std::vector<WordyArg> AnimationArgs(MathObj graph, const GraphFields& f) {
    // The three children start three places after the settings index in a 3-D graph and two in a
    // 2-D one, matching the number of ranges RangeLines lists for each.
    const int32_t at = GraphSettingsIndex(graph) + (ObjType(graph) == OBJ_GRAPH_3D ? 3 : 2);
    std::vector<WordyArg> args(FIELD_RECORD_ARGS + 5);
    for (int32_t i = 0; i < 3; ++i) {
        args[FIELD_RECORD_ARGS + static_cast<size_t>(i)].obj = GetSubObj(graph, at + i);
    }
    // Popups go in by address: GraphFieldsPress gets the same pointers back and compares them with
    // the graph's fields to learn which was pressed. So f must be the graph's own record and
    // outlive the arguments.
    args[FIELD_RECORD_ARGS + 3].popup = &f.upTo;
    args[FIELD_RECORD_ARGS + 4].popup = &f.speed;
    return args;
}

// One sentence under the frame: its text resource, the offset of its range from the settings
// index, and the popup shown with it. The option points into the graph's fields and is not owned.
struct RangeLine {
    int32_t text = 0;
    int32_t axis = 0;
    const RowPopupField* option = nullptr;
};

// x with the aspect ratio, y with the margins, z with the perspective.
std::vector<RangeLine> RangeLines(MathObj graph, const GraphFields& f) {
    if (ObjType(graph) == OBJ_GRAPH_3D) {
        return {{rid_Graph3dWords1String, GRAPH_X_RANGE, &f.aspect},
                {rid_Graph3dWords2String, GRAPH_Y_RANGE, &f.cropping},
                {rid_Graph3dWords3String, GRAPH_Z_RANGE, &f.perspective}};
    }
    return {{rid_Graph2dWords1String, GRAPH_X_RANGE, &f.aspect},
            {rid_Graph2dWords2String, GRAPH_Y_RANGE, &f.cropping}};
}

// Fills the two slots of a range sentence in order: the range equation, then the popup.
std::vector<WordyArg> RangeArgs(MathObj graph, const RangeLine& line) {
    std::vector<WordyArg> args(FIELD_RECORD_ARGS + 2);
    args[FIELD_RECORD_ARGS].obj = GetSubObj(graph, GraphSettingsIndex(graph) + line.axis);
    args[FIELD_RECORD_ARGS + 1].popup = line.option;
    return args;
}

// Lays out (draw false) or draws the lines under the frame from `top`, inset by the scale;
// answers the bottom and widens `width` to the widest line.
int32_t LinesUnderFrame(MathObj graph, int32_t top, int32_t& width, bool draw) {
    const GraphFields* fields = GraphFieldsOf(graph);
    if (fields == nullptr) {
        return top;
    }
    const GraphFields& f = *fields;
    const int32_t frameWidth = _graphGeom.frame.right - _graphGeom.frame.left;
    const int32_t quarter = M[M_QUARTER_SCALE];
    const int32_t inset = M[M_SCALE];
    int32_t y = top;
    if ((f.flags & GRAPH_ANIMATABLE) != 0) {
        std::array<WordyLine, ANIMATION_LINES> lines{};
        std::vector<WordyArg> args = AnimationArgs(graph, f);
        const char* text = xGetResString(rid_AnimationWordsString);
        const int32_t start = y + quarter;
        // Both calls get the same arguments and answer the y below the line, so the drawn lines
        // fall where the measured ones did.
        y = draw ? DrawWordyArgs(start, text, frameWidth, lines, args, inset)
                 : dwSize(start, text, frameWidth, lines, args, inset);
        // The line's width is left in M[M_WIDTH], which the next line replaces, so it is taken up
        // at once.
        width = std::max(width, M[M_WIDTH]);
        y += M[M_DOUBLE_UNIT];
    }
    if ((f.flags & GRAPH_DETAILS_SHOWN) == 0) {
        return y;
    }
    // blockTop is the top of the first range line; the box drawn at the end begins a quarter scale
    // above it, which is why the gap includes that quarter.
    y += M[M_DOUBLE_UNIT] + quarter;
    const int32_t blockTop = y;
    for (const RangeLine& line : RangeLines(graph, f)) {
        std::array<WordyLine, RANGE_LINES> lines{};
        std::vector<WordyArg> args = RangeArgs(graph, line);
        const char* text = xGetResString(line.text);
        y = draw ? DrawWordyArgs(y, text, frameWidth, lines, args, inset)
                 : dwSize(y, text, frameWidth, lines, args, inset);
        width = std::max(width, M[M_WIDTH]);
    }
    const bool hasRows = SubObjCount(graph) > FirstProp(graph);
    if (!draw) {
        // The element rows are laid out under the range lines.
        RowsBox rows;
        // Element rows start a quarter scale further in than the sentences and a quarter below the
        // last one; the separator is drawn in that gap.
        rows.left = quarter + inset;
        rows.top = y + quarter;
        if (hasRows) {
            LayoutTheoryRows(graph, rows);
            width = std::max(width, rows.right);
            y = rows.bottom;
        }
        return y + quarter;
    }
    const int32_t left = M[M_ABS_LEFT];
    const int32_t absTop = M[M_ABS_TOP];
    const int32_t right = M[M_ABS_RIGHT];
    const int32_t pen = M[M_HALF_PEN];
    // Halfway down the gap under the last range line: with y = 100 and quarter = 8 the separator
    // is at 104 and the rows begin at 108. These values count from the top of the box, so absTop
    // is added for the port.
    const int32_t separator = y + quarter / 2;
    _curPort->startLine(pen);
    _curPort->moveTo(left + pen, absTop + separator);
    _curPort->lineTo(right - pen, absTop + separator);
    _curPort->endLine();
    if (hasRows) {
        // No position is passed: the element rows were placed by the layout pass, which has to
        // come before drawing.
        DrawTheoryRows(graph);
    }
    FrameBox(oZone{left, absTop + blockTop - quarter, right, M[M_ABS_BOTTOM], 0, 0});
    // The bottom comes from the box that layout gave the row, not from y, which stops at the last
    // range line.
    return M[M_ABS_BOTTOM] - absTop;
}

// The geometry with the object at the origin of its own box.
void SetGeometryAtOrigin(MathObj graph) {
    // Right and bottom of the box stay as they are; left and top are put back at the end.
    // _graphGeom keeps the origin-based frame, so a caller that needs the real place must call
    // SetGraphGeometry again.
    auto& m = M;
    const int32_t left = m[M_ABS_LEFT];
    const int32_t top = m[M_ABS_TOP];
    m[M_ABS_LEFT] = 0;
    m[M_ABS_TOP] = 0;
    SetGraphGeometry(graph);
    m[M_ABS_LEFT] = left;
    m[M_ABS_TOP] = top;
}

} // namespace

oZone GraphFrame(MathObj graph) {
    if (const GraphFields* fields = GraphFieldsOf(graph)) {
        return fields->frame;
    }
    // A graph without its settings is laid out as a new one.
    const bool solid = graph != nullptr && ObjType(graph) == OBJ_GRAPH_3D;
    const int32_t s = FRAME_UNITS_PER_SCALE;
    // The 3-D side is used as it stands, while the 2-D width and height are counted in scales and
    // multiplied into frame units.
    return solid ? oZone{1, 1, NEW_GRAPH_3D_SIDE, NEW_GRAPH_3D_SIDE, 0, 0}
                 : oZone{1, 1, NEW_GRAPH_WIDTH_SCALES * s, NEW_GRAPH_HEIGHT_SCALES * s, 0, 0};
}

// A graph without settings has nowhere to keep a frame, so the call then does nothing.
void SetGraphFrame(MathObj graph, const oZone& frame) {
    if (GraphFields* fields = GraphFieldsOf(graph)) {
        fields->frame = frame;
    }
}

GraphSize GraphMeasure(MathObj graph) {
    // With the box at the origin, the bottom that LinesUnderFrame answers is the height itself.
    // The same call places the element rows when details are shown, so measuring is also their
    // layout pass.
    SetGeometryAtOrigin(graph);
    const int32_t scale = M[M_UNIT];
    int32_t width = _graphGeom.frame.right + scale;
    const int32_t height = LinesUnderFrame(graph, _graphGeom.frame.bottom + scale, width, false);
    return GraphSize{height, width, M[M_HALF_CELL]};
}

// Repeats the first part of LinesUnderFrame, with the same gap before and after the animation
// line. For a graph that is not animatable the answer is the frame's bottom plus one unit.
int32_t MeasureAnimationLine(MathObj graph) {
    SetGeometryAtOrigin(graph);
    const GraphFields* fields = GraphFieldsOf(graph);
    int32_t y = _graphGeom.frame.bottom + M[M_UNIT];
    if (fields == nullptr || (fields->flags & GRAPH_ANIMATABLE) == 0) {
        return y;
    }
    std::array<WordyLine, ANIMATION_LINES> lines{};
    std::vector<WordyArg> args = AnimationArgs(graph, *fields);
    y = dwSize(y + M[M_QUARTER_SCALE], xGetResString(rid_AnimationWordsString),
               _graphGeom.frame.right - _graphGeom.frame.left, lines, args, M[M_SCALE]);
    return y + M[M_DOUBLE_UNIT];
}

int32_t GraphFrameHeight(MathObj graph) {
    SetGeometryAtOrigin(graph);
    return _graphGeom.frame.bottom - _graphGeom.frame.top;
}

int32_t GraphAnimationHeight(MathObj graph) {
    const GraphFields* fields = GraphFieldsOf(graph);
    if (fields == nullptr || (fields->flags & GRAPH_ANIMATABLE) == 0) {
        return 0;
    }
    const int32_t withControls = MeasureAnimationLine(graph);
    return withControls - (_graphGeom.frame.bottom + M[M_UNIT]);
}

namespace {

// Inclusive: a frame touching the clip box's edge is drawn.
bool FrameMeetsClip(const oZone& frame, const oZone& clip) {
    return frame.left <= clip.right && frame.right >= clip.left && frame.bottom >= clip.top &&
           frame.top <= clip.bottom;
}

// Holds a graph back when redrawing is off or recalculation is not immediate, until its drawing is
// requested. Without settings the graph does not wait.
bool GraphWaitsForClick(MathObj graph) {
    const GraphFields* f = GraphFieldsOf(graph);
    const bool requested = f != nullptr && (f->flags & GRAPH_DRAW_REQUESTED) != 0;
    const NotebookSettings* s = _curSettings;
    const bool manual = s != nullptr && (s->graphRedrawOff != 0 || s->immediateRecalc == 0);
    return manual && !requested;
}

} // namespace

// A redraw never computes: the plot comes from the graph's picture, or the graph shows its
// placeholder, or it is queued for the idle work and stands by.
void DrawGraphInPane(MathObj graph) {
    const auto& m = M;
    // The six values go back below as one run starting at M_ABS_LEFT, so those metric constants
    // must stay consecutive and in this order.
    const std::array<int32_t, 6> box{m[M_ABS_LEFT],   m[M_ABS_TOP],      m[M_ABS_RIGHT],
                                     m[M_ABS_BOTTOM], m[M_ABS_BASELINE], m[M_ABS_SECOND]};
    SetGraphGeometry(graph);
    const oZone frame = _graphGeom.frame;
    // A frame outside the clip box skips the plot alone; the lines under it are still drawn, as
    // they may be in view.
    if (FrameMeetsClip(frame, _updateBox)) {
        // Printing draws the contents straight to the port and bypasses the cached picture. The
        // clip is lifted afterwards because the lines lie below the frame.
        if (_printMode) {
            DrawGraphContents(graph);
            _curPort->clipToZone(nullptr);
        } else if (oPixMap* picture = PixHashGet(graph)) {
            _curPort->restorePix(frame.left, frame.top, *picture);
        } else if (GraphWaitsForClick(graph)) {
            DrawGraphPlaceholder(graph);
        } else {
            // A graph that belongs to no notebook cannot be queued and just shows the standby
            // frame.
            if (Notebook* notebook = NotebookOfObj(graph)) {
                QueueGraph(*notebook, graph);
            }
            DrawGraphStandby(graph);
        }
    }
    // Drawing the plot may have changed the metrics, so the box is put back and the geometry
    // derived from it again before the lines are placed.
    std::copy(box.begin(), box.end(), M.begin() + M_ABS_LEFT);
    SetGraphGeometry(graph);
    // Measured from the top of the box, since LinesUnderFrame works in offsets from it.
    const int32_t top = _graphGeom.frame.bottom - M[M_ABS_TOP] + M[M_UNIT];
    int32_t width = M[M_ABS_RIGHT] - M[M_ABS_LEFT];
    (void)LinesUnderFrame(graph, top, width, true);
}

bool GraphFieldsPress(MathObj graph, oPoint point) {
    GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr) {
        return false;
    }
    // Laid out as they are drawn, from the box's top left; the layout's metrics go back.
    const auto saved = M;
    SetGeometryAtOrigin(graph);
    const int32_t frameWidth = _graphGeom.frame.right - _graphGeom.frame.left;
    const int32_t inset = M[M_SCALE];
    const int32_t quarter = M[M_QUARTER_SCALE];
    int32_t y = _graphGeom.frame.bottom + M[M_UNIT];
    struct Placed {
        RowPopupField* field;
        oZone zone;
    };
    std::vector<Placed> fields;
    // Must run after dwSize, which fills in where each argument was placed. Arguments that are not
    // popups take no press and are passed over.
    auto collect = [&](const std::vector<WordyArg>& args) {
        for (const WordyArg& arg : args) {
            if (arg.popup != nullptr) {
                const TextBox& p = arg.placed;
                // The graph's own fields change in place.
                fields.push_back({const_cast<RowPopupField*>(arg.popup),
                                  oZone{p.left, p.top, p.right, p.bottom, p.baseline, p.second}});
            }
        }
    };
    if ((f->flags & GRAPH_ANIMATABLE) != 0) {
        std::array<WordyLine, ANIMATION_LINES> lines{};
        std::vector<WordyArg> args = AnimationArgs(graph, *f);
        y = dwSize(y + quarter, xGetResString(rid_AnimationWordsString), frameWidth, lines, args,
                   inset);
        collect(args);
        y += M[M_DOUBLE_UNIT];
    }
    if ((f->flags & GRAPH_DETAILS_SHOWN) != 0) {
        // The same gap as in LinesUnderFrame; a difference would shift the press zones off the
        // drawn popups.
        y += M[M_DOUBLE_UNIT] + quarter;
        for (const RangeLine& line : RangeLines(graph, *f)) {
            std::array<WordyLine, RANGE_LINES> lines{};
            std::vector<WordyArg> args = RangeArgs(graph, line);
            y = dwSize(y, xGetResString(line.text), frameWidth, lines, args, inset);
            collect(args);
        }
    }
    // The real metrics and geometry return before any popup is tried, since the popup and the
    // updates after it work on the row as displayed.
    M = saved;
    SetGraphGeometry(graph);
    for (const Placed& p : fields) {
        bool changed = false;
        // False passes the press on to the next field. True ends the search even if the old choice
        // was kept, and then nothing is invalidated or marked changed.
        if (!PopupFieldClick(*p.field, p.zone, point, &changed)) {
            continue;
        }
        if (changed) {
            InvalObj(graph);
            if (p.field == &f->perspective || p.field == &f->cropping) {
                // Edits from here on are recorded and shown one by one, as after a command
                // on a few entries.
                _quietEdit = false;
                _undoEachStep = true;
            }
            if (p.field == &f->perspective || p.field == &f->cropping || p.field == &f->aspect) {
                // The plot is projected anew: its points and picture are computed again.
                RecomputeGraph(graph, 1);
            }
            if (p.field == &f->upTo) {
                // The end option decides which of the animation children follow the others.
                GraphAnimParamEdit(graph, nullptr);
            }
            if (p.field == &f->speed) {
                p.field->value = ClampAnimationDelay(p.field->value);
            }
            SetNotebookChanged();
        }
        return true;
    }
    return false;
}

// Accepts either of two squares, one cell wide: at the corner of the row and at the corner of the
// frame. The first test has just right and lower limits, so the point is expected to lie in the
// row already.
bool InGraphCornerCell(MathObj graph, oPoint point) {
    const int32_t c = M[M_CELL];
    if (point.x < M[M_ABS_LEFT] + c && point.y < M[M_ABS_TOP] + c) {
        return true;
    }
    SetGraphGeometry(graph);
    const oZone& frame = _graphGeom.frame;
    return oPtInZone(oZone{frame.left, frame.top, frame.left + c, frame.top + c, 0, 0}, point);
}

bool InGraphFrame(MathObj graph, oPoint point) {
    SetGraphGeometry(graph);
    return oPtInZone(_graphGeom.frame, point);
}

} // namespace qv
