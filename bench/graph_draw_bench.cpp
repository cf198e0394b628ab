// One graph computed from the draw queue into its cached picture: a 600 x 400 pixel frame
// with the curve (x, sin(x)*x^2+exp(-x/3)), two axes with their ticks and labels and a grid
// in each direction. Beside it the least an Xlib program does for such a plot: 1,000 samples
// as one polyline, a frame, two axes and 20 labels, into a pixmap. Both wait for the server;
// the ratio is the project's time over the plain drawing's, the two timed in turns. Needs an X
// display (xvfb-run).

#include "graph/graph_draw.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "bench_notebook.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/pix_hash.h"
#include "framework/colour.h"
#include "framework/pixel_format.h"
#include "graph/graph_geometry.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

// Times two renderings of one plot against each other, turn by turn in one benchmark loop. The
// graph object is built once, put into the notebook and drawn anew in each pass into a fresh
// pixmap, which is then handed to the picture cache. PlainXlibPlot keeps its pixmap, graphics
// context and point buffer from pass to pass and repaints them. The project's side works through
// globals (the current port, _dispMetrics, _graphGeom, _updateBox), so the order of its steps
// matters.
constexpr int32_t WIDTH = 600;
constexpr int32_t HEIGHT = 400;
constexpr int32_t SAMPLES = 1000;
constexpr int32_t LABELS = 20;
constexpr double LOW = -5;
constexpr double HIGH = 5;

using bench::BoundName;
using bench::RangeEquation;

// Builds a 2 by 1 matrix with a on top; the rows below use it for a point, first coordinate first.
MathObj Pair(MathObj a, MathObj b) {
    MathObj v = NewMatrixObj(2, 1);
    SetSubObj(v, 0, a);
    SetSubObj(v, 1, b);
    return v;
}

// sin(x)*x^2+exp(-x/3)
MathObj CurveValue() {
    return NewSumObj(
        NewProductObj(NewFunctionCallObj(SIN_CODE, BoundName("x")), NewSquareObj(BoundName("x"))),
        NewFunctionCallObj(EXP_CODE, NewNegObj(NewQuotientObj(BoundName("x"), NewThreeObj()))));
}

// The least an Xlib program does for the same plot: no sampling refinement, no tick choice,
// no error frame.
class PlainXlibPlot {
public:
    // Members are initialised in the order of their declaration: the pixmap needs d, and the
    // context needs the pixmap. The points are allocated here, so draw() never pays for memory.
    PlainXlibPlot()
        : d(xgGraph.xoDisplay)
        , pixmap(XCreatePixmap(d, DefaultRootWindow(d), WIDTH, HEIGHT,
                               static_cast<unsigned>(DefaultDepth(d, 0))))
        , gc(XCreateGC(d, pixmap, 0, nullptr))
        , points(SAMPLES) {}
    // The display is borrowed from xgGraph and stays open.
    ~PlainXlibPlot() {
        XFreeGC(d, gc);
        XFreePixmap(d, pixmap);
    }
    // A copy would free the same pixmap and context a second time.
    PlainXlibPlot(const PlainXlibPlot&) = delete;
    PlainXlibPlot& operator=(const PlainXlibPlot&) = delete;
    PlainXlibPlot(PlainXlibPlot&&) = delete;
    PlainXlibPlot& operator=(PlainXlibPlot&&) = delete;

    void draw() {
        // A new pixmap has undefined contents and a used one holds the last pass, so the white
        // fill comes first.
        XSetForeground(d, gc, WhitePixel(d, 0));
        XFillRectangle(d, pixmap, gc, 0, 0, WIDTH, HEIGHT);
        XSetForeground(d, gc, BlackPixel(d, 0));
        // XDrawRectangle reaches one pixel beyond the given width and height; the -1 keeps the
        // right and bottom edges inside.
        XDrawRectangle(d, pixmap, gc, 0, 0, WIDTH - 1, HEIGHT - 1);
        XDrawLine(d, pixmap, gc, 0, HEIGHT / 2, WIDTH, HEIGHT / 2);
        XDrawLine(d, pixmap, gc, WIDTH / 2, 0, WIDTH / 2, HEIGHT);
        for (int32_t i = 0; i < SAMPLES; ++i) {
            // Dividing by SAMPLES - 1 puts samples on both ends: i = 0 gives -5 and i = 999 gives
            // 5.
            const double x = LOW + (HIGH - LOW) * i / (SAMPLES - 1);
            const double y = std::sin(x) * x * x + std::exp(-x / 3);
            // The pixmap's height spans 60 units with zero in the middle, and pixel rows grow
            // downwards. At x = -5, y is about 29.27, so the row is 200 - 195.1, rounded to 5.
            points[static_cast<size_t>(i)] =
                XPoint{static_cast<short>(i * (WIDTH - 1) / (SAMPLES - 1)),
                       static_cast<short>(std::lround(HEIGHT / 2.0 - y * HEIGHT / 60))};
        }
        XDrawLines(d, pixmap, gc, points.data(), SAMPLES, CoordModeOrigin);
        std::array<char, 16> text{};
        for (int32_t k = 0; k < LABELS; ++k) {
            // Labels run from -10 at pixel 0 to 9 at pixel 570. XDrawString takes a length, not a
            // terminated string, hence n.
            const int n = std::snprintf(text.data(), text.size(), "%d", k - LABELS / 2);
            XDrawString(d, pixmap, gc, k * WIDTH / LABELS, HEIGHT / 2 + 12, text.data(), n);
        }
        // Xlib only queues the calls above; without this round trip the clock could stop before
        // the server has drawn.
        XSync(d, False);
    }

private:
    Display* d;
    Pixmap pixmap;
    GC gc;
    std::vector<XPoint> points;
};

template <class F>
double Milliseconds(F run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Without a display it returns before anything here uses xgGraph.
void BM_GraphFromTheQueueIntoItsPicture(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    const bench::BenchNotebook notebook;
    DeclareVar("y", CLASS_VARIABLE, notebook.root());
    std::unique_ptr<oPixMap> sizing =
        xNewPixMap(oZone{0, 0, 1, 1, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    SetCurPort(sizing.get());
    const int32_t unit = _dispMetrics[M_SCALE];
    MathObj graph = NewGraphObj(NewRangeObj(NewRealObj(LOW), NewRealObj(HIGH)),
                                NewRangeObj(NewRealObj(-30), NewRealObj(30)));
    // Pixels are turned into frame units by the scale just read. Multiplying before dividing keeps
    // more precision; the frame_px counter shows the width that results.
    GraphFieldsOf(graph)->frame = oZone{
        0, 0, WIDTH * FRAME_UNITS_PER_SCALE / unit, HEIGHT * FRAME_UNITS_PER_SCALE / unit, 0, 0};
    // The two grid rows share the point (x, y) and differ in which range comes first, one for each
    // direction.
    AppendRow(NewRElem(Pair(BoundName("x"), BoundName("y")), RangeEquation("x", LOW, HIGH),
                       RangeEquation("y", -30, 30), NewZeroObj()),
              graph);
    AppendRow(NewRElem(Pair(BoundName("x"), BoundName("y")), RangeEquation("y", -30, 30),
                       RangeEquation("x", LOW, HIGH), NewZeroObj()),
              graph);
    // The axes hold one coordinate at zero while the other runs, and that running variable is also
    // passed for the labels.
    AppendRow(NewXElem(Pair(BoundName("x"), NewZeroObj()), RangeEquation("x", LOW, HIGH),
                       BoundName("x"), 5),
              graph);
    AppendRow(NewXElem(Pair(NewZeroObj(), BoundName("y")), RangeEquation("y", -30, 30),
                       BoundName("y"), 5),
              graph);
    AppendRow(NewLineElem(Pair(BoundName("x"), CurveValue()), RangeEquation("x", LOW, HIGH), 5),
              graph);
    // The graph joins the notebook with all its rows in place, and the knowledge is rebuilt over
    // the finished tree.
    AppendRow(graph, notebook.root());
    RebuildKnowledge(notebook.root());
    auto& m = _dispMetrics;
    PlainXlibPlot plain;
    double ours = 0;
    double theirs = 0;
    int64_t runs = 0;
    const auto draw = [&] {
        // Samples kept from the last pass would spare this one the work of computing the curve.
        ResetGraphSamples(graph);
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = WIDTH + 2 * unit;
        m[M_ABS_BOTTOM] = HEIGHT + 2 * unit;
        // The first call finds the frame, which gives the pixmap its size; the second, below,
        // follows the change of port.
        SetGraphGeometry(graph);
        // A copy, so the pixmap, the update box and the erasing share one zone whatever the second
        // call writes to _graphGeom.
        const oZone frame = _graphGeom.frame;
        std::unique_ptr<oPixMap> picture =
            xNewPixMap(frame, _screenResolution, OCC_DISPLAY | OCC_COLOR);
        SetCurPort(picture.get());
        // Sets the same bounds again now that the port has changed. This relies on the left, top,
        // right and bottom slots being adjacent in that order.
        std::copy_n(std::array<int32_t, 4>{0, 0, WIDTH + 2 * unit, HEIGHT + 2 * unit}.begin(), 4,
                    m.begin() + M_ABS_LEFT);
        _updateBox = frame;
        picture->eraseZone(frame);
        SetGraphGeometry(graph);
        DrawGraphContents(graph);
        XSync(xgGraph.xoDisplay, False);
        // Ownership passes to the cache under the graph's key, and that hand-over is part of the
        // measured time.
        PixHashPut(graph, std::move(picture));
    };
    for (auto _ : state) {
        // The two take turns, so a burst of load falls on both.
        ours += Milliseconds(draw);
        theirs += Milliseconds([&] { plain.draw(); });
        ++runs;
    }
    // The framework's own time covers both drawings together, so the separate averages are given
    // as counters. Both sides ran equally often, so the ratio of totals equals the ratio of
    // averages: 30 ms against 10 ms gives 3.
    state.counters["project_ms"] = ours / static_cast<double>(runs);
    state.counters["xlib_ms"] = theirs / static_cast<double>(runs);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["frame_px"] = _graphGeom.frame.width();
}
BENCHMARK(BM_GraphFromTheQueueIntoItsPicture)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
