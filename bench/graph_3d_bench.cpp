// One solid graph computed, depth-sorted and drawn into its cached picture: z = sin(x) cos(y)
// over 128 x 128 cells with its mesh, in a 600 x 400 pixel frame. Beside it the least an Xlib
// program does for the same surface: the values at the same nodes, projected, one depth key
// per cell, qsort, then per cell a filled polygon and its mesh outline into a pixmap. And one
// step of a rotation drag: the view turned, the surface drawn again and copied to the screen.
// The two drawings take turns; the ratio is the project's time over the plain drawing's.
// Needs an X display (xvfb-run).

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "bench_notebook.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/pix_hash.h"
#include "framework/pixel_format.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/rotation.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr int32_t WIDTH = 600;
constexpr int32_t HEIGHT = 400;
// Cells per side as a power of two: 1 << 7 gives 128 cells and so 129 nodes along each axis. The
// graph object, its data object and the plain drawing all take their grid from this value, which
// keeps the two timings comparable.
constexpr int32_t EXPONENT = 7;
constexpr int32_t CELLS = 1 << EXPONENT;
constexpr double LOW = -3;
constexpr double HIGH = 3;

using bench::BoundName;

MathObj Equation(const char* name) {
    return bench::RangeEquation(name, LOW, HIGH);
}

MathObj Range() {
    return NewRangeObj(NewRealObj(LOW), NewRealObj(HIGH));
}

// (x, y, sin(x) cos(y))
MathObj SurfacePoint() {
    MathObj v = NewMatrixObj(3, 1);
    SetSubObj(v, 0, BoundName("x"));
    SetSubObj(v, 1, BoundName("y"));
    SetSubObj(v, 2,
              NewProductObj(NewFunctionCallObj(SIN_CODE, BoundName("x")),
                            NewFunctionCallObj(COS_CODE, BoundName("y"))));
    return v;
}

// One mesh cell ready to paint. Four corners make the filled polygon; the fifth repeats the first,
// because XDrawLines does not close an outline by itself.
struct Cell {
    double key;
    std::array<XPoint, 5> corners;
    unsigned long shade;
};

// Ascending order for qsort, so the smallest depth is painted first. The keys are compared rather
// than subtracted: a difference such as 0.25 would become 0 as an int and make unequal cells look
// equal.
int CompareCells(const void* a, const void* b) {
    const double ka = static_cast<const Cell*>(a)->key;
    const double kb = static_cast<const Cell*>(b)->key;
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

// The least an Xlib program does for the surface: no sampler, no error frame, no shading
// model beyond a grey by height.
class PlainXlibSurface {
public:
    // The initialisers depend on the order in which the members are declared: the pixmap needs the
    // display, and the GC needs the pixmap.
    PlainXlibSurface()
        : d(xgGraph.xoDisplay)
        , pixmap(XCreatePixmap(d, DefaultRootWindow(d), WIDTH, HEIGHT,
                               static_cast<unsigned>(DefaultDepth(d, 0))))
        , gc(XCreateGC(d, pixmap, 0, nullptr))
        , cells(static_cast<size_t>(CELLS) * CELLS) {
        const Colormap map = DefaultColormap(d, DefaultScreen(d));
        for (size_t k = 0; k < greys.size(); ++k) {
            XColor c{};
            // The steps run from 20000 to 20000 + 2500 * 15 = 57500, which still fits the 16-bit
            // colour component.
            c.red = c.green = c.blue = static_cast<unsigned short>(20000 + 2500 * k);
            c.flags = DoRed | DoGreen | DoBlue;
            XAllocColor(d, map, &c);
            greys[k] = c.pixel;
        }
    }
    ~PlainXlibSurface() {
        XFreeGC(d, gc);
        XFreePixmap(d, pixmap);
    }
    // The destructor frees the pixmap and the GC, so a second object holding the same ids would
    // free them twice.
    PlainXlibSurface(const PlainXlibSurface&) = delete;
    PlainXlibSurface& operator=(const PlainXlibSurface&) = delete;
    PlainXlibSurface(PlainXlibSurface&&) = delete;
    PlainXlibSurface& operator=(PlainXlibSurface&&) = delete;

    void draw() {
        const int32_t n = CELLS + 1;
        // Node heights, row by row: node (i, j) is at i * n + j, where n is the node count, one
        // more than the cell count.
        std::vector<double> z(static_cast<size_t>(n) * n);
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t j = 0; j < n; ++j) {
                // The product with the double range comes before the division, so nothing is
                // truncated: i = 0, 64 and 128 give -3, 0 and 3.
                const double x = LOW + (HIGH - LOW) * i / CELLS;
                const double y = LOW + (HIGH - LOW) * j / CELLS;
                z[static_cast<size_t>(i * n + j)] = std::sin(x) * std::cos(y);
            }
        }
        // A fixed oblique view: x to the right and down, y to the left and down, z up.
        const auto project = [&](int32_t i, int32_t j, double& depth) {
            const double u = static_cast<double>(i) / CELLS - 0.5;
            const double v = static_cast<double>(j) / CELLS - 0.5;
            const double h = z[static_cast<size_t>(i * n + j)];
            // Depth grows towards the bottom of the picture, where the surface is nearest.
            depth = u + v;
            // At height 0, node (0, 0) lands at (300, 80) and node (128, 128) at (300, 320). A
            // height within -1..1 shifts a point by at most 80 pixels, so the surface stays inside
            // the 400-pixel picture.
            return XPoint{static_cast<short>(WIDTH / 2 + (u - v) * WIDTH * 0.45),
                          static_cast<short>(HEIGHT / 2 + (u + v) * HEIGHT * 0.3 - h * 80)};
        };
        size_t c = 0;
        for (int32_t i = 0; i < CELLS; ++i) {
            for (int32_t j = 0; j < CELLS; ++j) {
                Cell& cell = cells[c++];
                double d0 = 0;
                double d1 = 0;
                double d2 = 0;
                double d3 = 0;
                // The corners go round the cell; taking them row by row instead would make the
                // polygon cross itself.
                cell.corners = {project(i, j, d0), project(i + 1, j, d1), project(i + 1, j + 1, d2),
                                project(i, j + 1, d3)};
                cell.corners[4] = cell.corners[0];
                // The mean of the four depths is the depth of the cell's centre: for cell (0, 0)
                // it is -1 + 1/128.
                cell.key = (d0 + d1 + d2 + d3) / 4;
                const double h = z[static_cast<size_t>(i * n + j)];
                // Heights -1 and 0 give shades 0 and 8; height 1 would give 16, one past the
                // table, hence the clamp.
                cell.shade = greys[static_cast<size_t>(std::clamp((h + 1) * 8, 0.0, 15.0))];
            }
        }
        // Painting from far to near lets near cells cover far ones. Cells with equal i + j have
        // equal keys and qsort may leave them in any order, which does no harm because they lie
        // side by side.
        std::qsort(cells.data(), cells.size(), sizeof(Cell), &CompareCells);
        XSetForeground(d, gc, WhitePixel(d, 0));
        XFillRectangle(d, pixmap, gc, 0, 0, WIDTH, HEIGHT);
        for (Cell& cell : cells) {
            XSetForeground(d, gc, cell.shade);
            XFillPolygon(d, pixmap, gc, cell.corners.data(), 4, Convex, CoordModeOrigin);
            // Each outline follows its own fill, so that nearer cells painted later also hide the
            // mesh lines behind them.
            XSetForeground(d, gc, BlackPixel(d, 0));
            XDrawLines(d, pixmap, gc, cell.corners.data(), 5, CoordModeOrigin);
        }
        // Xlib only queues requests; without waiting here the timing would leave out the server's
        // drawing.
        XSync(d, False);
    }

private:
    Display* d;
    Pixmap pixmap;
    GC gc;
    // Allocated once by the constructor and overwritten by each drawing.
    std::vector<Cell> cells;
    std::array<unsigned long, 16> greys{};
};

// Wall time of one call. The callable must itself wait for the server before it returns.
template <class F>
double Milliseconds(F run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values, an empty list 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SolidGraphIntoItsPicture(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    const bench::BenchNotebook notebook;
    DeclareVar("y", CLASS_VARIABLE, notebook.root());
    std::unique_ptr<oPixMap> sizing =
        xNewPixMap(oZone{0, 0, 1, 1, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    SetCurPort(sizing.get());
    const int32_t unit = _dispMetrics[M_SCALE];
    MathObj graph = NewGraph3DObj(Range(), Range(), NewRangeObj(NewRealObj(-1), NewRealObj(1)));
    // Converts the pixel size to frame units, multiplying before the integer division to lose as
    // little as possible.
    GraphFieldsOf(graph)->frame = oZone{
        0, 0, WIDTH * FRAME_UNITS_PER_SCALE / unit, HEIGHT * FRAME_UNITS_PER_SCALE / unit, 0, 0};
    GraphFieldsOf(graph)->exponent = EXPONENT;
    AppendRow(NewDataObj(SurfacePoint(), Equation("x"), Equation("y"), BoundName("x"), EXPONENT),
              graph);
    AppendRow(graph, notebook.root());
    RebuildKnowledge(notebook.root());
    auto& m = _dispMetrics;
    // The screen the drag step copies to.
    std::unique_ptr<oPixMap> screen =
        xNewPixMap(oZone{0, 0, WIDTH + 2 * unit, HEIGHT + 2 * unit, 0, 0}, _screenResolution,
                   OCC_DISPLAY | OCC_COLOR);
    // With false the samples are dropped first, so the surface is computed anew; with true the
    // existing samples are kept and the picture is also copied to the screen pixmap.
    const auto draw = [&](bool computed) {
        if (!computed) {
            ResetGraphSamples(graph);
        }
        std::copy_n(std::array<int32_t, 4>{0, 0, WIDTH + 2 * unit, HEIGHT + 2 * unit}.begin(), 4,
                    m.begin() + M_ABS_LEFT);
        SetCurPort(sizing.get());
        // Written again after the port change, so that the geometry does not depend on what
        // SetCurPort leaves in the metrics.
        std::copy_n(std::array<int32_t, 4>{0, 0, WIDTH + 2 * unit, HEIGHT + 2 * unit}.begin(), 4,
                    m.begin() + M_ABS_LEFT);
        SetGraphGeometry(graph);
        // This first geometry pass supplies the frame that sizes the picture; the second runs with
        // the picture as the port, just before the drawing.
        const oZone frame = _graphGeom.frame;
        std::unique_ptr<oPixMap> picture =
            xNewPixMap(frame, _screenResolution, OCC_DISPLAY | OCC_COLOR);
        SetCurPort(picture.get());
        std::copy_n(std::array<int32_t, 4>{0, 0, WIDTH + 2 * unit, HEIGHT + 2 * unit}.begin(), 4,
                    m.begin() + M_ABS_LEFT);
        _updateBox = frame;
        picture->eraseZone(frame);
        SetGraphGeometry(graph);
        DrawGraphContents(graph);
        if (computed) {
            screen->restorePix(frame.left, frame.top, *picture);
        }
        XSync(xgGraph.xoDisplay, False);
        // The cache takes ownership here, so the local pointer is empty afterwards.
        PixHashPut(graph, std::move(picture));
    };
    PlainXlibSurface plain;
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> steps;
    for (auto _ : state) {
        // This run also leaves the samples that the drag step below reuses.
        ours.push_back(Milliseconds([&] { draw(false); }));
        theirs.push_back(Milliseconds([&] { plain.draw(); }));
        // One drag step: a 6-pixel turn, the surface drawn again and shown.
        steps.push_back(Milliseconds([&] {
            std::array<double, 9> view{};
            const auto& stored = GraphFieldsOf(graph)->rotation;
            // The turn is applied to a copy and stored back before drawing. Each iteration starts
            // from the view the last one stored, so the turns add up.
            std::copy(stored.begin(), stored.end(), view.begin());
            RotateView(view, oPoint{300, 200}, oPoint{306, 200}, oZone{0, 0, 600, 400, 0, 0},
                       false);
            StoreRotation(graph, view);
            draw(true);
        }));
    }
    const double project = Median(ours);
    const double reference = Median(theirs);
    state.counters["project_ms"] = project;
    state.counters["xlib_ms"] = reference;
    state.counters["ratio"] = reference > 0 ? project / reference : 0;
    state.counters["drag_step_ms"] = Median(steps);
    state.counters["cells"] = CELLS * CELLS;
}
// With seven iterations the median is the fourth sorted sample. The framework's own time covers
// all three parts of an iteration together; the counters separate them.
BENCHMARK(BM_SolidGraphIntoItsPicture)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
} // namespace qv
