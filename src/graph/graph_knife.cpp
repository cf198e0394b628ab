/*
 * Cuts a graph down to a part picked with the mouse and recomputes it. In 2-D the drag spans a
 * band of pixels, which the scales turn into new x and y ends. In 3-D the press finds the nearest
 * block of projected grid cells, the drag spans blocks of that same grid, and the extremes of
 * their points become the new ranges. Both ways read _graphGeom, so the graph's scales must be set
 * before a click is handed in. The feedback is inverted on the screen and has to be taken off with
 * the same shape it was drawn with.
 */
#include "graph/graph_knife.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/error_codes.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "graph/graph_controls.h"
#include "graph/graph_geometry.h"
#include "graph/graph_ranges.h"
#include "graph/plot_coords.h"
#include "graph/recompute.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/input.h"
#include "x11/pane.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr int32_t KNIFE_BUTTON = 0;
// A band no larger than this many pens each way is a slip, not a cut.
constexpr int32_t MIN_BAND_PENS = 4;
// Grids are scanned in blocks of about a 32nd of their rows and columns.
constexpr int32_t BLOCKS_PER_SIDE = 32;
// A beep at every eighth miss in a row; the 31st says why.
constexpr int32_t MISSES_PER_BEEP = 8;
// Misses 8, 16 and 24 beep; the 31st shows the alert and starts the count again.
constexpr int32_t MISSES_TO_ALERT = 31;
// Projected cells may fold over themselves: any polygon shape.
constexpr int32_t FILL_COMPLEX = 0;
// Fixed-point coordinates count 4096ths of the half-width of the plot box.
constexpr double KNIFE_FIXED_ONE = 4096.0;

int32_t misses = 0;

int32_t BandPen() {
    return std::max(_dispMetrics[M_HALF_PEN], 1);
}

// One end of a range child; null for a placeholder range.
MathObj RangeEnd(MathObj graph, int32_t axis, int32_t end) {
    // The end still belongs to the graph, so callers copy it, mostly through Moved, and have
    // nothing to dispose of.
    MathObj range = GetSubObj(graph, GraphSettingsIndex(graph) + axis);
    if (range == nullptr || ObjType(range) != OBJ_RANGE || SubObjCount(range) < 2) {
        return nullptr;
    }
    return GetSubObj(range, end);
}

// A copy of the end plus a number.
MathObj Moved(MathObj end, double by) {
    return NewSumObj(DupObj(end), NewRealObj(by));
}

// The frame of the band between two corners, drawn or taken away again by XOR.
void InvertBand(oWidget& pane, oPoint a, oPoint b) {
    pane.startInvertLine(BandPen());
    pane.moveTo(a.x, a.y);
    pane.lineTo(b.x, a.y);
    pane.lineTo(b.x, b.y);
    pane.lineTo(a.x, b.y);
    pane.lineTo(a.x, a.y);
    pane.endLine();
}

// --- 3-D: blocks of grid cells ---------------------------------------------------------------

struct Corner {
    oPoint at{};
    int32_t depth = 0;
};

// A grid of 64 by 64 points gives 128 / 32 = 4 cells a side. One of 10 by 10 gives 0, which is
// raised to 1 because the scans step by this size.
int32_t BlockSize(const ObjHandle* grid) {
    return std::max(1, (PlotGridRows(grid) + PlotGridColumns(grid)) / BLOCKS_PER_SIDE);
}

// The grid is stored row by row: with 5 columns, row 2 and column 3 are point 13. False means the
// point was not computed or has no pixel.
bool Projected(const ObjHandle* grid, int32_t row, int32_t column, Corner& out) {
    const PlotPoint p = GetGridPoint(grid, row * PlotGridColumns(grid) + column);
    if ((p.flags & POINT_COMPUTED) == 0 || !PlotPointToPixel(p, out.at.x, out.at.y, -1)) {
        return false;
    }
    out.depth = DepthKey(p);
    return true;
}

// The corner at (row, column); one without pixels is replaced by a neighbour one cell
// towards the block's inside when the block spans more than one cell.
bool BlockCorner(const ObjHandle* grid, int32_t row, int32_t column, int32_t towardRow,
                 int32_t towardColumn, int32_t k, Corner& out) {
    // The neighbours are tried along the row direction, then the column direction, then
    // diagonally. In a block of one cell they would be its other corners, and the shape would
    // collapse, so no substitute is taken there.
    if (Projected(grid, row, column, out)) {
        return true;
    }
    if (k <= 1) {
        return false;
    }
    return Projected(grid, row + towardRow, column, out) ||
           Projected(grid, row, column + towardColumn, out) ||
           Projected(grid, row + towardRow, column + towardColumn, out);
}

// The sign tells on which side of the line from a to b the point lies. The products are formed in
// 64 bits, as two pixel distances multiplied can exceed 32.
int64_t Cross(oPoint a, oPoint b, oPoint p) {
    return static_cast<int64_t>(b.x - a.x) * (p.y - a.y) -
           static_cast<int64_t>(b.y - a.y) * (p.x - a.x);
}

// Inside means that no two signs differ, so either winding works and a point on an edge counts.
// For (0,0), (4,0), (0,4) and the point (1,1) the values are 4, 8 and 4: inside.
bool InTriangle(oPoint a, oPoint b, oPoint c, oPoint p) {
    const int64_t d1 = Cross(a, b, p);
    const int64_t d2 = Cross(b, c, p);
    const int64_t d3 = Cross(c, a, p);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// The four corners of the block at (row, column) in drawing order; false when one has no
// pixels.
bool BlockCorners(const ObjHandle* grid, int32_t row, int32_t column, int32_t k,
                  std::array<Corner, 4>& corners) {
    const int32_t lastRow = PlotGridRows(grid) - 1;
    const int32_t lastColumn = PlotGridColumns(grid) - 1;
    // The last block is cut short at the grid's edge: with 10 rows and k = 4, the block at row 8
    // ends at row 9. The signs passed below point from each corner into the block.
    const int32_t r1 = std::min(row + k, lastRow);
    const int32_t c1 = std::min(column + k, lastColumn);
    return BlockCorner(grid, row, column, 1, 1, k, corners[0]) &&
           BlockCorner(grid, row, c1, 1, -1, k, corners[1]) &&
           BlockCorner(grid, r1, c1, -1, -1, k, corners[2]) &&
           BlockCorner(grid, r1, column, -1, 1, k, corners[3]);
}

// Calls visit(grid) for each surface and contour grid of the theory, groups recursed.
template <class Visit>
void ForEachKnifeGrid(MathObj theory, const Visit& visit) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        const char type = ObjType(row);
        if (type == OBJ_SURFACE || type == OBJ_CONTOUR) {
            ObjHandle* grid = ElemBuffer(row);
            if (grid != nullptr && PlotGridRows(grid) > 1 && PlotGridColumns(grid) > 1) {
                visit(grid);
            }
        } else if (type == OBJ_SUB_THEORY) {
            ForEachKnifeGrid(row, visit);
        }
    }
}

// The blocks between two blocks of one grid, as first and last row and column.
struct BlockSpan {
    int32_t firstRow = 0;
    // The row where the last block starts, not where it ends; KnifeCut3D adds the block size to
    // reach its far edge.
    int32_t lastRow = 0;
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;
};

BlockSpan SpanOf(const KnifeBlock& a, const KnifeBlock& b) {
    return BlockSpan{std::min(a.row, b.row), std::max(a.row, b.row), std::min(a.column, b.column),
                     std::max(a.column, b.column)};
}

// Inverts the projected cells of the blocks in the span (twice restores them).
void InvertSpan(oWidget& pane, const ObjHandle* grid, const BlockSpan& span, int32_t k) {
    // Both ends of the span are block starts, thus multiples of k, so these steps land on the
    // blocks that FindKnifeBlockIn scans.
    for (int32_t r = span.firstRow; r <= span.lastRow; r += k) {
        for (int32_t c = span.firstColumn; c <= span.lastColumn; c += k) {
            std::array<Corner, 4> corners{};
            if (!BlockCorners(grid, r, c, k, corners)) {
                continue;
            }
            const std::array<oPoint, 4> at{corners[0].at, corners[1].at, corners[2].at,
                                           corners[3].at};
            pane.invertPolygon(at, FILL_COMPLEX);
        }
    }
}

} // namespace

void KnifeButtonAction(MathObj graph, oWidget& pane) {
    GraphFields* f = GraphFieldsOf(graph);
    if (f == nullptr) {
        return;
    }
    // A double click sets both bits, whatever the first press left, and the knife stays armed
    // after a cut. A single press toggles the knife and ends the keeping.
    if (_doubleClick != 0) {
        UndoResetSave(graph);
        f->flags |= GRAPH_KNIFE_ARMED | GRAPH_KNIFE_KEPT;
    } else {
        f->flags ^= GRAPH_KNIFE_ARMED;
        f->flags &= static_cast<uint8_t>(~GRAPH_KNIFE_KEPT);
    }
    RedrawKnifeButton(graph, pane);
}

void RedrawKnifeButton(MathObj graph, oWidget& pane) {
    GetObjBox(graph);
    SetGraphGeometry(graph);
    // The cached picture shows the button as it is now.
    if (oPixMap* picture = PixHashGet(graph)) {
        // The drawing goes into the cached picture for a moment; the former port must be back
        // before anyone else draws.
        oGraphPort* const was = _curPort;
        SetCurPort(picture);
        DrawGraphControls(graph);
        SetCurPort(was);
    }
    if (auto* view = dynamic_cast<oPane*>(&pane)) {
        const oZone button = GraphControlButtonRect(KNIFE_BUTTON);
        view->invalidate(&button);
    }
}

bool KnifeZoom2D(MathObj graph, const oZone& band) {
    const int32_t most = MIN_BAND_PENS * BandPen();
    // Both sides must be short for a slip. With a pen of 1 a band of 4 by 4 is refused, while 5 by
    // 3 is a cut.
    if (band.width() <= most && band.height() <= most) {
        return false;
    }
    MathObj xLow = RangeEnd(graph, 0, 0);
    MathObj yHigh = RangeEnd(graph, 1, 1);
    if (xLow == nullptr || yHigh == nullptr) {
        return false;
    }
    const oZone& drawn = _graphGeom.drawnArea;
    const double perX = _graphGeom.axes[0].perPixel;
    const double perY = _graphGeom.axes[1].perPixel;
    // Pixels are counted from the drawn area's left edge, where x is low, and its top edge, where
    // y is high. With x from 0, 0.05 units per pixel and the left edge at 100, a band from 140 to
    // 200 gives 2..5. With y up to 10 and the top at 50, a band from 70 to 150 gives 5..9.
    MathObj ends[4] = {Moved(xLow, (band.left - drawn.left) * perX),
                       Moved(xLow, (band.right - drawn.left) * perX),
                       Moved(yHigh, (drawn.top - band.bottom) * perY),
                       Moved(yHigh, (drawn.top - band.top) * perY)};
    {
        const BuiltTheoryScope scope(graph);
        SetGraphRanges(graph, ends[0], ends[1], ends[2], ends[3]);
    }
    RecomputeGraph(graph, 1);
    return true;
}

void Knife2DClick(MathObj graph, oPoint press, oWidget& pane) {
    oPoint now = press;
    InvertBand(pane, press, now);
    (void)pane.trackDrag(
        [&](oPoint p) {
            if (p.x == now.x && p.y == now.y) {
                return;
            }
            InvertBand(pane, press, now);
            now = p;
            InvertBand(pane, press, now);
        },
        [&](oPoint p) {
            // Taken off with the old corner before now becomes the release point; the other way
            // round would leave the old band on the screen.
            InvertBand(pane, press, now);
            now = p;
            return 1;
        });
    const oZone band{std::min(press.x, now.x),
                     std::min(press.y, now.y),
                     std::max(press.x, now.x),
                     std::max(press.y, now.y),
                     0,
                     0};
    (void)KnifeZoom2D(graph, band);
}

bool FindKnifeBlockIn(ObjHandle* grid, oPoint point, KnifeBlock& hit) {
    const int32_t k = BlockSize(grid);
    const int32_t rows = PlotGridRows(grid);
    const int32_t columns = PlotGridColumns(grid);
    bool found = false;
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (int32_t r = 0; r < rows - 1; r += k) {
        for (int32_t c = 0; c < columns - 1; c += k) {
            std::array<Corner, 4> q{};
            if (!BlockCorners(grid, r, c, k, q)) {
                continue;
            }
            // Split along the diagonal from the block's first corner.
            if (!InTriangle(q[0].at, q[1].at, q[2].at, point) &&
                !InTriangle(q[0].at, q[2].at, q[3].at, point)) {
                continue;
            }
            // Two opposite corners stand for the block's depth, and the smaller sum counts as
            // nearer. On a tie the block found first stays, and without any hit the caller's block
            // is left untouched.
            const int64_t depth = static_cast<int64_t>(q[0].depth) + q[2].depth;
            if (depth < nearest) {
                nearest = depth;
                hit = KnifeBlock{grid, r, c, k};
                found = true;
            }
        }
    }
    return found;
}

bool FindKnifeBlock(MathObj graph, oPoint point, KnifeBlock& hit) {
    bool found = false;
    int64_t nearest = std::numeric_limits<int64_t>::max();
    ForEachKnifeGrid(graph, [&](ObjHandle* grid) {
        KnifeBlock here;
        if (!FindKnifeBlockIn(grid, point, here)) {
            return;
        }
        // A KnifeBlock does not keep its depth, so it is worked out again to compare the best
        // blocks of different grids. The corners were found a moment ago, so the result needs no
        // test.
        std::array<Corner, 4> q{};
        (void)BlockCorners(grid, here.row, here.column, here.k, q);
        const int64_t depth = static_cast<int64_t>(q[0].depth) + q[2].depth;
        if (depth < nearest) {
            nearest = depth;
            hit = here;
            found = true;
        }
    });
    return found;
}

bool KnifeCut3D(MathObj graph, const KnifeBlock& from, const KnifeBlock& to) {
    // A press released over its first block picks no range and cuts nothing.
    if (from.grid == nullptr || from.grid != to.grid ||
        (from.row == to.row && from.column == to.column)) {
        return false;
    }
    const ObjHandle* grid = from.grid;
    const BlockSpan span = SpanOf(from, to);
    // Includes the far edge of the last block: blocks starting at rows 0 and 8 with k = 4 cover
    // the points of rows 0 to 12, or fewer where the grid ends.
    const int32_t lastRow = std::min(span.lastRow + from.k, PlotGridRows(grid) - 1);
    const int32_t lastColumn = std::min(span.lastColumn + from.k, PlotGridColumns(grid) - 1);
    std::array<int32_t, 3> low{};
    std::array<int32_t, 3> high{};
    // Started crosswise, so an axis for which no point has a value ends with low above high, which
    // is tested below.
    low.fill(std::numeric_limits<int32_t>::max());
    high.fill(std::numeric_limits<int32_t>::min());
    for (int32_t r = span.firstRow; r <= lastRow; ++r) {
        for (int32_t c = span.firstColumn; c <= lastColumn; ++c) {
            const PlotPoint p = GetGridPoint(grid, r * PlotGridColumns(grid) + c);
            if ((p.flags & POINT_COMPUTED) == 0) {
                continue;
            }
            for (size_t axis = 0; axis < 3; ++axis) {
                const int32_t v = p.at[axis];
                if (v == NO_COORDINATE) {
                    continue;
                }
                low[axis] = std::min(low[axis], v);
                high[axis] = std::max(high[axis], v);
            }
        }
    }
    std::array<MathObj, 6> ends{};
    for (int32_t axis = 0; axis < 3; ++axis) {
        const auto a = static_cast<size_t>(axis);
        const GraphAxisScale& s = _graphGeom.axes[a];
        MathObj lowEnd = RangeEnd(graph, axis, 0);
        MathObj highEnd = RangeEnd(graph, axis, 1);
        if (lowEnd == nullptr || highEnd == nullptr) {
            for (MathObj e : ends) {
                DisposeObj(e);
            }
            return false;
        }
        if (low[a] > high[a] || !(s.factor != 0)) {
            // No point of the block has this coordinate: its range stays.
            ends[2 * a] = DupObj(lowEnd);
            ends[2 * a + 1] = DupObj(highEnd);
            continue;
        }
        // Undoes the fixed-point scaling of the plot box. For an axis 0..10 the centre is 5 and
        // the factor 0.2, so the scale is 819.2: 2048 becomes 7.5 and -4096 becomes 0.
        const double scale = s.factor * KNIFE_FIXED_ONE;
        double lo = s.centre + low[a] / scale;
        double hi = s.centre + high[a] / scale;
        // A flat part would give a range without width, so it is stretched to reach 0: 3..3
        // becomes 0..3. If both ends are 0, the range becomes -1..1.
        if (lo == hi) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
            if (lo == hi) {
                lo = -1;
                hi = 1;
            }
        }
        // The change from the measured end is added to the stored expression, which thus stays
        // part of the new end.
        ends[2 * a] = Moved(lowEnd, lo - s.low);
        ends[2 * a + 1] = Moved(highEnd, hi - s.high);
    }
    {
        const BuiltTheoryScope scope(graph);
        SetGraphRanges3(graph, ends[0], ends[1], ends[2], ends[3], ends[4], ends[5]);
    }
    RecomputeGraph(graph, 1);
    return true;
}

void Knife3DClick(MathObj graph, oPoint press, oWidget& pane) {
    KnifeBlock first;
    if (!FindKnifeBlock(graph, press, first)) {
        ++misses;
        if (misses >= MISSES_TO_ALERT) {
            misses = 0;
            (void)xErrorAlert(NoSurfaceForKnifeError);
        } else if (misses % MISSES_PER_BEEP == 0) {
            xBeep();
        }
        return;
    }
    misses = 0;
    // The inversions are kept inside the frame while the drag lasts; the pane's own clip is put
    // back before the cut.
    const oZone saved = pane.clip;
    pane.clipToZone(&_graphGeom.frame);
    KnifeBlock last = first;
    InvertSpan(pane, first.grid, SpanOf(first, last), first.k);
    (void)pane.trackDrag(
        [&](oPoint p) {
            KnifeBlock under;
            // Searches the first grid alone, even if another surface lies nearer, because a cut
            // needs both blocks from one grid. Off that grid the last block stays marked.
            if (!FindKnifeBlockIn(first.grid, p, under) ||
                (under.row == last.row && under.column == last.column)) {
                return;
            }
            InvertSpan(pane, first.grid, SpanOf(first, last), first.k);
            last = under;
            InvertSpan(pane, first.grid, SpanOf(first, last), first.k);
        },
        [&](oPoint) {
            InvertSpan(pane, first.grid, SpanOf(first, last), first.k);
            return 1;
        });
    pane.clipToZone(&saved);
    (void)KnifeCut3D(graph, first, last);
}

} // namespace qv
