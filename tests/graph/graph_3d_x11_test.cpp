// Solid graphs and graph gestures in real notebook windows: a shaded saddle drawn from the
// idle queue, turned by a drag in its plot area (its picture changes and the stored view is
// still a rotation), a slow one turned as an XOR outline of its box and drawn once at the
// release, a 2-D plot panned by a drag, and the zoom button.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "framework/pixel_format.h"
#include "framework/thin_outlines.h"
#include "gen/rids.h"
#include "graph/animation.h"
#include "graph/depth_sort.h"
#include "graph/graph_controls.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/rotation.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "support/app_display.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/pointer_actions.h"
#include "support/read_pixels.h"
#include "support/thrown_code.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"
#include "x11/window.h"
#include "x11/window_port.h"

// Last: Xlib defines None and Complex.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qv {
namespace {

using test::At;
using test::OnScreen;
using test::PressAndMove;
using test::RangeEnd;
using test::ReadExpr;
using test::Settle;
using test::WhileHandling;
using test::WindowOf;

// A drag as a hand makes it: pressed, moved in steps, released.
void DragScreen(oPoint from, oPoint to) {
    WhileHandling(PressAndMove(from, to, 6) + " mouseup 1");
}

void PressScreen(oPoint p) {
    WhileHandling("mousemove " + At(p) + " mousedown 1 sleep 0.4 mouseup 1");
}

class Graph3DWindows : public test::WindowFixture {
protected:
    void SetUp() override {
        test::WindowFixture::SetUp();
        view = test::NewNotebookDeclaring({"x", "y"});
        ASSERT_NE(view, nullptr);
    }
    void DrawQueued() { test::DrawQueued(*view->notebook); }
    // The graph's plot area (the view's coordinates), scales set.
    oZone PlotArea(MathObj graph) {
        SetCurPort(view);
        GetObjBox(graph);
        SetGraphScales(graph);
        return _graphGeom.plotArea;
    }
    // The lit saddle z = x^2 - y^2 over -1 : 1 in a 300-unit frame, the last row.
    MathObj AddSaddle() {
        MathObj graph = NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("-1...1"), ReadExpr("-1...1"));
        GraphFieldsOf(graph)->frame = oZone{1, 1, 300, 300, 0, 0};
        MathObj saddle = NewDataObj(ReadExpr("(x,y,x^2-y^2)"), ReadExpr("x=-1...1"),
                                    ReadExpr("y=-1...1"), ReadExpr("x"), 4);
        SetOptionValue(ElemOptionsOf(saddle)->popups[OPT_OPTICAL], rid_OpticalMenu, 6);
        AppendRow(saddle, graph);
        AppendRow(graph, view->notebook->root);
        return graph;
    }

    FileView* view = nullptr;
};

// The saddle z = x^2 - y^2, lit: drawn by depth from the idle queue into its picture with at
// least three shades of its surface; a drag across the plot area turns it, the picture
// changes, and the stored view is a rotation other than the one before.
TEST_F(Graph3DWindows, ASaddleIsShadedAndTurnsWhenDragged) {
    Notebook& notebook = *view->notebook;
    MathObj graph = AddSaddle();
    FinishNotebookOpen(view);
    DrawQueued();
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    const oZone plot = PlotArea(graph);
    const oZone frame = _graphGeom.frame;
    std::set<uint32_t> shades;
    int32_t differing = 0;
    std::vector<uint32_t> before;
    for (int32_t y = plot.top; y < plot.bottom; y += 3) {
        for (int32_t x = plot.left; x < plot.right; x += 3) {
            const oColor c = picture->colourAt(x - frame.left, y - frame.top);
            const uint32_t rgb = static_cast<uint32_t>(c.red) << 16 | c.green << 8 | c.blue;
            before.push_back(rgb);
            // Surface pixels: neither paper nor the black of the mesh.
            if (c.red + c.green + c.blue < 3 * 250 && c.red + c.green + c.blue > 60) {
                shades.insert(rgb);
            }
        }
    }
    EXPECT_GE(shades.size(), 3U);
    test::Screenshot("graph-3d-saddle.png");

    const std::array<float, 9> view0 = GraphFieldsOf(graph)->rotation;
    const int32_t cy = (plot.top + plot.bottom) / 2;
    DragScreen(OnScreen(view, oPoint{plot.left + 20, cy}),
               OnScreen(view, oPoint{plot.right - 20, cy}));
    DrawQueued();
    const std::array<float, 9> view1 = GraphFieldsOf(graph)->rotation;
    // Turned by about the dragged fraction of the plot width, in radians: well over a tenth.
    double dot = 0;
    for (size_t k = 0; k < 3; ++k) {
        dot += static_cast<double>(view0[k]) * view1[k];
    }
    EXPECT_GT(std::acos(std::min(dot, 1.0)), 0.3);
    EXPECT_TRUE(RotationUsable(view1));
    EXPECT_TRUE(notebook.changed);
    picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    size_t k = 0;
    for (int32_t y = plot.top; y < plot.bottom; y += 3) {
        for (int32_t x = plot.left; x < plot.right; x += 3) {
            const oColor c = picture->colourAt(x - frame.left, y - frame.top);
            const uint32_t rgb = static_cast<uint32_t>(c.red) << 16 | c.green << 8 | c.blue;
            differing += k < before.size() && before[k] != rgb ? 1 : 0;
            ++k;
        }
    }
    EXPECT_GT(differing, 50);
    test::Screenshot("graph-3d-turned.png");
}

// A clock read two seconds later at every look: every drawing seems slow, so a graph drawn
// under it is not quick.
class SlowClock final : public TickClock {
public:
    uint32_t ticks() override { return now += 200; }
    uint32_t now = 5000;
};

// Looks at a drag from the toolkit's timers, which run inside the drag's own event loop:
// once the pointer has rested at `end` with the button down for three looks, the screen over
// `area` is read back, with the count of scenes drawn and the box outline of the view then.
struct DragWatch {
    oZone area{};
    oPoint end{};
    int32_t restingLooks = 0;
    bool taken = false;
    std::vector<uint32_t> pixels;
    uint64_t scenes = 0;
    BoxOutline outline{};
    XtIntervalId timer = 0;
};

constexpr unsigned long LOOK_EVERY_MS = 100;

void LookAtDrag(XtPointer client, XtIntervalId* /*id*/) {
    auto& watch = *static_cast<DragWatch*>(client);
    watch.timer = 0;
    Display* d = xgGraph.xoDisplay;
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &mask);
    const bool resting = (mask & Button1Mask) != 0 && rootX == watch.end.x && rootY == watch.end.y;
    watch.restingLooks = resting ? watch.restingLooks + 1 : 0;
    if (watch.restingLooks >= 3) {
        watch.pixels = test::ReadScreenPixels(watch.area).rgb;
        watch.scenes = Scenes3DDrawn();
        watch.outline = ComputeBoxOutline();
        watch.taken = true;
        test::Screenshot("graph-3d-slow-dragging.png");
        return;
    }
    watch.timer = XtAppAddTimeOut(xAppContext(), LOOK_EVERY_MS, LookAtDrag, client);
}

double DistanceToSegment(oPoint p, oPoint a, oPoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The outline's strokes: seven through its first eight corners, two through the last three.
std::vector<std::pair<oPoint, oPoint>> Strokes(const BoxOutline& o) {
    std::vector<std::pair<oPoint, oPoint>> strokes;
    for (size_t k = 1; k < o.points.size(); ++k) {
        if (k != 8) {
            strokes.emplace_back(o.points[k - 1], o.points[k]);
        }
    }
    return strokes;
}

// A slow 3-D graph (its drawing takes seconds by the clock) dragged across its plot area:
// while the button is down the screen shows the graph as it was with an XOR outline of the
// box turned as far as the mouse went, nothing else changed and nothing drawn; at the release
// the outline goes and the graph is drawn once, turned.
TEST_F(Graph3DWindows, ASlowGraphDragsAnOutlineOfItsBoxAndIsDrawnOnceAtTheRelease) {
    SlowClock clock;
    const ScopedSeam<TickClock> installed(clock);
    MathObj graph = AddSaddle();
    FinishNotebookOpen(view);
    DrawQueued();
    ASSERT_NE(PixHashGet(graph), nullptr);
    ASSERT_EQ(GraphFieldsOf(graph)->flags & GRAPH_QUICK, 0);
    const oZone plot = PlotArea(graph);
    const oZone frame = _graphGeom.frame;
    const BoxOutline outlineBefore = ComputeBoxOutline();
    const oPoint corner = OnScreen(view, oPoint{frame.left, frame.top});
    const oZone area{corner.x, corner.y, corner.x + frame.width(), corner.y + frame.height(), 0, 0};
    const std::vector<uint32_t> before = test::ReadScreenPixels(area).rgb;
    ASSERT_EQ(before.size(), static_cast<size_t>(area.width()) * area.height());
    const uint64_t scenes = Scenes3DDrawn();
    const std::array<float, 9> view0 = GraphFieldsOf(graph)->rotation;

    // Across and up, so that the box turns about both screen axes.
    const oPoint from = OnScreen(view, oPoint{plot.left + 20, plot.bottom - 20});
    const oPoint to = OnScreen(view, oPoint{(plot.left + plot.right) / 2, plot.top + 40});
    DragWatch watch;
    watch.area = area;
    watch.end = to;
    watch.timer = XtAppAddTimeOut(xAppContext(), LOOK_EVERY_MS, LookAtDrag, &watch);
    WhileHandling(PressAndMove(from, to, 6) + " sleep 2 mouseup 1");
    if (watch.timer != 0) {
        XtRemoveTimeOut(watch.timer);
    }
    ASSERT_TRUE(watch.taken) << "the pointer was never seen resting with the button down";

    // Mid-drag: nothing was drawn, and the pixels that changed are those of the outline.
    EXPECT_EQ(watch.scenes, scenes);
    EXPECT_NE(watch.outline.points, outlineBefore.points);
    std::vector<std::pair<oPoint, oPoint>> strokes;
    for (const auto& [a, b] : Strokes(watch.outline)) {
        strokes.emplace_back(OnScreen(view, a), OnScreen(view, b));
    }
    const double reach = watch.outline.pen + 2;
    const auto changed = [&](int32_t x, int32_t y) {
        const size_t k = static_cast<size_t>((y - area.top) * area.width() + (x - area.left));
        return before[k] != watch.pixels[k];
    };
    ASSERT_EQ(watch.pixels.size(), before.size());
    int32_t differing = 0;
    int32_t stray = 0;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            if (!changed(x, y)) {
                continue;
            }
            ++differing;
            double nearest = 1e9;
            for (const auto& [a, b] : strokes) {
                nearest = std::min(nearest, DistanceToSegment(oPoint{x, y}, a, b));
            }
            stray += nearest > reach ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 200);
    EXPECT_EQ(stray, 0);
    // Along every stroke (inside the frame) the screen shows the line.
    int32_t looked = 0;
    int32_t shown = 0;
    for (const auto& [a, b] : strokes) {
        const int32_t steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 4;
        for (int32_t s = 0; s <= steps; ++s) {
            const oPoint p{a.x + (b.x - a.x) * s / std::max(steps, 1),
                           a.y + (b.y - a.y) * s / std::max(steps, 1)};
            if (p.x < area.left + 3 || p.x >= area.right - 3 || p.y < area.top + 3 ||
                p.y >= area.bottom - 3) {
                continue;
            }
            ++looked;
            bool found = false;
            for (int32_t dy = -2; dy <= 2 && !found; ++dy) {
                for (int32_t dx = -2; dx <= 2 && !found; ++dx) {
                    found = changed(p.x + dx, p.y + dy);
                }
            }
            shown += found ? 1 : 0;
        }
    }
    EXPECT_GT(looked, 50);
    EXPECT_GE(shown * 10, looked * 9) << shown << " of " << looked;

    // At the release: the outline is gone and the graph drawn once, turned.
    DrawQueued();
    EXPECT_EQ(Scenes3DDrawn(), scenes + 1);
    EXPECT_NE(GraphFieldsOf(graph)->rotation, view0);
    EXPECT_TRUE(RotationUsable(GraphFieldsOf(graph)->rotation));
    EXPECT_TRUE(view->notebook->changed);
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    const std::vector<uint32_t> after = test::ReadScreenPixels(area).rgb;
    ASSERT_EQ(after.size(), before.size());
    int32_t unlike = 0;
    int32_t turned = 0;
    for (int32_t y = plot.top; y < plot.bottom; ++y) {
        for (int32_t x = plot.left; x < plot.right; ++x) {
            const size_t k = static_cast<size_t>((y - frame.top) * area.width() + (x - frame.left));
            const oColor c = picture->colourAt(x - frame.left, y - frame.top);
            const unsigned long rgb = static_cast<unsigned long>(c.red) << 16 |
                                      static_cast<unsigned long>(c.green) << 8 | c.blue;
            unlike += (after[k] & 0xFFFFFF) != rgb ? 1 : 0;
            turned += after[k] != before[k] ? 1 : 0;
        }
    }
    EXPECT_EQ(unlike, 0);
    EXPECT_GT(turned, 500);
    test::Screenshot("graph-3d-slow-released.png");
}

// A 2-D plot dragged to the left by a third of its plot width shows ranges a third further
// right; the zoom button then widens 0 : 10 to -5 : 15.
TEST_F(Graph3DWindows, APanShiftsTheRangesAndZoomWidensThem) {
    Notebook& notebook = *view->notebook;
    MathObj graph = NewGraphObj(ReadExpr("-3...3"), ReadExpr("-3...3"));
    GraphFieldsOf(graph)->frame = oZone{1, 1, 352, 300, 0, 0};
    AppendRow(NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=-3...3"), 5), graph);
    AppendRow(graph, notebook.root);
    FinishNotebookOpen(view);
    DrawQueued();
    const oZone plot = PlotArea(graph);
    const int32_t third = (plot.right - plot.left) / 3;
    const double perPixel = _graphGeom.axes[0].perPixel;
    const int32_t cy = (plot.top + plot.bottom) / 2;
    const oPoint from{plot.right - 10, cy};
    DragScreen(OnScreen(view, from), OnScreen(view, oPoint{from.x - third, cy}));
    DrawQueued();
    const double shift = third * perPixel;
    EXPECT_NEAR(RangeEnd(graph, 0, 0), -3 + shift, 0.21);
    EXPECT_NEAR(RangeEnd(graph, 0, 1), 3 + shift, 0.21);
    EXPECT_NEAR(RangeEnd(graph, 1, 0), -3, 0.21);
    test::Screenshot("graph-3d-panned-2d.png");

    // The zoom button on 0 : 10.
    MathObj zoomed = NewGraphObj(ReadExpr("0...10"), ReadExpr("0...10"));
    GraphFieldsOf(zoomed)->frame = oZone{1, 1, 352, 300, 0, 0};
    AppendRow(NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...10"), 5), zoomed);
    AppendRow(zoomed, notebook.root);
    InvalNotebook(&notebook);
    DrawQueued();
    SetCurPort(view);
    GetObjBox(zoomed);
    SetGraphGeometry(zoomed);
    const oZone button = GraphControlButtonRect(1);
    ASSERT_LT(button.left, button.right);
    PressScreen(
        OnScreen(view, oPoint{(button.left + button.right) / 2, (button.top + button.bottom) / 2}));
    DrawQueued();
    EXPECT_DOUBLE_EQ(RangeEnd(zoomed, 0, 0), -5);
    EXPECT_DOUBLE_EQ(RangeEnd(zoomed, 0, 1), 15);
    EXPECT_DOUBLE_EQ(RangeEnd(zoomed, 1, 1), 15);
}

class FakeClock final : public TickClock {
public:
    uint32_t ticks() override { return now; }
    uint32_t now = 5000;
};

// y = a x animated over a = 0 : 1 by 0.25 at a delay of 6: each tenth of a second of the
// fake clock the idle work shows the next frame; after a round the four frames are recorded
// pictures that differ. Save as GIF makes the frames and then says it cannot write the file;
// a press in the frame stops the animation without starting it again.
TEST_F(Graph3DWindows, AnAnimationRecordsItsFramesAndAPressStopsIt) {
    Notebook& notebook = *view->notebook;
    DeclareVar("a", CLASS_VARIABLE, notebook.root);
    MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
    GraphFieldsOf(graph)->frame = oZone{1, 1, 352, 300, 0, 0};
    GraphFieldsOf(graph)->speed.value = 6;
    GraphFieldsOf(graph)->flags |= GRAPH_ANIMATABLE;
    const int32_t at = GraphSettingsIndex(graph) + 2;
    for (const auto& [k, text] : {std::pair{0, "a=0...1"}, {1, "0.25"}, {2, "4"}}) {
        OwnedObj old(DetachSubObj(graph, at + k));
        SetSubObj(graph, at + k, ReadExpr(text));
    }
    AppendRow(NewLineElem(ReadExpr("(x,a*x)"), ReadExpr("x=0...1"), 5), graph);
    AppendRow(graph, notebook.root);
    FinishNotebookOpen(view);
    DrawQueued();
    const oZone plot = PlotArea(graph);
    const oZone frame = _graphGeom.frame;
    {
        FakeClock clock;
        const ScopedSeam<TickClock> installed(clock);
        ASSERT_EQ(test::ThrownCode([&] { RunAnimation(graph); }), 0);
        ASSERT_EQ(AnimatedGraph(), graph);
        EXPECT_EQ(AnimationFrameCount(), 4);
        std::vector<int32_t> shown{AnimationFrameIndex()};
        for (int32_t turn = 0; turn < 4; ++turn) {
            clock.now += 10;
            EXPECT_TRUE(AnimationTick(notebook));
            shown.push_back(AnimationFrameIndex());
            Settle();
        }
        EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 3, 0}));
        // Not yet due: nothing drawn.
        EXPECT_FALSE(AnimationTick(notebook));
        EXPECT_EQ(RecordedFrameCount(), 4);
        test::Screenshot("graph-3d-animation-frame.png");
        // Save as GIF: the frames exist, no writer does.
        EXPECT_EQ(test::ThrownCode([] { SaveAnimation(); }), CantSaveAnimationError);
        EXPECT_EQ(AnimatedGraph(), nullptr);
        ASSERT_EQ(test::ThrownCode([&] { RunAnimation(graph); }), 0);
        ASSERT_EQ(AnimatedGraph(), graph);
    }
    // The real clock again: a press in the frame stops it, and nothing starts it again.
    PressScreen(OnScreen(view, oPoint{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2}));
    EXPECT_EQ(AnimatedGraph(), nullptr);
    for (int32_t turn = 0; turn < 5; ++turn) {
        (void)notebook.idle();
        Settle();
    }
    EXPECT_EQ(AnimatedGraph(), nullptr);
    EXPECT_EQ(AnimationFramesGraph(), graph);
    EXPECT_GT(frame.right, frame.left);
    test::Screenshot("graph-3d-animation-stopped.png");
    // Graph > Stop takes it out of animation mode.
    StopGraphAnimation(graph);
    EXPECT_EQ(GraphFieldsOf(graph)->flags & GRAPH_ANIMATABLE, 0);
}

// On screen a solid graph's mesh goes out as X thin lines, one outline per cell; without its
// mesh it draws none, and a flat graph's surface keeps its 1-pixel mesh lines.
TEST_F(Graph3DWindows, OnlyASolidSurfacesMeshIsDrawnThin) {
    constexpr oColor PAPER{0xFF, 0xFF, 0xFF, 0xFF};
    constexpr oColor INK{0, 0, 0, 0xFF};
    MathObj solid = AddSaddle();
    MathObj flat = NewGraphObj(ReadExpr("-1...1"), ReadExpr("-1...1"));
    GraphFieldsOf(flat)->frame = oZone{1, 1, 300, 300, 0, 0};
    MathObj plane =
        NewDataObj(ReadExpr("(x,y)"), ReadExpr("x=-1...1"), ReadExpr("y=-1...1"), ReadExpr("x"), 3);
    AppendRow(plane, flat);
    AppendRow(flat, view->notebook->root);
    RebuildKnowledge(view->notebook->root);
    // Draws the graph into a white picture; answers the outlines drawn thin and the mesh's
    // black pixels.
    const auto draw = [&](MathObj graph) {
        std::unique_ptr<oPixMap> picture =
            xNewPixMap(oZone{0, 0, 500, 500, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
        SetCurPort(picture.get());
        picture->paintZone(picture->bounds, &PAPER);
        std::copy_n(std::array<int32_t, 4>{0, 0, 500, 500}.begin(), 4,
                    _dispMetrics.begin() + M_ABS_LEFT);
        SetGraphGeometry(graph);
        const uint64_t before = xThinOutlinesDrawn();
        DrawGraphContents(graph);
        int32_t ink = 0;
        for (int32_t y = 0; y < picture->height; ++y) {
            for (int32_t x = 0; x < picture->width; ++x) {
                ink += picture->colourAt(x, y) == INK ? 1 : 0;
            }
        }
        return std::pair<uint64_t, int32_t>{xThinOutlinesDrawn() - before, ink};
    };
    const auto [meshed, meshInk] = draw(solid);
    EXPECT_EQ(meshed, 16U * 16U);
    EXPECT_GT(meshInk, 1000);
    constexpr int32_t MESH_OFF = 1;
    ElemOptions& options = *ElemOptionsOf(GetSubObj(solid, SubObjCount(solid) - 1));
    SetOptionValue(options.popups[OPT_MESH], rid_MeshMenu, MESH_OFF);
    EXPECT_EQ(draw(solid).first, 0U);
    const auto [flatThin, flatInk] = draw(flat);
    EXPECT_EQ(flatThin, 0U);
    EXPECT_GT(flatInk, 100);
}

// Every corner icon, button and separating line of a frame lies inside the frame: drawn into
// a white picture with room around it, no pixel outside the frame is inked, for a plain and
// a solid graph, with the control column and (too short a frame) without it. The resize
// box's lines meet the frame's right and bottom edges.
TEST_F(Graph3DWindows, TheFrameControlsStayInsideTheFrame) {
    constexpr oColor PAPER{0xFF, 0xFF, 0xFF, 0xFF};
    constexpr int32_t MARGIN = 8;
    MathObj solid = AddSaddle();
    MathObj plain = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
    AppendRow(plain, view->notebook->root);
    for (MathObj graph : {plain, solid}) {
        for (const int32_t height : {300, 56}) {
            SCOPED_TRACE(testing::Message()
                         << (graph == solid ? "solid" : "plain") << ", height " << height);
            GraphFieldsOf(graph)->frame = oZone{0, 0, 300, height, 0, 0};
            std::unique_ptr<oPixMap> picture =
                xNewPixMap(oZone{0, 0, 500, 500, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
            SetCurPort(picture.get());
            picture->paintZone(picture->bounds, &PAPER);
            std::copy_n(std::array<int32_t, 4>{MARGIN, MARGIN, 500, 500}.begin(), 4,
                        _dispMetrics.begin() + M_ABS_LEFT);
            SetGraphGeometry(graph);
            const oZone f = _graphGeom.frame;
            ASSERT_LT(f.right + MARGIN, 500);
            ASSERT_LT(f.bottom + MARGIN, 500);
            EXPECT_EQ(GraphControlsHidden(), height == 56);
            DrawGraphFrameControls(graph);
            int32_t outside = 0;
            for (int32_t y = 0; y < f.bottom + MARGIN; ++y) {
                for (int32_t x = 0; x < f.right + MARGIN; ++x) {
                    const bool in = x >= f.left && x < f.right && y >= f.top && y < f.bottom;
                    outside += !in && picture->colourAt(x, y) != PAPER ? 1 : 0;
                }
            }
            EXPECT_EQ(outside, 0);
            // The resize box's top line reaches the right edge, its left line the bottom.
            const int32_t c = _dispMetrics[M_CELL];
            EXPECT_NE(picture->colourAt(f.right - 2, f.bottom - c - 1), PAPER);
            EXPECT_NE(picture->colourAt(f.right - c - 1, f.bottom - 2), PAPER);
        }
    }
}

// The resize box dragged to the frame's top-left corner: the frame shrinks until
// its plot area is 10 pixels wide and high, and no further.
TEST_F(Graph3DWindows, AResizeStopsAtATenPixelPlotArea) {
    Notebook& notebook = *view->notebook;
    MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
    GraphFieldsOf(graph)->frame = oZone{1, 1, 352, 300, 0, 0};
    AppendRow(NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 5), graph);
    AppendRow(graph, notebook.root);
    FinishNotebookOpen(view);
    DrawQueued();
    const oZone before = PlotArea(graph);
    const oZone frame = _graphGeom.frame;
    const int32_t c = _dispMetrics[M_CELL];
    notebook.changed = false;
    DragScreen(OnScreen(view, oPoint{frame.right - c / 2, frame.bottom - c / 2}),
               OnScreen(view, oPoint{frame.left + 5, frame.top + 5}));
    DrawQueued();
    const oZone after = PlotArea(graph);
    EXPECT_LT(after.width(), before.width());
    EXPECT_NEAR(after.width(), 10, 2);
    EXPECT_NEAR(after.height(), 10, 2);
    EXPECT_TRUE(notebook.changed);
    test::Screenshot("graph-3d-resized.png");
}

} // namespace
} // namespace qv
