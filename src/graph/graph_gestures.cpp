/*
 * Turns a press on a graph into one gesture: a control button, a resize, a knife cut, a turn of
 * the 3-D view or a pan. GraphControlClick measures the graph first, because the tests and drags
 * after it read the shared _graphGeom, and then hands the press to the first area that holds it.
 * Changes to the ranges build new end expressions, pass them to the range setters and then have
 * the graph recomputed. An undo save goes before a drag's changes, so that the whole drag is one
 * step.
 */
#include "graph/graph_gestures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/row_controls.h"
#include "framework/at_scope_end.h"
#include "gen/rids.h"
#include "graph/animation.h"
#include "graph/graph_controls.h"
#include "graph/graph_geometry.h"
#include "graph/graph_image.h"
#include "graph/graph_knife.h"
#include "graph/graph_ranges.h"
#include "graph/grid_resample.h"
#include "graph/recompute.h"
#include "graph/rotation.h"
#include "math/error_obj.h"
#include "math/expand.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/key_codes.h"
#include "x11/pane.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// The press turns into a drag once the horizontal and vertical distances add up to more than this:
// 3 and 3 pixels are still a click, 4 and 3 are a drag.
constexpr int32_t MOVED_PIXELS = 6;
constexpr int32_t MOVED_HUNDREDTHS = 25;
constexpr int32_t GESTURE_RES_MATCH = 1;
// Must stay equal to KNIFE_BUTTON in graph_knife.cpp, which uses it to find the same button's
// rectangle.
constexpr int32_t BUTTON_KNIFE = 0;
constexpr int32_t BUTTON_ZOOM = 1;
constexpr int32_t BUTTON_RESOLUTION = 2;
constexpr int32_t BUTTON_DETAILS = 3;
// The smallest plot area a resize leaves, in pixels.
constexpr int32_t MIN_PLOT_PIXELS = 10;

// The range children stand one after another from GraphSettingsIndex: axis 0 is x, 1 is y and 2 is
// z. The result still belongs to the graph, so it must be copied before it goes into a new
// expression.
MathObj RangeChild(MathObj graph, int32_t axis) {
    return GetSubObj(graph, GraphSettingsIndex(graph) + axis);
}

// A copy of one end of a range child; a placeholder range gives null.
MathObj EndOf(MathObj graph, int32_t axis, int32_t end) {
    MathObj range = RangeChild(graph, axis);
    if (range == nullptr || ObjType(range) != OBJ_RANGE || SubObjCount(range) < 2) {
        return nullptr;
    }
    return DupObj(GetSubObj(range, end));
}

// The expression expanded; the expression itself when expanding fails.
MathObj Expanded(MathObj expr) {
    // Copied before the attempt, because expr is handed to ExpandOne and is not used again if that
    // throws. On success the copy goes away with its owner.
    OwnedObj kept(DupObj(expr));
    try {
        ErrorFrame frame;
        MathObj out = ExpandOne(expr);
        return out;
    } catch (const QvError&) {
        ClearErrorObj();
        return kept.release();
    }
}

// Carries a resolution step over to samples the rows already hold: grids are resampled by delta,
// while curves and grid lines are marked to be set up anew.
void AdaptSamples(MathObj theory, int32_t delta) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        switch (ObjType(row)) {
        case OBJ_SURFACE:
            TableResample(row, delta);
            break;
        case OBJ_CONTOUR:
            if (const ElemOptions* o = ElemOptionsOf(row);
                o != nullptr && o->popups[OPT_RESOLUTION].value == GESTURE_RES_MATCH) {
                TableResample(row, delta);
            }
            break;
        case OBJ_CURVE:
        case OBJ_AXES:
            // Sampled again at the new resolution when next drawn.
            if (ObjHandle* buffer = ElemBuffer(row)) {
                SetCurveSamplesState(buffer, SAMPLES_NOT_SET_UP);
            }
            break;
        case OBJ_GRID_LINES:
            for (int32_t k = 0; k < LineTableCapacity(row); ++k) {
                if (ObjHandle* line = LineBuffer(row, k)) {
                    SetCurveSamplesState(line, SAMPLES_NOT_SET_UP);
                }
            }
            break;
        case OBJ_SUB_THEORY:
            AdaptSamples(row, delta);
            break;
        default:
            break;
        }
    }
}

void ZoomAction(MathObj graph, oWidget& /*pane*/) {
    UndoResetSave(graph);
    ZoomGraph(graph, _controlKeyDown != 0 && _optionKeyDown != 0);
}

void DetailsAction(MathObj graph, oWidget& /*pane*/) {
    GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr) {
        return;
    }
    UndoResetSave(graph);
    f->flags ^= GRAPH_DETAILS_SHOWN;
    InvalObj(graph);
    SetNotebookChanged();
    RevealInViews(graph, -1);
}

// Set right before TrackObjDrag, whose action receives the graph and the pane and has no room for
// a direction.
int32_t resolutionDelta = 0;

void ResolutionAction(MathObj graph, oWidget& /*pane*/) {
    UndoResetSave(graph);
    (void)StepGraphResolution(graph, resolutionDelta);
}

// A button of the control column under the point: true when it took the press.
bool GraphButtonClick(MathObj graph, oPoint point, oWidget& pane) {
    const oZone upper = GraphControlButtonRect(BUTTON_RESOLUTION | GRAPH_BUTTON_UPPER);
    const oZone lower = GraphControlButtonRect(BUTTON_RESOLUTION | GRAPH_BUTTON_LOWER);
    if (oPtInZone(upper, point) || oPtInZone(lower, point)) {
        resolutionDelta = oPtInZone(upper, point) ? 1 : -1;
        (void)TrackObjDrag(oPtInZone(upper, point) ? upper : lower, pane, &ResolutionAction, graph);
        return true;
    }
    const oZone knife = GraphControlButtonRect(BUTTON_KNIFE);
    if (oPtInZone(knife, point)) {
        (void)TrackObjDrag(knife, pane, &KnifeButtonAction, graph);
        return true;
    }
    const oZone zoom = GraphControlButtonRect(BUTTON_ZOOM);
    if (oPtInZone(zoom, point)) {
        (void)TrackObjDrag(zoom, pane, &ZoomAction, graph);
        return true;
    }
    const oZone details = GraphControlButtonRect(BUTTON_DETAILS);
    if (oPtInZone(details, point)) {
        (void)TrackObjDrag(details, pane, &DetailsAction, graph);
        return true;
    }
    // The rest of the column swallows the press.
    return !GraphControlsHidden() && oPtInZone(GraphControlColumn(), point);
}

void OrientationAction(MathObj graph, oWidget& /*pane*/) {
    UndoResetSave(graph);
    AutoScaleGraph(graph);
    InvalObj(graph);
    SetDefaultRotation(graph);
    RecomputeGraph(graph, 1);
    SetNotebookChanged();
}

// The sizes of a frame edge of `pixels`: inches with hundredths and centimetres with tenths.
std::string SizingText(int32_t pixels) {
    const int32_t scale = std::max(_dispMetrics[M_SCALE], 1);
    const int32_t points = pixels * FRAME_UNITS_PER_SCALE / scale;
    // A frame unit counts as a 72nd of an inch, and the 36 and 18 round to the nearest step. For
    // 108 units, 10836 / 7200 gives 1 inch and 10836 / 72 - 100 gives 50 hundredths; 1422 / 37
    // gives 38 millimetres, shown as 3.8 cm.
    const int32_t inches = (100 * points + 36) / 7200;
    const int32_t hundredths = (100 * points + 36) / 72 - 100 * inches;
    const int32_t millimetres = (13 * points + 18) / 37;
    std::array<char, 64> text{};
    (void)std::snprintf(text.data(), text.size(), xGetResString(rid_GraphSizingString), inches,
                        hundredths, millimetres / 10, millimetres % 10);
    return text.data();
}

// The XOR feedback of a resize: the new frame and its two sizes.
void DrawResizeFeedback(oWidget& pane, const oZone& frame) {
    // A second call with the same frame takes the first one off again, so a caller must repeat the
    // call with the old frame before changing it.
    const int32_t pen = std::max(_dispMetrics[M_HALF_PEN], 1);
    pane.startInvertLine(pen);
    pane.moveTo(frame.left, frame.top);
    pane.lineTo(frame.right, frame.top);
    pane.lineTo(frame.right, frame.bottom);
    pane.lineTo(frame.left, frame.bottom);
    pane.lineTo(frame.left, frame.top);
    pane.endLine();
    const int32_t font = _textFonts[1];
    const int32_t small = _dispMetrics[M_HALF_CELL];
    pane.drawInvertString(SizingText(frame.width()), font, frame.right + 2 * _dispMetrics[M_SCALE],
                          frame.bottom - small);
    const std::string height = SizingText(frame.height());
    pane.drawInvertString(height, font,
                          frame.right - _dispMetrics[M_UNIT] - pane.stringWidth(height, font),
                          frame.bottom + small);
}

// The resize box: the frame's bottom right follows the mouse, never leaving a plot area
// under 10 pixels; at the release the frame takes the new size and the graph is drawn again.
void ResizeGraph(MathObj graph, oPoint press, oWidget& pane) {
    GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr) {
        return;
    }
    UndoResetSave(graph);
    const oZone start = _graphGeom.frame;
    const oZone plot = _graphGeom.plotArea;
    // Where the press fell, relative to the corner. Keeping this distance stops the corner from
    // jumping to the mouse: pressed at 296 with the edge at 300, a move to 320 puts the edge at
    // 324.
    const oPoint offset{press.x - start.right, press.y - start.bottom};
    // The plot's left side, plus the margin right of the plot, plus 10 pixels. With the plot from
    // 40 to 280 and the frame ending at 300 that is 40 + 20 + 10 = 70.
    const int32_t minRight = plot.left + (start.right - plot.right) + MIN_PLOT_PIXELS;
    const int32_t minBottom = plot.top + (start.bottom - plot.bottom) + MIN_PLOT_PIXELS;
    oZone now = start;
    DrawResizeFeedback(pane, now);
    (void)pane.trackDrag(
        [&](oPoint p) {
            const int32_t right = std::max(minRight, p.x - offset.x);
            const int32_t bottom = std::max(minBottom, p.y - offset.y);
            if (right == now.right && bottom == now.bottom) {
                return;
            }
            DrawResizeFeedback(pane, now);
            now.right = right;
            now.bottom = bottom;
            DrawResizeFeedback(pane, now);
        },
        [&](oPoint) {
            DrawResizeFeedback(pane, now);
            return 1;
        });
    const int32_t unit = _dispMetrics[M_UNIT];
    now.right = std::max(now.left + unit, now.right);
    now.bottom = std::max(now.top + unit, now.bottom);
    if (now.right == start.right && now.bottom == start.bottom) {
        return;
    }
    const int32_t scale = std::max(_dispMetrics[M_SCALE], 1);
    // The pixel from which the stored frame is counted. With one frame unit per pixel, an edge at
    // 60 stored as 10 gives 50, and a new right edge at 350 is then stored as 300.
    const int32_t left = start.left - f->frame.left * scale / FRAME_UNITS_PER_SCALE;
    const int32_t top = start.top - f->frame.top * scale / FRAME_UNITS_PER_SCALE;
    f->frame = oZone{1,
                     1,
                     (now.right - left) * FRAME_UNITS_PER_SCALE / scale,
                     (now.bottom - top) * FRAME_UNITS_PER_SCALE / scale,
                     0,
                     0};
    DeDrawGraph(graph, 0);
    InvalObj(graph);
    // Must follow DeDrawGraph, which clears this flag in mode 0.
    f->flags |= GRAPH_DRAW_REQUESTED;
    SetNotebookChanged();
}

// A 2-D press in the plot area: the ranges follow the drag. A quick graph is drawn at every
// move; a slow one once, at the release.
void PanGraph(MathObj graph, oPoint press, oWidget& pane) {
    const GraphFields* f = GraphFieldsOf(graph);
    const bool quick = f != nullptr && (f->flags & GRAPH_QUICK) != 0;
    const int32_t pressTime = xTickCount();
    bool moved = false;
    oPoint last = press;
    // The scales are taken afresh for each step, since drawing in between may have measured the
    // graph in another view. The plot follows the mouse: 20 pixels to the right at 0.05 units each
    // shift the x range by -1, from 0..10 to -1..9. Vertical pixels grow downwards, so y takes the
    // opposite sign.
    auto shift = [&](oPoint from, oPoint to) {
        SetGraphScales(graph);
        ShiftGraphRanges(graph, (from.x - to.x) * _graphGeom.axes[0].perPixel,
                         (to.y - from.y) * _graphGeom.axes[1].perPixel);
    };
    (void)pane.trackDrag(
        [&](oPoint p) {
            // Once set, moved stays set, so dragging back to the starting point does not turn the
            // gesture into a click.
            moved = moved || std::abs(p.x - press.x) + std::abs(p.y - press.y) > MOVED_PIXELS ||
                    xTickCount() - pressTime > MOVED_HUNDREDTHS;
            if (!moved || !quick || (p.x == last.x && p.y == last.y)) {
                return;
            }
            shift(last, p);
            ResetGraphSamples(graph);
            ImageOneGraph(graph);
            last = p;
        },
        [&](oPoint p) {
            // For a slow graph last is still the press, so this applies the whole drag at once;
            // for a quick one it adds what came after the last move drawn.
            if (moved && (p.x != last.x || p.y != last.y)) {
                shift(last, p);
            }
            if (!moved) {
                FlushKnowledge();
            }
            return 1;
        });
    // A click on a graph in animation mode starts its animation.
    if (!moved && f != nullptr && (f->flags & GRAPH_ANIMATABLE) != 0) {
        try {
            ErrorFrame frame;
            RunAnimation(graph);
        } catch (const QvError& e) {
            (void)xErrorAlert(e.code);
        }
        return;
    }
    // Also reached by a plain click on a graph that is not animatable, which therefore computes it
    // again.
    RecomputeGraph(graph, 1);
}

} // namespace

// All four new ends are built before the graph is touched. Both ends of an axis get the same
// amount, which keeps its width; if one range has no ends, neither axis moves.
void ShiftGraphRanges(MathObj graph, double dx, double dy) {
    MathObj ends[4] = {};
    const double by[2] = {dx, dy};
    for (int32_t axis = 0; axis < 2; ++axis) {
        for (int32_t end = 0; end < 2; ++end) {
            MathObj old = EndOf(graph, axis, end);
            if (old == nullptr) {
                for (MathObj e : ends) {
                    DisposeObj(e);
                }
                return;
            }
            ends[2 * axis + end] = NewSumObj(old, NewRealObj(by[axis]));
        }
    }
    const BuiltTheoryScope scope(graph);
    SetGraphRanges(graph, ends[0], ends[1], ends[2], ends[3]);
}

// Measures the graph first to find ranges whose ends are equal, since a width of 0 would give
// nothing to zoom by. The new ends are then built from the range expressions, not from the
// measured numbers.
void ZoomGraph(MathObj graph, bool zoomIn) {
    try {
        ErrorFrame frame;
        SetGraphScales(graph);
    } catch (const QvError& e) {
        if (e.code != GraphRangeZeroError) {
            throw;
        }
        ClearErrorObj();
        // Equal ends: the widened ranges are written first.
        const auto& a = _graphGeom.axes;
        if (_graphGeom.is3D) {
            SetGraphRanges3(graph, NewRealObj(a[0].low), NewRealObj(a[0].high),
                            NewRealObj(a[1].low), NewRealObj(a[1].high), NewRealObj(a[2].low),
                            NewRealObj(a[2].high));
        } else {
            SetGraphRanges(graph, NewRealObj(a[0].low), NewRealObj(a[0].high), NewRealObj(a[1].low),
                           NewRealObj(a[1].high));
        }
        RecomputeGraph(graph, 1);
    }
    const int32_t axes = ObjType(graph) == OBJ_GRAPH_3D ? 3 : 2;
    MathObj ends[6] = {};
    for (int32_t axis = 0; axis < axes; ++axis) {
        MathObj low = EndOf(graph, axis, 0);
        MathObj high = EndOf(graph, axis, 1);
        if (low == nullptr || high == nullptr) {
            DisposeObj(low);
            DisposeObj(high);
            for (MathObj e : ends) {
                DisposeObj(e);
            }
            return;
        }
        // Out: d = (high - low) / 2, ends low - d and high + d. In: d = (low - high) / 4.
        MathObj d = zoomIn ? NewQuotientObj(NewDiffObj(DupObj(low), DupObj(high)), NewIntObj(4))
                           : NewQuotientObj(NewDiffObj(DupObj(high), DupObj(low)), NewIntObj(2));
        // Out, 0..10 has d = 5 and becomes -5..15. In, d = (0 - 10) / 4 = -2.5 and the same two
        // formulas give 2.5..7.5. The low end takes a copy of d because the high end uses up d
        // itself.
        ends[2 * axis] = Expanded(NewDiffObj(low, DupObj(d)));
        ends[2 * axis + 1] = Expanded(NewSumObj(high, d));
    }
    {
        const BuiltTheoryScope scope(graph);
        if (axes == 3) {
            SetGraphRanges3(graph, ends[0], ends[1], ends[2], ends[3], ends[4], ends[5]);
        } else {
            SetGraphRanges(graph, ends[0], ends[1], ends[2], ends[3]);
        }
    }
    RecomputeGraph(graph, 1);
}

bool StepGraphResolution(MathObj graph, int32_t delta) {
    GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr) {
        return false;
    }
    const int32_t next = f->exponent + delta;
    SetNotebookChanged();
    // At 10 a step of 1 gives 11, is clamped back to 10 and returns false before any samples or
    // pictures are touched.
    if (next < 0 || next > MAX_GRAPH_EXPONENT) {
        f->exponent = static_cast<uint8_t>(std::clamp(next, 0, MAX_GRAPH_EXPONENT));
        return false;
    }
    f->exponent = static_cast<uint8_t>(next);
    AdaptSamples(graph, delta);
    DeDrawGraph(graph, 0);
    return true;
}

bool GraphControlClick(MathObj graph, oPoint point, oWidget& pane) {
    // The press selects nothing; Start Animation still knows which graph the user means.
    NoteGraphPressed(graph);
    // The geometry is worked out from the box in the display metrics, so the box must be fetched
    // first.
    GetObjBox(graph);
    SetGraphGeometry(graph);
    if (GraphButtonClick(graph, point, pane)) {
        return true;
    }
    const oZone frame = _graphGeom.frame;
    if (!oPtInZone(frame, point)) {
        return false;
    }
    const int32_t c = _dispMetrics[M_CELL];
    // Three corners of the frame hold boxes one M_CELL wide: properties at the top left, resizing
    // at the bottom right and, in 3-D, orientation at the bottom left. In a frame so small that
    // they overlap, resizing is tested first.
    const oZone properties{frame.left, frame.top, frame.left + c, frame.top + c, 0, 0};
    const oZone resize{frame.right - c, frame.bottom - c, frame.right, frame.bottom, 0, 0};
    if (oPtInZone(resize, point)) {
        StopAnimation();
        ResizeGraph(graph, point, pane);
        return true;
    }
    if (oPtInZone(properties, point)) {
        // The properties icon selects the graph.
        return false;
    }
    // Comes after the properties test, so that selecting the graph leaves a running animation
    // alone.
    StopAnimation();
    // The pan and the knife turn pixels or grid points into range units with these scales. A range
    // with equal ends throws here, before the gesture starts.
    SetGraphScales(graph);
    const oZone orientation{frame.left, frame.bottom - c, frame.left + c, frame.bottom, 0, 0};
    if (_graphGeom.is3D && oPtInZone(orientation, point)) {
        (void)TrackObjDrag(orientation, pane, &OrientationAction, graph);
        return true;
    }
    // Every gesture is one step for Undo, also each cut of a knife kept armed.
    UndoResetSave(graph);
    GraphFields* f = GraphFieldsOf(graph);
    if (f != nullptr && (f->flags & GRAPH_KNIFE_ARMED) != 0) {
        // A knife armed for one gesture is put away after it, also when the cut fails.
        const AtScopeEnd putAway([&] {
            if ((f->flags & GRAPH_KNIFE_KEPT) == 0) {
                f->flags &= static_cast<uint8_t>(~GRAPH_KNIFE_ARMED);
                RedrawKnifeButton(graph, pane);
            }
        });
        if (_graphGeom.is3D) {
            Knife3DClick(graph, point, pane);
        } else {
            Knife2DClick(graph, point, pane);
        }
        return true;
    }
    if (_graphGeom.is3D) {
        RotateGraphClick(graph, point, pane);
    } else {
        PanGraph(graph, point, pane);
    }
    return true;
}

} // namespace qv
