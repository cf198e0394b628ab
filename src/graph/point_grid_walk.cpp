/*
 * Visits the points of a grid with up to three nested ranges. SetupPointRanges collects the
 * equations and their variables, AllocPointGrid then fixes the step and the point counts, and
 * WalkPointGrid comes last because it checks against those counts. Each stage reads the range ends
 * afresh, so during the walk an inner range sees the outer variables already bound.
 */
#include "graph/point_grid_walk.h"

#include <array>
#include <cmath>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "graph/curve_draw.h"
#include "graph/point_grid.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr size_t MAX_RANGES = 3;

struct Walker {
    const PointGridRanges& grid;
    const PointGridVisit& visit;
    std::array<double, MAX_RANGES> values{};
    int64_t index = 0;

    void walk(size_t depth) {
        if (depth == grid.equations.size()) {
            visit(index, std::span<const double>(values.data(), depth));
            ++index;
            return;
        }
        MathObj equation = grid.equations[depth];
        const CurveRange r = ReadCurveRange(equation);
        const SnappedRange s = SnapPointRange(r.start, r.end, grid.step);
        // Callers size storage from the total fixed earlier, so a range that now yields another
        // count would push the index out of step with it.
        if (s.points != grid.points[depth]) {
            ThrowErrorObj(BadMultiRangeError, equation);
        }
        // Unbinds on the normal way out and when a visit throws. An error leaving a destructor
        // during unwinding would end the program, so it is swallowed here.
        struct Unbind {
            MathObj var;
            ~Unbind() {
                try {
                    UnbindVar(var);
                } catch (const QvError&) {
                    // Never bound.
                }
            }
        } unbind{r.variable};
        for (int64_t k = 0; k < s.points; ++k) {
            // Multiplying rather than adding the step repeatedly keeps rounding from building up:
            // start 2, step 0.5 and k = 3 give 3.5.
            const double v = s.start + static_cast<double>(k) * grid.step;
            values[depth] = v;
            BindVarReal(r.variable, v);
            walk(depth + 1);
        }
    }
};

} // namespace

PointGridRanges SetupPointRanges(MathObj ranges) {
    PointGridRanges grid;
    if (ranges == nullptr || IsPlaceholderObj(ranges)) {
        return grid;
    }
    const char type = ObjType(ranges);
    if (type == OBJ_PRODUCT || type == OBJ_MATRIX) {
        for (int32_t i = FirstSubObjIndex(ranges); i < SubObjCount(ranges); ++i) {
            grid.equations.push_back(GetSubObj(ranges, i));
        }
    } else {
        grid.equations.push_back(ranges);
    }
    if (grid.equations.size() > MAX_RANGES) {
        ThrowErrorObj(BadMultiRangeError, ranges);
    }
    double sum = 0;
    for (MathObj equation : grid.equations) {
        const CurveRange r = ReadCurveRange(equation);
        grid.variables.push_back(r.variable);
        sum += std::fabs(r.end - r.start);
    }
    grid.meanWidth = sum / static_cast<double>(grid.equations.size());
    return grid;
}

void AllocPointGrid(PointGridRanges& grid, double step) {
    grid.step = step;
    grid.points.clear();
    for (MathObj equation : grid.equations) {
        const CurveRange r = ReadCurveRange(equation);
        grid.points.push_back(SnapPointRange(r.start, r.end, step).points);
    }
    // With no equations the empty product is 1, so the walk makes a single visit with no values.
    grid.total = PointGridTotal(grid.points);
}

void WalkPointGrid(const PointGridRanges& grid, const PointGridVisit& visit) {
    if (grid.total <= 0) {
        return;
    }
    Walker walker{grid, visit};
    walker.walk(0);
}

} // namespace qv
