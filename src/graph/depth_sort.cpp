/*
 * Draws a solid graph piece by piece in depth order, so that pieces with smaller keys cover those
 * with larger ones. DrawGraph3D estimates the number of pieces, collects surface cells, curve
 * segments, ticks, points and whole elements as DepthItems, sorts them by descending key and draws
 * them in that order. Collecting also computes missing samples and stores them in the elements'
 * buffers, which the drawing step reads back. The progress counters and the turned grids are
 * file-level state, which DrawGraph3D sets up for each drawing, and the current port and theory
 * are globals that the steps switch.
 */
#include "graph/depth_sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_view.h"
#include "framework/graph_port.h"
#include "framework/thin_outlines.h"
#include "graph/axis_draw.h"
#include "graph/curve_draw.h"
#include "graph/curve_trace.h"
#include "graph/element_draw.h"
#include "graph/graph_geometry.h"
#include "graph/graph_image.h"
#include "graph/grid_family_draw.h"
#include "graph/plot_coords.h"
#include "graph/plot_sampler.h"
#include "graph/ticks.h"
#include "math/knowledge.h"
#include "math/placeholder.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// Nodes are evaluated a ten-thousandth of a step past their grid value, so a pole lying exactly on
// a grid line is not hit: with a step of 0.5 from 0, node 2 is evaluated at 1.00005. Cell colours
// use a point just past the middle in the same way.
constexpr double GRID_NUDGE = 0.0001;
constexpr double CELL_CENTRE = 0.5001;
constexpr int32_t MESH_ON = 2;
constexpr int32_t ITEMS_PER_PROGRESS = 128;
constexpr int32_t EXCHANGES_PER_PROGRESS = 256;
constexpr double SORT_WORK_FACTOR = 1.6;
// The two item counts below only feed the estimate in CountDepthItems; too low a value costs a
// restart of the collection, not a lost item.
constexpr int32_t EMPTY_LINE_ITEMS = 4;
constexpr int32_t AXIS_EXTRA_ITEMS = 7;
// An item's part packs a row or line number above 16 bits of column or segment number: cell (3, 7)
// is 3 * 65536 + 7 = 196615. Columns and segments must therefore stay below 65536.
constexpr int32_t PART_MASK = 0xFFFF;
constexpr int32_t PART_SHIFT = 16;
constexpr int32_t DRAWS_PER_ABORT_POLL = 64;
constexpr oColor BAR_DONE{64, 64, 64, 0xFF};
constexpr oColor BAR_LEFT{180, 180, 255, 0xFF};

// The list is full: collection restarts with twice the room.
struct ItemsFull {};

// Takes a variable's binding away at the end of a scope, also when an evaluation throws. A null
// variable is left alone.
struct Unbind {
    MathObj var = nullptr;
    ~Unbind() {
        if (var == nullptr) {
            return;
        }
        try {
            // Destructors are noexcept by default, so an error leaving this one would end the
            // program.
            UnbindVar(var);
        } catch (const QvError&) {
            // Never bound.
        }
    }
};

// The bar in the frame of every view of the graph's notebook; the first 7/8 shows the
// collection, the rest the sort.
class ProgressBar {
public:
    explicit ProgressBar(MathObj graph) {
        Notebook* notebook = NotebookOfObj(graph);
        if (notebook == nullptr) {
            return;
        }
        // Measuring the graph in each view overwrites the global geometry, metrics and port, so
        // they are saved here and put back after the loop.
        const GraphGeometry geometry = _graphGeom;
        const auto metrics = _dispMetrics;
        oGraphPort* port = _curPort;
        for (int32_t v = 0; v < notebook->viewCount; ++v) {
            NotebookView* view = notebook->views[static_cast<size_t>(v)];
            if (view == nullptr) {
                continue;
            }
            SetCurPort(view);
            GetObjBox(graph);
            // An empty box gives no room for a bar, so this view gets none.
            if (_dispMetrics[M_ABS_RIGHT] <= _dispMetrics[M_ABS_LEFT]) {
                continue;
            }
            SetGraphGeometry(graph);
            const oZone& f = _graphGeom.frame;
            Bar bar;
            bar.view = view;
            // The bar sits three quarters down the frame and spans its middle six eighths. For a
            // frame from 0 to 800 it runs from 100 to 700, with the split between the phases at
            // 625.
            bar.top = (3 * f.bottom + f.top) / 4;
            bar.bottom = bar.top + std::max(_dispMetrics[M_QUARTER_SCALE], 1);
            bar.left = (7 * f.left + f.right) / 8;
            bar.right = (f.left + 7 * f.right) / 8;
            bar.split = bar.left + 7 * (bar.right - bar.left) / 8;
            bars_.push_back(bar);
        }
        _graphGeom = geometry;
        _dispMetrics = metrics;
        _curPort = port;
        // Zero progress in both phases paints the whole bar in the colour of work still to do.
        for (const int32_t phase : {0, 1}) {
            show(phase, 0, 1);
        }
    }

    // The totals are estimates, so done can pass total; the minimum holds the bar at its end, and
    // the maximum avoids a division by zero. Between 100 and 625, 256 of 1024 items reach 100 +
    // 131 = 231.
    void show(int32_t phase, int64_t done, int64_t total) {
        for (const Bar& b : bars_) {
            const int32_t from = phase == 0 ? b.left : b.split;
            const int32_t to = phase == 0 ? b.split : b.right;
            const int64_t span = to - from;
            const auto at = static_cast<int32_t>(
                std::min<int64_t>(to, from + done * span / std::max<int64_t>(total, 1)));
            b.view->paintZone(oZone{from, b.top, at, b.bottom, 0, 0}, &BAR_DONE);
            b.view->paintZone(oZone{at, b.top, to, b.bottom, 0, 0}, &BAR_LEFT);
        }
        ++updates_;
    }

    [[nodiscard]] int64_t updates() const { return updates_; }

private:
    struct Bar {
        NotebookView* view = nullptr;
        int32_t top = 0;
        int32_t bottom = 0;
        int32_t left = 0;
        int32_t right = 0;
        int32_t split = 0;
    };
    std::vector<Bar> bars_;
    int64_t updates_ = 0;
};

// Null unless a drawing with a visible bar is running, which is why the list and the sort test it
// before each update.
ProgressBar* activeBar = nullptr;
int64_t collectTotal = 1;
int64_t sortTotal = 1;
int64_t sortExchanges = 0;
uint64_t scenesDrawn = 0;

// Each surface's nodes turned and projected once per drawing: the cells' keys and corners
// read them instead of turning every node once per cell that touches it. The storage stays
// between drawings; a drawing uses the grids from `turnedBase` on, so a drawing started
// inside another one leaves the outer one's grids alone.
struct TurnedGrid {
    MathObj surface = nullptr;
    std::vector<TurnedPoint> nodes;
    std::vector<uint8_t> turned;
};
// A deque: a grid added by an inner drawing moves none of the outer one's.
std::deque<TurnedGrid> turnedGrids;
size_t turnedBase = 0;
size_t turnedUsed = 0;
// Only a drawing reads the grids: outside one the view may have changed since they were
// turned.
bool turnedInDrawing = false;

// Reuses a grid left by an earlier drawing when there is one. Only the flags are cleared: a node
// may hold old coordinates until its flag is set, so readers must check turned first.
TurnedGrid& NextTurnedGrid(MathObj surface, size_t nodes) {
    if (turnedUsed == turnedGrids.size()) {
        turnedGrids.emplace_back();
    }
    TurnedGrid& t = turnedGrids[turnedUsed++];
    t.surface = surface;
    t.nodes.resize(nodes);
    t.turned.assign(nodes, 0);
    return t;
}

// Searches only the grids of the current drawing, newest first. A null answer is normal and makes
// DrawSurfaceCell use the untransformed points. The index runs one ahead so that the unsigned
// counter can stop at turnedBase.
const TurnedGrid* FindTurnedGrid(MathObj surface) {
    if (!turnedInDrawing) {
        return nullptr;
    }
    for (size_t k = turnedUsed; k > turnedBase; --k) {
        if (turnedGrids[k - 1].surface == surface) {
            return &turnedGrids[k - 1];
        }
    }
    return nullptr;
}

// A list with a fixed capacity, reserved up front. Adding to a full list throws ItemsFull before
// anything is stored; CollectAllDepthItems catches that and starts again with a larger list.
class ItemList {
public:
    explicit ItemList(int64_t capacity)
        : capacity_(static_cast<size_t>(std::max<int64_t>(capacity, 1))) {
        items_.reserve(capacity_);
    }
    void add(MathObj elem, int32_t part, int32_t key) {
        if (items_.size() >= capacity_) {
            throw ItemsFull{};
        }
        items_.push_back(DepthItem{elem, part, key});
        if (activeBar != nullptr && items_.size() % ITEMS_PER_PROGRESS == 0) {
            activeBar->show(0, static_cast<int64_t>(items_.size()), collectTotal);
        }
    }
    [[nodiscard]] size_t capacity() const { return capacity_; }
    std::vector<DepthItem>& items() { return items_; }

private:
    size_t capacity_;
    std::vector<DepthItem> items_;
};

// The sum is made in 64 bits because two large keys could overflow 32. Halves are cut toward zero:
// -3 and 0 give -1.
int32_t Mean(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
}

// The grid buffer of a surface or contour; its cells.
int64_t GridItems(MathObj elem) {
    const ObjHandle* grid = ElemBuffer(elem);
    // This counts nodes, which is more than the cells: a 10 by 10 grid counts 100 and yields 81
    // items, so a surface's estimate is never too low.
    return grid == nullptr ? 0 : static_cast<int64_t>(PlotGridRows(grid)) * PlotGridColumns(grid);
}

int64_t SampleItems(MathObj elem) {
    const ObjHandle* buffer = ElemBuffer(elem);
    return buffer == nullptr ? 0 : CurveSampleCount(buffer);
}

// Queues the segments of a curve whose samples are computed (and refined) first.
void SortCurveSegments(MathObj elem, ObjHandle* buffer, MathObj point, MathObj range, int32_t base,
                       ItemList& items) {
    if (buffer == nullptr) {
        return;
    }
    // This comes before the count is read, since refining can change the number of samples.
    PrepareCurve(buffer, point, range);
    const CurveRange r = GetCurveRange();
    PlotSampler sampler(point, std::span<const MathObj>(&r.variable, 1), 3);
    const int32_t n = CurveSampleCount(buffer);
    int32_t previous = 0;
    for (int32_t i = 0; i < n; ++i) {
        CurveSample s = GetCurveSample(buffer, i);
        if ((s.point.flags & POINT_COMPUTED) == 0) {
            // Maps the 16-bit parameter onto the range: from 0 to 10, parameter 32767 becomes
            // about 4.99992 and 65535 exactly 10.
            const double value = r.start + (r.end - r.start) * s.parameter / CURVE_PARAMETER_END;
            sampler.evaluate(std::span<const double>(&value, 1), s.point);
            SetCurveSample(buffer, i, s);
        }
        // The item for segment i - 1 is added once its second end is known, so n samples give n -
        // 1 items and a single sample gives none. The base carries the line number of a grid
        // family and is 0 for other elements.
        const int32_t key = DepthKey(s.point);
        if (i > 0) {
            items.add(elem, base | (i - 1), Mean(previous, key));
        }
        previous = key;
        xCheckAbort();
    }
}

struct ValueRange {
    MathObj value = nullptr;
    bool ranged = false;
    double low = 0;
    double high = 0;
};

// Splits a value of the form "expression = range" into the expression and its two numeric limits.
// Any other value, null included, is passed on unchanged with ranged false.
ValueRange ReadValueRange(MathObj value) {
    ValueRange v{value};
    if (value != nullptr && ObjType(value) == OBJ_EQUAL && ObjType(Child(value, 1)) == OBJ_RANGE) {
        v.low = CalcReal(Child(Child(value, 1), 0));
        v.high = CalcReal(Child(Child(value, 1), 1));
        v.ranged = true;
        v.value = Child(value, 0);
    }
    return v;
}

// Every node of the surface's grid, each evaluated once; one item per cell, keyed by the
// mean depth of two opposite corners. The colour of cell (i, j) is kept in node
// (i + 1, j + 1), the corner that ends it, as the cells of a flat surface keep theirs.
void CollectSurface(MathObj surface, ItemList& items) {
    if (ElemOptionsOf(surface) == nullptr || SubObjCount(surface) < 5) {
        return;
    }
    ObjHandle* grid = ElemBuffer(surface);
    if (grid == nullptr) {
        return;
    }
    const ValueRange value = ReadValueRange(Child(surface, 4));
    const CurveRange first = ReadCurveRange(Child(surface, 2));
    const CurveRange second = ReadCurveRange(Child(surface, 3));
    const std::array<MathObj, 2> vars{first.variable, second.variable};
    PlotSampler sampler(Child(surface, 1), vars, 3);
    const int32_t rows = PlotGridRows(grid);
    const int32_t columns = PlotGridColumns(grid);
    // Without two rows and two columns there is no cell, and the step widths below would divide by
    // zero. Leaving before NextTurnedGrid also avoids claiming a grid for nothing.
    if (rows < 2 || columns < 2) {
        return;
    }
    const double du = (first.end - first.start) / (rows - 1);
    const double dv = (second.end - second.start) / (columns - 1);
    TurnedGrid& turned = NextTurnedGrid(surface, static_cast<size_t>(rows) * columns);
    // The node, computed and turned; answers its depth key.
    auto node = [&](int32_t i, int32_t j, double u, double v) {
        const int32_t cell = i * columns + j;
        const auto k = static_cast<size_t>(cell);
        // Two caches work here. The turned flag lasts for one collection pass, while
        // POINT_COMPUTED is stored in the element's grid, so a later pass can turn the node again
        // without evaluating the function.
        if (turned.turned[k] == 0) {
            PlotPoint p = GetGridPoint(grid, cell);
            if ((p.flags & POINT_COMPUTED) == 0) {
                const std::array<double, 2> at{u, v};
                sampler.evaluate(at, p);
                SetGridPoint(grid, cell, p);
            }
            TurnPlotPoint(p, turned.nodes[k]);
            turned.turned[k] = 1;
        }
        return turned.nodes[k].z;
    };
    // Visiting the two opposite corners of each cell reaches every node except the first of the
    // last row and the last of the first row. Those two are done after the loops, so that
    // DrawSurfaceCell finds all four corners of every cell turned.
    for (int32_t i = 0; i + 1 < rows; ++i) {
        for (int32_t j = 0; j + 1 < columns; ++j) {
            const int32_t near = node(i, j, first.start + (i + GRID_NUDGE) * du,
                                      second.start + (j + GRID_NUDGE) * dv);
            const int32_t end = (i + 1) * columns + j + 1;
            // The colour is written back before the far node is evaluated. That call reads the
            // same grid point afresh, so it keeps the colour; evaluating it between this read and
            // the write would let the older copy overwrite its result.
            PlotPoint p = GetGridPoint(grid, end);
            if ((p.flags & POINT_COLOUR_COMPUTED) == 0) {
                BindVarReal(first.variable, first.start + (i + CELL_CENTRE) * du);
                // Each guard follows its own binding, so a failure while binding the second
                // variable still releases the first. Both are gone before the far node is
                // evaluated.
                const Unbind b1{first.variable};
                BindVarReal(second.variable, second.start + (j + CELL_CENTRE) * dv);
                const Unbind b2{second.variable};
                SurfacePointColor(surface, value.value, p, value.ranged, value.low, value.high);
                p.flags |= POINT_COLOUR_COMPUTED;
                SetGridPoint(grid, end, p);
            }
            const int32_t far = node(i + 1, j + 1, first.start + (i + 1 + GRID_NUDGE) * du,
                                     second.start + (j + 1 + GRID_NUDGE) * dv);
            // The extra 1 puts a cell ahead of a curve segment at the same depth: with both means
            // at 100 the cell has key 101, is drawn first, and the segment appears on top.
            items.add(surface, i << PART_SHIFT | j, Mean(near, far) + 1);
        }
        xCheckAbort();
    }
    (void)node(rows - 1, 0, first.end, second.start);
    (void)node(0, columns - 1, first.start, second.end);
}

// Adds either a single item for the whole curve, with the fixed key 0, or one item per segment
// whose part is simply the segment's index.
void CollectLine(MathObj curve, ItemList& items) {
    const ElemOptions* options = ElemOptionsOf(curve);
    if (options == nullptr || SubObjCount(curve) < 3) {
        return;
    }
    MathObj range = Child(curve, 2);
    const bool family = range != nullptr && ObjType(range) == OBJ_PRODUCT;
    if (family || options->popups[OPT_STYLE].value == CURVE_STYLE_ONLY_POINTS) {
        // Families and point-only curves keep no samples of their own to sort.
        items.add(curve, DEPTH_WHOLE_ELEMENT, 0);
        return;
    }
    SortCurveSegments(curve, ElemBuffer(curve), Child(curve, 1), range, 0, items);
}

void CollectAxis(MathObj axis, ItemList& items) {
    if (ElemOptionsOf(axis) == nullptr || SubObjCount(axis) < 4) {
        return;
    }
    MathObj point = Child(axis, 1);
    MathObj equation = Child(axis, 2);
    // An axis with an unfilled entry cannot be evaluated, so it adds nothing.
    if (HasPlaceholder(point) || HasPlaceholder(equation) || HasPlaceholder(Child(axis, 3))) {
        return;
    }
    MathObj left = ObjType(equation) == OBJ_EQUAL ? Child(equation, 0) : nullptr;
    if (left != nullptr && ObjType(left) == OBJ_APPLY) {
        // A logarithmic axis is traced over other values than its ticks: drawn whole.
        items.add(axis, DEPTH_WHOLE_ELEMENT, 0);
        return;
    }
    SortCurveSegments(axis, ElemBuffer(axis), point, equation, 0, items);
    TickIter it;
    TickSetup(equation, it, 0);
    const Unbind unbind{it.variable};
    // The point is evaluated with whatever value the axis variable has at that moment. TickValue
    // is therefore called before each use, for its effect on the variable and not for its result.
    auto depthAt = [&] {
        PlotPoint p;
        EvalPlotPoint(point, p);
        return DepthKey(p);
    };
    for (int32_t i = 0; TickInRange(it, i); ++i) {
        (void)TickValue(it, i);
        items.add(axis, DEPTH_AXIS_TICK | i, depthAt());
    }
    if (it.count >= 0) {
        (void)TickValue(it, TICK_HALFWAY);
        items.add(axis, DEPTH_AXIS_NAME, depthAt());
    }
}

void CollectGridFamily(MathObj family, ItemList& items) {
    ForEachGridLine(family, [family, &items](int32_t k, MathObj point, MathObj line,
                                             int32_t /*style*/, const oColor& /*colour*/) {
        SortCurveSegments(family, LineBuffer(family, k), point, line, k << PART_SHIFT, items);
    });
}

void CollectPointSet(MathObj set, ItemList& items) {
    if (ElemOptionsOf(set) == nullptr || SubObjCount(set) < 4) {
        return;
    }
    // The points must be computed before the buffer is read, as both the count and the depth keys
    // come from it.
    ComputePointSet(set);
    const ObjHandle* buffer = ElemBuffer(set);
    const int32_t n = CurveSampleCount(buffer);
    for (int32_t i = 0; i < n; ++i) {
        items.add(set, i, DepthKey(GetCurveSample(buffer, i).point));
    }
}

// A tag is one item, but unlike the other whole elements it is keyed by the depth of its anchor,
// so nearer pieces can cover it.
void CollectTag(MathObj tag, ItemList& items) {
    if (ElemOptionsOf(tag) == nullptr || SubObjCount(tag) < 3) {
        return;
    }
    PlotPoint anchor;
    EvalPlotPoint(Child(tag, 1), anchor);
    items.add(tag, DEPTH_WHOLE_ELEMENT, DepthKey(anchor));
}

void CollectRows(MathObj theory, ItemList& items);

// Chooses the collector by element type; types without a case add no item. A sub-theory leads back
// into CollectRows, so groups may be nested.
void CollectRow(MathObj row, ItemList& items) {
    switch (ObjType(row)) {
    case OBJ_SURFACE:
        CollectSurface(row, items);
        return;
    case OBJ_CURVE:
        CollectLine(row, items);
        return;
    case OBJ_AXES:
        CollectAxis(row, items);
        return;
    case OBJ_GRID_LINES:
        CollectGridFamily(row, items);
        return;
    case OBJ_POINT_SET:
        CollectPointSet(row, items);
        return;
    case OBJ_TITLE_TAG:
        CollectTag(row, items);
        return;
    case OBJ_CONTOUR:
    case OBJ_VECTOR_FIELD:
        // Flat plots in a solid graph: drawn in one piece amid the rest.
        items.add(row, DEPTH_WHOLE_ELEMENT, 0);
        return;
    case OBJ_SUB_THEORY: {
        MathObj outer = _curTheory;
        // Makes the outer theory current again even when the rows throw, as ItemsFull does on a
        // full list. Without this a restarted collection would begin inside the group.
        struct Restore {
            MathObj outer;
            ~Restore() {
                ClearCurrentTheory();
                if (outer != nullptr) {
                    SetTheoryImmature(outer);
                }
            }
        };
        SetTheoryImmature(row);
        const Restore restore{outer};
        CollectRows(row, items);
        return;
    }
    default:
        return;
    }
}

void CollectRows(MathObj theory, ItemList& items) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        if (MathObj row = GetSubObj(theory, i)) {
            CollectRow(row, items);
        }
        xCheckAbort();
    }
}

// Counts the exchanges as the measure of sorting progress, compared with the estimate in
// sortTotal.
void Exchange(DepthItem& a, DepthItem& b) {
    std::swap(a, b);
    if (++sortExchanges % EXCHANGES_PER_PROGRESS == 0 && activeBar != nullptr) {
        activeBar->show(1, sortExchanges, sortTotal);
    }
}

// Quicksort by descending key. Equal keys go left or right by the parity of the cursors, so
// a run of equal keys splits in halves; the smaller part recurses and the larger one loops,
// so the depth stays within log2 of the count.
int32_t SortRange(DepthItem* first, int64_t count, int32_t depth) {
    int32_t deepest = depth;
    while (count > 1) {
        CheckStackDepth(nullptr);
        if (count == 2) {
            if (first[0].key < first[1].key) {
                Exchange(first[0], first[1]);
            }
            return deepest;
        }
        const int64_t last = count - 1;
        // The middle element serves as pivot, so a list already in order still splits evenly. It
        // is parked at the end while the others are partitioned.
        Exchange(first[count / 2], first[last]);
        const int32_t pivot = first[last].key;
        int64_t store = 0;
        for (int64_t i = 0; i < last; ++i) {
            const int32_t k = first[i].key;
            // With five equal keys, positions 0 and 2 go left and 1 and 3 right, giving two parts
            // of two. Sending all of them to one side would make long runs quadratic. The sort
            // does not keep the order of equal keys.
            const bool left = k > pivot || (k == pivot && (i & 1) == 0);
            if (left) {
                if (i != store) {
                    Exchange(first[i], first[store]);
                }
                ++store;
            }
        }
        // The pivot moves to its final place between the parts and belongs to neither, so every
        // pass shrinks the work by at least one item.
        if (store != last) {
            Exchange(first[store], first[last]);
        }
        const int64_t leftCount = store;
        const int64_t rightCount = last - store;
        DepthItem* right = first + store + 1;
        if (leftCount < rightCount) {
            deepest = std::max(deepest, SortRange(first, leftCount, depth + 1));
            first = right;
            count = rightCount;
        } else {
            deepest = std::max(deepest, SortRange(right, rightCount, depth + 1));
            count = leftCount;
        }
    }
    return deepest;
}

// Segment index joins samples index and index + 1, so ten samples allow indexes 0 to 8. Nothing is
// drawn unless both ends have a pixel.
void DrawSegment(ObjHandle* buffer, int32_t index, const oColor& colour, int32_t style) {
    if (buffer == nullptr || index + 1 >= CurveSampleCount(buffer)) {
        return;
    }
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    if (!PlotPointToPixel(GetCurveSample(buffer, index).point, x0, y0, -1) ||
        !PlotPointToPixel(GetCurveSample(buffer, index + 1).point, x1, y1, -1)) {
        return;
    }
    StartCurvePen(colour, style);
    _curPort->moveTo(x0, y0);
    _curPort->lineTo(x1, y1);
    _curPort->endLine();
}

void DrawWhole(MathObj elem) {
    switch (ObjType(elem)) {
    case OBJ_CURVE:
        DrawLineElem(elem);
        return;
    case OBJ_AXES:
        DrawAxis(elem);
        return;
    case OBJ_TITLE_TAG:
        DrawTag(elem);
        return;
    case OBJ_CONTOUR:
        DrawContour(elem);
        return;
    case OBJ_VECTOR_FIELD:
        DrawField(elem);
        return;
    default:
        return;
    }
}

void DrawSurfaceCell(MathObj surface, int32_t part) {
    const ElemOptions* options = ElemOptionsOf(surface);
    const ObjHandle* grid = ElemBuffer(surface);
    const int32_t columns = PlotGridColumns(grid);
    const int32_t i = part >> PART_SHIFT;
    const int32_t j = part & PART_MASK;
    // The corners run around the cell, not across it, starting at the node that holds its colour.
    // With 10 columns, cell (2, 3) has end 34 and corners 34, 33, 23 and 24.
    const int32_t end = (i + 1) * columns + j + 1;
    const bool mesh = options->popups[OPT_MESH].value == MESH_ON;
    const int32_t optical = options->popups[OPT_OPTICAL].value;
    const std::array<int32_t, 4> corners{end, end - 1, end - columns - 1, end - columns};
    // On screen the mesh goes out as thin lines: the same pixels as a 1-pixel line but a few
    // on slanted edges, and the server draws them several times faster.
    const ThinOutlines thin(*_curPort);
    // The turned nodes are used only if they match the grid's present size and all four corners
    // have been turned. Otherwise the cell is drawn from the stored points.
    const TurnedGrid* turned = FindTurnedGrid(surface);
    if (turned != nullptr &&
        turned->nodes.size() == static_cast<size_t>(PlotGridRows(grid)) * columns &&
        std::all_of(corners.begin(), corners.end(),
                    [turned](int32_t c) { return turned->turned[static_cast<size_t>(c)] != 0; })) {
        const auto at = [turned](int32_t c) {
            return &turned->nodes[static_cast<size_t>(c)];
        };
        // Only the end node is passed as a full point, because it carries the cell's colour; the
        // shape comes from the turned corners.
        DrawTurnedCell(GetGridPoint(grid, end),
                       {at(corners[0]), at(corners[1]), at(corners[2]), at(corners[3])}, mesh,
                       optical);
        return;
    }
    DrawDataCell({GetGridPoint(grid, corners[0]), GetGridPoint(grid, corners[1]),
                  GetGridPoint(grid, corners[2]), GetGridPoint(grid, corners[3])},
                 mesh, optical);
}

} // namespace

// Estimates the number of items from the buffers as they are before sampling. It sizes the first
// list and scales the progress bar, so it need not be exact.
int64_t CountDepthItems(MathObj theory) {
    int64_t n = 0;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        switch (ObjType(row)) {
        case OBJ_SURFACE:
        case OBJ_CONTOUR:
            n += GridItems(row);
            break;
        case OBJ_VECTOR_FIELD:
        case OBJ_POINT_SET:
        case OBJ_TITLE_TAG:
            n += SampleItems(row);
            break;
        case OBJ_CURVE:
            // Counted twice because refinement may insert samples after this estimate is made.
            n += 2 * SampleItems(row);
            break;
        case OBJ_GRID_LINES:
            for (int32_t k = 0; k < LineTableCapacity(row); ++k) {
                const ObjHandle* line = LineBuffer(row, k);
                n += line == nullptr ? EMPTY_LINE_ITEMS : CurveSampleCount(line);
            }
            break;
        case OBJ_AXES:
            n += SampleItems(row) + AXIS_EXTRA_ITEMS;
            break;
        case OBJ_SUB_THEORY:
            n += CountDepthItems(row);
            break;
        default:
            break;
        }
    }
    return n;
}

// Repeats the collection until everything fits, doubling the room each time, for example 100, 200,
// 400. If doublings is given, it is increased by one per restart and not reset here.
std::vector<DepthItem> CollectAllDepthItems(MathObj theory, int64_t capacity, int32_t* doublings) {
    int64_t room = std::max<int64_t>(capacity, 1);
    for (;;) {
        ItemList items(room);
        // Each attempt starts with no grids claimed, so an abandoned pass leaves no second,
        // half-turned grid for the same surface. Samples it stored in the elements' buffers are
        // kept and need no new evaluation.
        turnedUsed = turnedBase;
        try {
            CollectRows(theory, items);
            // items() returns a reference, so without the move the whole list would be copied.
            return std::move(items.items());
        } catch (const ItemsFull&) {
            room = 2 * static_cast<int64_t>(items.capacity());
            if (doublings != nullptr) {
                ++*doublings;
            }
        }
    }
}

// Sorts in place by descending key and returns the deepest recursion level reached, 0 for an empty
// list.
int32_t SortDepthItems(std::span<DepthItem> items) {
    return SortRange(items.data(), static_cast<int64_t>(items.size()), 0);
}

// Decodes the part the way the collectors packed it, so a change to the packing must be made in
// both places. The whole-element marker is tested first because it is not a packed index.
void DrawDepthItem(const DepthItem& item) {
    MathObj elem = item.elem;
    if (item.part == DEPTH_WHOLE_ELEMENT) {
        DrawWhole(elem);
        return;
    }
    const ElemOptions* options = ElemOptionsOf(elem);
    if (options == nullptr) {
        return;
    }
    switch (ObjType(elem)) {
    case OBJ_SURFACE:
        DrawSurfaceCell(elem, item.part);
        return;
    case OBJ_CURVE:
        DrawSegment(ElemBuffer(elem), item.part, ColourOf(options->colour),
                    options->popups[OPT_STYLE].value);
        return;
    case OBJ_GRID_LINES:
        DrawSegment(LineBuffer(elem, item.part >> PART_SHIFT), item.part & PART_MASK,
                    ColourOf(options->colour), CURVE_STYLE_NORMAL);
        return;
    case OBJ_AXES:
        // The name marker is compared as a whole before the tick bit is tested, so it cannot be
        // taken for a tick even if it contains that bit.
        if (item.part == DEPTH_AXIS_NAME) {
            DrawAxisTicks(elem, AXIS_NAME);
        } else if ((item.part & DEPTH_AXIS_TICK) != 0) {
            DrawAxisTicks(elem, item.part & PART_MASK);
        } else {
            DrawSegment(ElemBuffer(elem), item.part, ColourOf(options->colour), CURVE_STYLE_NORMAL);
        }
        return;
    case OBJ_POINT_SET:
        DrawPointMark(elem, item.part);
        return;
    default:
        return;
    }
}

void DrawGraph3D(MathObj graph, oGraphPort& port, DepthProgress progress) {
    SetCurPort(&port);
    const GraphFields* f = GraphFieldsOf(graph);
    const bool quick = f != nullptr && (f->flags & GRAPH_QUICK) != 0;
    std::unique_ptr<ProgressBar> bar;
    if (progress == DepthProgress::SHOWN && !quick && !_printMode) {
        bar = std::make_unique<ProgressBar>(graph);
        // Building the bar makes each view the current port in turn, so the target port is
        // selected again.
        SetCurPort(&port);
    }
    // Clears the global pointer on every way out, including exceptions. It is declared after bar
    // and so destroyed before it, which means activeBar never points to a bar that is gone.
    struct Active {
        explicit Active(ProgressBar* b) { activeBar = b; }
        ~Active() { activeBar = nullptr; }
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;
        Active(Active&&) = delete;
        Active& operator=(Active&&) = delete;
    } active(bar.get());
    // The grids this drawing turns; those of a drawing it interrupts stay as they are.
    struct TurnedScope {
        TurnedScope()
            : base(turnedBase)
            , used(turnedUsed)
            , inDrawing(turnedInDrawing) {
            // The new drawing's range starts empty, just past the grids in use. If the outer
            // drawing holds grids 0 to 2, this one starts at 3, and on leaving, the outer bounds 0
            // and 3 return.
            turnedBase = turnedUsed;
            turnedInDrawing = true;
        }
        ~TurnedScope() {
            turnedBase = base;
            turnedUsed = used;
            turnedInDrawing = inDrawing;
        }
        TurnedScope(const TurnedScope&) = delete;
        TurnedScope& operator=(const TurnedScope&) = delete;
        TurnedScope(TurnedScope&&) = delete;
        TurnedScope& operator=(TurnedScope&&) = delete;
        size_t base;
        size_t used;
        bool inDrawing;
    } turnedScope;
    collectTotal = CountDepthItems(graph);
    std::vector<DepthItem> items = CollectAllDepthItems(graph, collectTotal, nullptr);
    const auto n = static_cast<double>(items.size());
    // The expected exchanges grow as n log n: 1000 items give about 11052. For n of 0 or 1 the
    // formula has no usable value, so 1 is taken.
    sortTotal = n > 1 ? static_cast<int64_t>(n * std::log(n) * SORT_WORK_FACTOR) : 1;
    sortExchanges = 0;
    (void)SortDepthItems(items);
    SetCurPort(&port);
    MathObj theory = _curTheory;
    for (size_t k = 0; k < items.size(); ++k) {
        const DepthItem& item = items[k];
        // Elements in groups are evaluated with their group as the current theory.
        MathObj holder = ParentOf(item.elem);
        // Only elements drawn whole switch the theory; cells and curve segments are drawn from
        // samples stored during collection. The comparison avoids switching again for neighbours
        // from the same group.
        if (item.part == DEPTH_WHOLE_ELEMENT && holder != _curTheory && holder != nullptr) {
            SetTheoryImmature(holder);
        }
        DrawDepthItem(item);
        if (k % DRAWS_PER_ABORT_POLL == 0) {
            xCheckAbort();
        }
    }
    // The loop may end inside a group's theory, so the one that was current before it is set
    // again.
    if (theory != nullptr && _curTheory != theory) {
        SetTheoryImmature(theory);
    }
    _curPort->setColors(nullptr, nullptr);
    // Reached only after every item was drawn, so a drawing ended by an exception is not counted.
    ++scenesDrawn;
}

uint64_t Scenes3DDrawn() noexcept {
    return scenesDrawn;
}

} // namespace qv
