/*
 * Draws a graph into the current port, working from the frame, plot area and 3-D flag that
 * SetGraphGeometry and SetGraphScales leave in _graphGeom. DrawGraphContents rebuilds missing
 * knowledge, sets the scales, narrows the clip and calls DrawGraphElements, which hands a 3-D
 * scene to DrawGraph3D or walks a 2-D graph's rows in passes. Errors leave DrawGraphElements as
 * exceptions, and DrawGraphContents turns them into a picture in the frame. The port's clip and
 * colours, _updateBox and the current theory are shared state, so each step that changes them also
 * has a place that puts them back.
 */
#include "graph/graph_draw.h"

#include <algorithm>
#include <string>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/error_picture.h"
#include "display/hatch.h"
#include "display/notebook_fonts.h"
#include "framework/at_scope_end.h"
#include "framework/graph_port.h"
#include "gen/rids.h"
#include "graph/animation.h"
#include "graph/axis_draw.h"
#include "graph/curve_draw.h"
#include "graph/depth_sort.h"
#include "graph/draw_queue.h"
#include "graph/element_draw.h"
#include "graph/graph_controls.h"
#include "graph/graph_geometry.h"
#include "graph/graph_style.h"
#include "graph/grid_family_draw.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "x11/process_services.h"

namespace qv {

bool _graphDrawing = false;
bool _graphExporting = false;

namespace {

// Spaces on each side of the standby text. DrawGraphMessage erases the box of the text it is
// given, so the padding widens the cleared band.
constexpr int32_t STANDBY_PADDING = 10;

int32_t MessageFont() {
    return _textFonts[1];
}

// The count is tested first, so slot 0 is not read in a graph that has no slots.
bool KnowledgeMissing(MathObj graph) {
    return SubObjCount(graph) == 0 || SubObjSlots(graph)[0] == nullptr;
}

// The order matters because later drawing covers earlier: grid lines lie under the axes, and both
// lie under curves, points and tags.
enum class Pass { GRIDS, AXES, REST };

void DrawRow(MathObj row, Pass pass);

// Empty slots are skipped, but the abort check runs after them too, so a long list of rows can be
// interrupted between any two.
void DrawRows(MathObj theory, Pass pass) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row != nullptr) {
            DrawRow(row, pass);
        }
        xCheckAbort();
    }
}

// Draws the row only if its type belongs to the pass. A group recurses with the same pass, so the
// grids inside nested groups are drawn before any axis, wherever that axis stands in the tree.
void DrawRow(MathObj row, Pass pass) {
    const char type = ObjType(row);
    if (type == OBJ_SUB_THEORY) {
        // A group is the current theory while its rows are drawn.
        struct Restore {
            // Being a destructor, this also clears the current theory when a row inside the group
            // throws.
            ~Restore() { ClearCurrentTheory(); }
        };
        MathObj outer = ParentOf(row);
        {
            SetTheoryImmature(row);
            const Restore restore;
            DrawRows(row, pass);
        }
        // Leaving the group left no theory current, so the parent is set again for the rows that
        // follow. After an exception this is skipped, and the scope end in DrawGraphElements
        // clears the theory instead.
        if (outer != nullptr) {
            SetTheoryImmature(outer);
        }
        return;
    }
    switch (pass) {
    case Pass::GRIDS:
        if (type == OBJ_GRID_LINES) {
            DrawGridFamily(row);
        }
        return;
    case Pass::AXES:
        if (type == OBJ_AXES) {
            DrawAxis(row);
        }
        return;
    case Pass::REST:
        switch (type) {
        case OBJ_SURFACE:
            DrawDataSurface2D(row);
            return;
        case OBJ_VECTOR_FIELD:
            DrawField(row);
            return;
        case OBJ_CURVE:
            DrawLineElem(row);
            return;
        case OBJ_CONTOUR:
            DrawContour(row);
            return;
        case OBJ_POINT_SET:
            DrawPointSet(row);
            return;
        case OBJ_TITLE_TAG:
            DrawTag(row);
            return;
        default:
            return;
        }
    }
}

// Negative amounts enlarge the zone, which DrawGraphMessage uses. Nothing stops the edges from
// crossing: a zone 10 wide inset by 6 comes out with width -2, so callers check the size where it
// matters.
oZone Inset(oZone z, int32_t dx, int32_t dy) {
    z.left += dx;
    z.right -= dx;
    z.top += dy;
    z.bottom -= dy;
    return z;
}

} // namespace

// Expects the scales to be set. A graph without knowledge is left undrawn, with no error. When the
// drawing throws, the quick flag keeps its old value, since it is updated only after a complete
// drawing.
void DrawGraphElements(MathObj graph) {
    if (KnowledgeMissing(graph)) {
        return;
    }
    SetTheoryImmature(graph);
    const int32_t started = xTickCount();
    {
        // No theory stays current and the port's colours go back however the drawing ends.
        const AtScopeEnd restored([] {
            ClearCurrentTheory();
            _curPort->setColors(nullptr, nullptr);
        });
        ErrorFrame frame;
        _curPort->eraseZone(_graphGeom.frame);
        if (_graphGeom.is3D) {
            // An exported scene is drawn in one pass, with no progress bar in the picture.
            DrawGraph3D(graph, *_curPort,
                        _graphExporting ? DepthProgress::NONE : DepthProgress::SHOWN);
        } else {
            // Each pass walks the whole tree again, which is what keeps the layers right across
            // groups.
            for (const Pass pass : {Pass::GRIDS, Pass::AXES, Pass::REST}) {
                DrawRows(graph, pass);
            }
        }
    }
    GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr) {
        return;
    }
    const bool interrupted = xUserEventPending();
    // The cast to unsigned keeps the elapsed time from being negative before it is widened: a
    // difference of -1 would become 4294967295.
    const auto hundredths = static_cast<int64_t>(static_cast<uint32_t>(xTickCount() - started));
    const bool quick = NextQuickFlag((f->flags & GRAPH_QUICK) != 0, hundredths, interrupted);
    // Only the quick bit changes. Its old value was an input to the decision, so the result can
    // depend on how the previous drawing went.
    f->flags = static_cast<uint8_t>(quick ? f->flags | GRAPH_QUICK : f->flags & ~GRAPH_QUICK);
}

// The draw request is cleared before the work starts, so a drawing that fails does not leave the
// request standing.
void DrawGraphContents(MathObj graph) {
    if (GraphFields* f = GraphFieldsOf(graph)) {
        f->flags &= static_cast<uint8_t>(~GRAPH_DRAW_REQUESTED);
    }
    _graphDrawing = true;
    // The update box limits the clip set below, and it is put back on both the normal and the
    // error path.
    const oZone savedClip = _updateBox;
    try {
        ErrorFrame frame;
        struct CascadeEnd {
            // Runs before the catch block is entered, so the cascade target is already reset when
            // the error picture is drawn.
            ~CascadeEnd() { (void)SetCascadeTarget(nullptr); }
        } cascadeEnd;
        (void)SetCascadeTarget(graph);
        // Without this step DrawGraphElements would return at once and the frame would stay empty.
        if (KnowledgeMissing(graph)) {
            RebuildKnowledgeWithoutQuestions(graph);
        }
        // Throws for a bad or zero-width range, which then shows as the error picture. It sets the
        // geometry again before the scales.
        SetGraphScales(graph);
        oZone clip = Inset(_graphGeom.frame, M[M_UNIT], M[M_UNIT]);
        oZone inside;
        if (!oZoneIntersect(clip, savedClip, inside)) {
            // The frame lies outside the update box, so a zone of zero size is used and the
            // elements have nowhere to draw.
            inside = oZone{clip.left, clip.top, clip.left, clip.top, 0, 0};
        }
        _curPort->clipToZone(&inside);
        DrawGraphElements(graph);
        const GraphFields* f = GraphFieldsOf(graph);
        // A running animation's frames show their value and number instead.
        if (f != nullptr && (f->flags & GRAPH_ANIMATABLE) != 0 && AnimatedGraph() != graph) {
            DrawGraphMessage(xGetResString(rid_ClickToAnimateString), 'b');
        }
        _updateBox = savedClip;
    } catch (const QvError& e) {
        _updateBox = savedClip;
        // The clip is lifted first, because the elements' clip may cover only part of the frame or
        // nothing at all.
        _curPort->clipToZone(nullptr);
        DrawGraphError(e.code);
        ClearCurrentTheory();
        StopAnimation();
    }
    _graphDrawing = false;
    _curPort->clipToZone(nullptr);
    // Drawn last and unclipped, so the frame line lies over whatever reached the edge, including
    // the error picture.
    DrawGraphFrame(graph);
}

void DrawGraphInView(oGraphPort& port, MathObj graph) {
    SetCurPort(&port);
    // Needed although SetGraphScales repeats it: if rebuilding the knowledge fails before the
    // scales are set, the error picture still needs this graph's frame.
    SetGraphGeometry(graph);
    DrawGraphContents(graph);
}

void DrawGraphError(int32_t code) {
    const auto& m = M;
    oZone box = Inset(_graphGeom.frame, m[M_SCALE] + m[M_HALF_SCALE], m[M_HALF_SCALE]);
    const oColor error = GRAPH_ERROR_COLOUR;
    // The pen width is at least 1, even when the quarter scale is 0 at a small size.
    _curPort->frameZone(box, std::max(m[M_QUARTER_SCALE], 1), &error, LineStyle::DASH_SOLID,
                        TransferMode::TM_COPY);
    box = Inset(box, m[M_SCALE], m[M_SCALE]);
    std::string text = xGetResString(rid_CannotDrawThisGraphString);
    text += ' ';
    text += xErrorMessageText(code);
    const int32_t font = MessageFont();
    oZone size;
    const int32_t ascent = _curPort->measureString("M", font, size);
    // A box smaller than the font's ascent both ways gets only the dashed outline.
    if (box.width() >= ascent || box.height() >= ascent) {
        _curPort->eraseZone(box);
        _curPort->setColors(&error, nullptr);
        _curPort->drawWrappedText(text, font, box);
        oZone lower = box;
        // The error object goes into the lowest third of the box: with top 0 and bottom 90 it
        // starts at 60.
        lower.top = (2 * box.bottom + box.top) / 3;
        DrawErrorObj(*_curPort, lower);
    }
    _curPort->setColors(nullptr, nullptr);
}

// Needs the geometry to be set. Each place fixes only the left and top of the box, and the right
// and bottom follow from the text size after the switch. In a frame from 0 to 200, a centred text
// 60 wide runs from 70 to 130.
void DrawGraphMessage(const char* text, char place) {
    const int32_t font = MessageFont();
    oZone m;
    const int32_t ascent = _curPort->measureString(text, font, m);
    const int32_t width = _curPort->stringWidth(text, font);
    const int32_t height = m.bottom - m.top;
    const oZone& frame = _graphGeom.frame;
    const int32_t quarter = M[M_QUARTER_SCALE];
    oZone box;
    switch (place) {
    case 'b':
        box = oZone{_graphGeom.plotArea.left + quarter,
                    _graphGeom.plotArea.bottom - height - quarter,
                    0,
                    0,
                    0,
                    0};
        break;
    case 'c':
        box = oZone{(frame.left + frame.right - width) / 2,
                    (frame.top + frame.bottom - height) / 2,
                    0,
                    0,
                    0,
                    0};
        break;
    default:
        QV_CHECK(false, "DrawGraphMessage");
        return;
    }
    box.right = box.left + width;
    box.bottom = box.top + height;
    const int32_t s = M[M_UNIT];
    // One unit larger than the text on each side, so the erased background leaves a margin around
    // the letters.
    const oZone text_box = Inset(box, -s, -s);
    // Copied before the clip is changed so it can be restored at the end. The message stays inside
    // both this clip and the frame, and is dropped if they do not meet.
    const oZone saved = _curPort->clip;
    oZone clip;
    if (!oZoneIntersect(frame, saved, clip)) {
        return;
    }
    _curPort->clipToZone(&clip);
    _curPort->eraseZone(text_box);
    _curPort->drawString(text, font, box.left, box.top + ascent);
    _curPort->clipToZone(&saved);
}

void DrawGraphPlaceholder(MathObj graph) {
    // Whatever the frame showed before goes under the hatch.
    _curPort->eraseZone(_graphGeom.frame);
    HatchRect(_graphGeom.frame);
    const GraphFields* f = GraphFieldsOf(graph);
    // A graph without fields counts as not animated and gets the redraw text.
    const bool animated = f != nullptr && (f->flags & GRAPH_ANIMATABLE) != 0;
    DrawGraphMessage(xGetResString(animated ? rid_ClickToAnimateString : rid_ClickToRedrawString),
                     'c');
    DrawGraphFrame(graph);
    DrawGraphFrameControls(graph);
}

// The outline comes from _graphGeom, not from the argument, so the geometry must already be that
// of the graph being framed.
void DrawGraphFrame(MathObj /*graph*/) {
    _curPort->frameZone(_graphGeom.frame, M[M_HALF_PEN], nullptr, LineStyle::DASH_SOLID,
                        TransferMode::TM_COPY);
}

void DrawGraphFrameControls(MathObj graph) {
    if (graph == nullptr || _graphExporting || _printMode) {
        return;
    }
    DrawGraphControls(graph);
    DrawGraphCorners(graph);
    DrawGraphFrame(graph);
}

void DrawGraphStandby(MathObj graph) {
    DrawGraphFrame(graph);
    const std::string padding(STANDBY_PADDING, ' ');
    const std::string text = padding + xGetResString(rid_StandbyString) + padding;
    DrawGraphMessage(text.c_str(), 'c');
    DrawGraphFrameControls(graph);
}

} // namespace qv
