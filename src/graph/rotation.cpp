/*
 * Turns mouse drags into rotations of a graph's 3x3 view matrix, held row by row. A click on a
 * graph with the quick flag redraws the graph at each move and may leave it spinning, which
 * SpinGraphStep then advances one step per call. Other graphs show only an inverted box outline
 * during the drag and take the new view on release. Both ways share one gesture state and the
 * current graph geometry, so the geometry must be set to the gesture's graph before a rotation is
 * computed.
 */
#include "graph/rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "display/disp_metrics.h"
#include "graph/graph_geometry.h"
#include "graph/graph_image.h"
#include "graph/plot_coords.h"
#include "math/knowledge.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "x11/key_codes.h"
#include "x11/pane.h"

namespace qv {
namespace {

constexpr double FREE_MODE_TILT = 0.01;
constexpr int32_t MOVED_PIXELS = 6;
constexpr int32_t MAX_VELOCITY = 100;
constexpr double ALIGNED_WITHIN = 0.033;
constexpr double STEPS_PER_PI = 12;
// The odd power keeps the sign of m[8] and fades quickly away from 1: 0.99 gives about 0.86, but
// 0.8 only about 0.035.
constexpr int32_t Z_POWER = 15;
constexpr int32_t CORNERS = 8;

// The gesture in progress, plus what outlives it: a spin goes on from the last point and velocity
// after the button is released.
struct Gesture {
    MathObj graph = nullptr;
    oPoint last{};
    bool moved = false;
    oPoint velocity{};
    MathObj spinning = nullptr;
    BoxOutline outline{};
};
Gesture state;

double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Returns false and leaves the row untouched when its length is zero or not finite, which spares
// the caller a division that would spoil the matrix.
bool Normalise(double* r) {
    const double n = std::sqrt(Dot(r, r));
    if (!(n > 0) || !std::isfinite(n)) {
        return false;
    }
    for (int32_t k = 0; k < 3; ++k) {
        r[k] /= n;
    }
    return true;
}

bool FreeMode() {
    return _controlKeyDown != 0 && _optionKeyDown != 0;
}

ViewMatrix CurrentView() {
    return _graphGeom.rotation;
}

void SetView(const ViewMatrix& m) {
    _graphGeom.rotation = m;
}

// Rows a and b turned by angle t in their plane: a' = cos a + sin b, b' = cos b - sin a.
void TurnRows(ViewMatrix& m, int32_t a, int32_t b, double t) {
    const double c = std::cos(t);
    const double s = std::sin(t);
    for (int32_t k = 0; k < 3; ++k) {
        const double u = m[static_cast<size_t>(3 * a + k)];
        const double v = m[static_cast<size_t>(3 * b + k)];
        m[static_cast<size_t>(3 * a + k)] = c * u + s * v;
        m[static_cast<size_t>(3 * b + k)] = c * v - s * u;
    }
}

oPoint Clamped(oPoint v) {
    return oPoint{std::min(v.x, MAX_VELOCITY), std::min(v.y, MAX_VELOCITY)};
}

// The line inverts pixels, so drawing the same outline a second time erases it. The first eight
// points form one path and the last three another.
void DrawBoxOutline(oWidget& pane, const BoxOutline& o) {
    pane.startInvertLine(o.pen);
    pane.moveTo(o.points[0].x, o.points[0].y);
    for (size_t k = 1; k < CORNERS; ++k) {
        pane.lineTo(o.points[k].x, o.points[k].y);
    }
    pane.moveTo(o.points[CORNERS].x, o.points[CORNERS].y);
    pane.lineTo(o.points[CORNERS + 1].x, o.points[CORNERS + 1].y);
    pane.lineTo(o.points[CORNERS + 2].x, o.points[CORNERS + 2].y);
    pane.endLine();
}

// Distance is the sum of both axes: 4 across and 3 down makes 7 and counts as a move, 3 and 3 does
// not.
bool Moved(oPoint from, oPoint to) {
    return std::abs(to.x - from.x) + std::abs(to.y - from.y) > MOVED_PIXELS;
}

void RotateGraphTo(oPoint point) {
    // The velocity must be taken before the last point is overwritten below.
    state.velocity = Clamped(oPoint{point.x - state.last.x, point.y - state.last.y});
    ViewMatrix m = CurrentView();
    RotateView(m, state.last, point, _graphGeom.plotArea, FreeMode());
    state.last = point;
    // The view is stored in the graph before imaging, and the draw request is set so that the
    // picture is made from the new rotation.
    StoreRotation(state.graph, m);
    SetView(m);
    if (GraphFields* f = GraphFieldsOf(state.graph)) {
        f->flags |= GRAPH_DRAW_REQUESTED;
    }
    ImageOneGraph(state.graph);
    // Drawing moved the geometry to each view in turn; the gesture goes on in this graph's.
    SetGraphScales(state.graph);
}

} // namespace

// Gram-Schmidt on the rows: the first keeps its direction, the second loses its part along the
// first, and the third is rebuilt from their cross product. It stops early if either of the first
// two has no usable length.
void Orthonormalise(ViewMatrix& m) {
    double* r0 = m.data();
    double* r1 = m.data() + 3;
    double* r2 = m.data() + 6;
    if (!Normalise(r0)) {
        return;
    }
    const double d = Dot(r1, r0);
    for (int32_t k = 0; k < 3; ++k) {
        r1[k] -= d * r0[k];
    }
    if (!Normalise(r1)) {
        return;
    }
    // The third row keeps its side: a rotation stays a rotation, a mirror a mirror.
    const double c[3] = {r0[1] * r1[2] - r0[2] * r1[1], r0[2] * r1[0] - r0[0] * r1[2],
                         r0[0] * r1[1] - r0[1] * r1[0]};
    const double side = Dot(c, r2) < 0 ? -1 : 1;
    for (int32_t k = 0; k < 3; ++k) {
        r2[k] = side * c[k];
    }
}

void RotateView(ViewMatrix& m, oPoint from, oPoint to, const oZone& plot, bool freeMode) {
    // The lower bound of 1 avoids dividing by zero for an empty plot area. A drag across the full
    // width or height corresponds to one radian in the terms scaled by it.
    const double w = std::max(1, plot.right - plot.left);
    const double h = std::max(1, plot.bottom - plot.top);
    const double t2 = (from.y - to.y) / h;
    if (freeMode || std::fabs(m[2]) >= FREE_MODE_TILT) {
        const double t1 = (to.x - from.x) / w;
        // r0 and r2 turn about the screen's vertical, then r1 and the turned r2 about its
        // horizontal.
        const double c = std::cos(t1);
        const double s = std::sin(t1);
        for (size_t k = 0; k < 3; ++k) {
            const double r0 = m[k];
            const double r2 = m[6 + k];
            m[k] = c * r0 - s * r2;
            m[6 + k] = s * r0 + c * r2;
        }
        TurnRows(m, 1, 2, t2);
        return;
    }
    // Here the turn mixes only the first two columns and then rows 1 and 2, so m[2] keeps its
    // value and an upright z axis stays upright from step to step.
    const int32_t cx = (plot.left + plot.right) / 2;
    const int32_t cy = (plot.top + plot.bottom) / 2;
    // Brings the angle about the plot's centre into the half turn either way, so crossing the left
    // side stays a small step: from 3.0 to -3.0 gives -6 + 6.28, about 0.28.
    double delta = std::atan2(to.y - cy, to.x - cx) - std::atan2(from.y - cy, from.x - cx) +
                   2 * std::numbers::pi;
    while (delta > std::numbers::pi) {
        delta -= 2 * std::numbers::pi;
    }
    // Near the centre a few pixels can swing the angle widely, so one step is held to a radian.
    delta = std::clamp(delta, -1.0, 1.0);
    // The circular part counts only when the view looks nearly along the z axis.
    const double t1 = m[5] * (to.x - from.x) / w - std::pow(m[8], Z_POWER) * delta;
    const double c = std::cos(t1);
    const double s = std::sin(t1);
    for (size_t k = 0; k < 3; ++k) {
        const double a = c * m[3 * k] - s * m[3 * k + 1];
        const double b = c * m[3 * k + 1] + s * m[3 * k];
        m[3 * k] = a;
        m[3 * k + 1] = b;
    }
    TurnRows(m, 1, 2, t2);
}

// Works on its own copy of the matrix, so the caller's stays as it was. Straightening the rows
// first removes the rounding errors that repeated small turns add up.
void StoreRotation(MathObj graph, ViewMatrix m) {
    Orthonormalise(m);
    GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr) {
        return;
    }
    for (size_t k = 0; k < m.size(); ++k) {
        f->rotation[k] = static_cast<float>(m[k]);
    }
}

BoxOutline ComputeBoxOutline() {
    const ViewMatrix& m = _graphGeom.rotation;
    const auto& axes = _graphGeom.axes;
    std::array<oPoint, CORNERS> corner{};
    // Bits 0, 1 and 2 of a corner's number select the high end of the first, second and third
    // axis, so corner 5 is high, low, high.
    for (int32_t i = 0; i < CORNERS; ++i) {
        double px = 0;
        double py = 0;
        ProjectWorld((i & 1) != 0 ? axes[0].high : axes[0].low,
                     (i & 2) != 0 ? axes[1].high : axes[1].low,
                     (i & 4) != 0 ? axes[2].high : axes[2].low, px, py);
        // Converting a double beyond the int32 range is undefined, so far-off projections are
        // limited first.
        const double limit = 1e6;
        corner[static_cast<size_t>(i)] =
            oPoint{static_cast<int32_t>(std::clamp(px, -limit, limit)),
                   static_cast<int32_t>(std::clamp(py, -limit, limit))};
    }
    const int32_t d = (m[6] < 0 ? 1 : 0) + (m[7] < 0 ? 2 : 0) + (m[8] < 0 ? 4 : 0);
    // Neighbours within each path differ in one bit, so the lines follow the nine box edges that
    // avoid corner 0. XOR with d mirrors the path to suit the signs of the third row: d = 5 turns
    // corner 7 into 2 and leaves out corner 5.
    constexpr std::array<int32_t, 11> ORDER = {7, 6, 4, 5, 7, 3, 1, 5, 3, 2, 6};
    BoxOutline o;
    for (size_t k = 0; k < ORDER.size(); ++k) {
        o.points[k] = corner[static_cast<size_t>(d ^ ORDER[k])];
    }
    if (std::fabs(m[2]) >= FREE_MODE_TILT) {
        o.pen = 1;
        return o;
    }
    // Tests whether an angle lies within about half a degree of a multiple of 15 degrees: ratio 1
    // is 45 degrees, exactly 3 steps. An infinite ratio counts as 90 degrees, while 0/0 fails the
    // finite test.
    auto aligned = [](double ratio) {
        const double a = std::atan(ratio) * STEPS_PER_PI / std::numbers::pi;
        return std::isfinite(a) && std::fabs(a - std::round(a)) <= ALIGNED_WITHIN;
    };
    const int32_t n = (aligned(m[0] / m[1]) ? 1 : 0) + (aligned(m[5] / m[8]) ? 1 : 0);
    // The pen thickness shows the user how many of the two angles are aligned: 4 for both, 2 for
    // one, 1 for none.
    o.pen = n == 2 ? 4 : n == 1 ? 2 : 1;
    return o;
}

void RotateGraphClick(MathObj graph, oPoint point, oWidget& pane) {
    state.graph = graph;
    state.last = point;
    state.moved = false;
    state.velocity = oPoint{};
    const oPoint press = point;
    const GraphFields* f = GraphFieldsOf(graph);
    const bool quick = f != nullptr && (f->flags & GRAPH_QUICK) != 0;
    if (quick) {
        (void)pane.trackDrag(
            [&](oPoint p) {
                // Once the threshold is passed the flag stays set, so dragging back near the press
                // point still rotates.
                state.moved = state.moved || Moved(press, p);
                if (state.moved && (p.x != state.last.x || p.y != state.last.y)) {
                    RotateGraphTo(p);
                }
            },
            [&](oPoint p) {
                if (state.moved) {
                    SetNotebookChanged();
                    // The release continues by the last velocity instead of using the release
                    // point, which keeps that velocity for the spin.
                    p = oPoint{state.last.x + state.velocity.x, state.last.y + state.velocity.y};
                } else {
                    FlushKnowledge();
                }
                RotateGraphTo(p);
                // Only a drag that was still fast enough at its last step leaves the graph
                // spinning.
                if (state.moved && std::abs(state.velocity.x) + std::abs(state.velocity.y) >=
                                       _dispMetrics[M_SCALE]) {
                    state.spinning = graph;
                }
                return 1;
            });
        return;
    }
    state.outline = ComputeBoxOutline();
    DrawBoxOutline(pane, state.outline);
    // The drag accumulates in this local matrix, and the graph's stored rotation changes only on
    // release.
    ViewMatrix m = CurrentView();
    (void)pane.trackDrag(
        [&](oPoint p) {
            state.moved = state.moved || Moved(press, p);
            if (!state.moved || (p.x == state.last.x && p.y == state.last.y)) {
                return;
            }
            // The old outline must be erased with its own points before the view changes and a new
            // one replaces it.
            DrawBoxOutline(pane, state.outline);
            RotateView(m, state.last, p, _graphGeom.plotArea, FreeMode());
            Orthonormalise(m);
            SetView(m);
            state.outline = ComputeBoxOutline();
            DrawBoxOutline(pane, state.outline);
            state.last = p;
        },
        [&](oPoint) {
            DrawBoxOutline(pane, state.outline);
            if (!state.moved) {
                FlushKnowledge();
            }
            StoreRotation(graph, m);
            DeDrawGraph(graph, 1);
            SetNotebookChanged();
            return 1;
        });
}

// Advances the spin by one step and returns false when there is nothing to spin. The target is the
// last point plus the velocity, so RotateGraphTo derives the same velocity again and the motion
// carries on.
bool SpinGraphStep() {
    MathObj graph = state.spinning;
    if (graph == nullptr) {
        return false;
    }
    const GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr || (f->flags & GRAPH_QUICK) == 0) {
        state.spinning = nullptr;
        return false;
    }
    state.graph = graph;
    SetGraphScales(graph);
    RotateGraphTo(oPoint{state.last.x + state.velocity.x, state.last.y + state.velocity.y});
    // The flag is read again because it may have changed while the step was drawn.
    if ((GraphFieldsOf(graph)->flags & GRAPH_QUICK) == 0) {
        state.spinning = nullptr;
    }
    return true;
}

MathObj SpinningGraph() {
    return state.spinning;
}

void StopSpin() {
    state.spinning = nullptr;
}

} // namespace qv
