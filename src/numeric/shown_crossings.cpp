#include "numeric/shown_crossings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/calc_derivative.h"
#include "numeric/calc_stack.h"
#include "numeric/trial_value.h"

namespace qv {

namespace {

// The grid a function is first read on: this many cells over the range, or this many per
// period of its fastest oscillation, at most the last (beyond it the crossings are not read).
constexpr double GRID_CELLS = 256;
constexpr double CELLS_PER_PERIOD = 16;
constexpr double MOST_CELLS = 65'536;
// Enough halvings to take any interval of doubles down to two neighbours.
constexpr int HALVINGS = 1100;
constexpr int GOLDEN_STEPS = 120;
// Beyond the point where what is left of the integral is below this part of what came
// before, the doubles no longer hold any of it.
constexpr double NEGLIGIBLE_SHARE = 1e-18;
// Points of each stretch of a half-line where the integrand's size is read.
constexpr int STRETCH_PROBES = 16;
constexpr int MOST_STRETCHES = 1100;

struct Sample {
    double x = 0;
    double g = 0;
};

// The extremum of g inside [lo, hi] (a maximum or a minimum), by golden sections.
std::optional<Sample> Extremum(const ArgumentFunction& g, double lo, double hi, bool maximum) {
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    const double sign = maximum ? -1 : 1;
    for (int i = 0; i < GOLDEN_STEPS && lo < hi; ++i) {
        const double u = hi - ratio * (hi - lo);
        const double v = lo + ratio * (hi - lo);
        const std::optional<double> gu = g(u);
        const std::optional<double> gv = g(v);
        if (!gu || !gv || !std::isfinite(*gu) || !std::isfinite(*gv)) {
            return std::nullopt;
        }
        if (sign * *gu <= sign * *gv) {
            hi = v;
        } else {
            lo = u;
        }
    }
    const double x = lo + (hi - lo) / 2;
    const std::optional<double> gx = g(x);
    if (!gx || !std::isfinite(*gx)) {
        return std::nullopt;
    }
    return Sample{x, *gx};
}

// The first point of [p, q] (g monotone there) where g reaches the value, to the doubles'
// last digit. Each point is where the line through the bracket's ends reaches the value, moved
// past that estimate by a nudge that grows while the points keep falling on one side, so that a
// good estimate closes the bracket from both sides in a few points (a range with thousands of
// jumps reads each in about ten, not fifty); every third point halves the bracket, so that no
// g takes more points than halving alone would take three times over.
double Solve(const ArgumentFunction& g, Sample p, Sample q, double value) {
    const bool rising = p.g < q.g;
    if (rising ? p.g >= value : p.g <= value) {
        return p.x;
    }
    const double sign = rising ? 1 : -1;
    double lo = p.x;
    double hi = q.x;
    // Below 0 where the value is not reached yet, from 0 on where it is.
    double hLo = sign * (p.g - value);
    double hHi = sign * (q.g - value);
    double nudge = 0;
    int lastSide = 0;
    for (int i = 0; i < HALVINGS; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (!(mid > lo && mid < hi)) {
            break;
        }
        double m = mid;
        if (i % 3 != 2) {
            const double estimate = lo + (-hLo / (hHi - hLo)) * (hi - lo) + nudge;
            if (estimate > lo && estimate < hi) {
                m = estimate;
            }
        }
        const std::optional<double> gm = g(m);
        if (!gm || !std::isfinite(*gm)) {
            break;
        }
        const double h = sign * (*gm - value);
        const int side = h >= 0 ? 1 : -1;
        if (side > 0) {
            hi = m;
            hHi = h;
        } else {
            lo = m;
            hLo = h;
        }
        // The next point tries the other side of its estimate: a few units of the last place
        // past it, sixteen times farther each time the points stay on one side.
        const double unit =
            std::max(std::fabs(std::nextafter(m, hi) - m), std::fabs(std::nextafter(m, lo) - m));
        const double size = side == lastSide ? 16 * std::fabs(nudge) : 4 * unit;
        nudge = side > 0 ? -size : size;
        lastSide = side;
    }
    return hi;
}

std::optional<std::vector<Sample>> Grid(const ArgumentFunction& g, double a, double b, double k,
                                        const std::vector<double>& known) {
    double cells = GRID_CELLS;
    if (k > 0) {
        cells = std::max(cells, std::ceil((b - a) * k / (2 * std::numbers::pi) * CELLS_PER_PERIOD));
    }
    if (!(cells <= MOST_CELLS)) {
        return std::nullopt;
    }
    const auto n = static_cast<int64_t>(cells);
    std::vector<Sample> grid;
    grid.reserve(static_cast<size_t>(n) + 1);
    for (int64_t i = 0; i <= n; ++i) {
        const double x = i == n ? b : a + (b - a) * static_cast<double>(i) / cells;
        const std::optional<double> gx = g(x);
        if (!gx || !std::isfinite(*gx)) {
            return std::nullopt;
        }
        grid.push_back({x, *gx});
    }
    for (const double x : known) {
        const std::optional<double> gx = x > a && x < b ? g(x) : std::nullopt;
        if (gx && std::isfinite(*gx)) {
            grid.push_back({x, *gx});
        }
    }
    std::sort(grid.begin(), grid.end(), [](const Sample& u, const Sample& v) { return u.x < v.x; });
    return grid;
}

// An extremum in an end cell has no neighbour on its far side to show it: each end cell is
// searched for one.
void AddEndExtrema(const ArgumentFunction& g, const std::vector<Sample>& grid,
                   std::vector<Sample>& pieces) {
    if (grid.size() < 2) {
        return;
    }
    for (const size_t i : {size_t{0}, grid.size() - 2}) {
        for (const bool maximum : {true, false}) {
            const std::optional<Sample> top = Extremum(g, grid[i].x, grid[i + 1].x, maximum);
            const double sign = maximum ? 1 : -1;
            if (top && sign * top->g > sign * grid[i].g && sign * top->g > sign * grid[i + 1].g) {
                pieces.push_back(*top);
            }
        }
    }
}

// The grid with the extrema between its points added, so that g is monotone between any two.
std::optional<std::vector<Sample>> MonotonePieces(const ArgumentFunction& g,
                                                  const std::vector<Sample>& grid) {
    std::vector<Sample> pieces = grid;
    for (size_t i = 1; i + 1 < grid.size(); ++i) {
        const double before = grid[i].g - grid[i - 1].g;
        const double after = grid[i + 1].g - grid[i].g;
        if (before * after < 0) {
            const std::optional<Sample> top = Extremum(g, grid[i - 1].x, grid[i + 1].x, before > 0);
            if (!top) {
                return std::nullopt;
            }
            pieces.push_back(*top);
        }
    }
    AddEndExtrema(g, grid, pieces);
    std::sort(pieces.begin(), pieces.end(),
              [](const Sample& u, const Sample& v) { return u.x < v.x; });
    return pieces;
}

// The largest size of the integrand at a few points of [u, v], times the stretch's length.
std::optional<double> StretchMass(MathObj integrand, MathObj variable, double u, double v) {
    double largest = 0;
    for (int i = 0; i < STRETCH_PROBES; ++i) {
        const double x = u + (v - u) * (i + 0.5) / STRETCH_PROBES;
        const std::optional<double> f = IntegrandValueAt(integrand, variable, x);
        if (!f) {
            return std::nullopt;
        }
        largest = std::max(largest, std::fabs(*f));
    }
    return largest * std::fabs(v - u);
}

// From the anchor toward direction, the point beyond which the integrand holds nothing the
// doubles keep of what came before; nullopt where it never falls that far.
std::optional<double> NegligibleBeyond(MathObj integrand, MathObj variable, double anchor,
                                       double direction) {
    const double unit = std::max(1.0, std::fabs(anchor));
    double most = 0;
    int quiet = 0;
    double reach = 0;
    double start = anchor;
    for (int j = 0; j < MOST_STRETCHES; ++j) {
        const double next = reach == 0 ? unit : 2 * reach;
        const double u = anchor + direction * reach;
        const double v = anchor + direction * next;
        if (!std::isfinite(v)) {
            return std::nullopt;
        }
        const std::optional<double> mass =
            StretchMass(integrand, variable, std::min(u, v), std::max(u, v));
        if (!mass || !std::isfinite(*mass)) {
            return std::nullopt;
        }
        most = std::max(most, *mass);
        quiet = most > 0 && *mass <= NEGLIGIBLE_SHARE * most ? quiet + 1 : 0;
        if (quiet == 1) {
            start = u;
        } else if (quiet == 2) {
            return start;
        }
        reach = next;
    }
    return std::nullopt;
}

} // namespace

int32_t AppliedCode(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_APPLY || SubObjCount(obj) < 2 ||
        GetSubObj(obj, 0) == nullptr || GetSubObj(obj, 1) == nullptr) {
        return -1;
    }
    BindNumberOrName(GetSubObj(obj, 0));
    return SymbolCodeOf(GetSubObj(obj, 0));
}

std::optional<double> RealValueAt(MathObj expr, MathObj variable, double x) {
    const std::optional<ComplexValue> v = TrialValue(expr, variable, x);
    if (!v || v->im != 0 || !std::isfinite(v->re)) {
        return std::nullopt;
    }
    return v->re;
}

std::optional<double> IntegrandValueAt(MathObj integrand, MathObj variable, double x) {
    const ScopedValue<bool> fromBounds(_estimateFromBounds, true);
    return RealValueAt(integrand, variable, x);
}

std::optional<std::pair<double, double>> PairValueAt(MathObj expr, MathObj variable, double x) {
    return GuardedTrial([&]() -> std::optional<std::pair<double, double>> {
        BindVarReal(variable, x);
        Calc(expr);
        if (!TopIs2Vector()) {
            DropStackEntries(0, 1);
            return std::nullopt;
        }
        const Vec2 v = Pop2Vector();
        return std::pair{v.x, v.y};
    });
}

std::optional<std::vector<double>> Crossings(const ArgumentFunction& g, double a, double b,
                                             double k, CrossedValues values, size_t most,
                                             const std::vector<double>& known) {
    std::vector<double> points;
    if (!(a < b) || !std::isfinite(a) || !std::isfinite(b)) {
        return points;
    }
    const std::optional<std::vector<Sample>> grid = Grid(g, a, b, k, known);
    if (!grid) {
        return std::nullopt;
    }
    const std::optional<std::vector<Sample>> pieces = MonotonePieces(g, *grid);
    if (!pieces) {
        return std::nullopt;
    }
    for (size_t i = 0; i + 1 < pieces->size(); ++i) {
        const Sample p = (*pieces)[i];
        const Sample q = (*pieces)[i + 1];
        const double low = std::min(p.g, q.g);
        const double high = std::max(p.g, q.g);
        if (low == high) {
            // Constant here: nothing is crossed.
            continue;
        }
        double first = 0;
        double last = 0;
        if (values.spacing > 0) {
            first = std::ceil((low - values.offset) / values.spacing);
            last = std::floor((high - values.offset) / values.spacing);
        } else if (!(low <= values.offset && values.offset <= high)) {
            continue;
        }
        if (!(last - first + static_cast<double>(points.size()) < static_cast<double>(most))) {
            return std::nullopt;
        }
        for (double n = first; n <= last; ++n) {
            points.push_back(Solve(g, p, q, values.offset + n * values.spacing));
        }
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

std::optional<std::pair<double, double>> NegligibleOutside(MathObj integrand, MathObj variable,
                                                           double lo, double hi) {
    double a = lo;
    double b = hi;
    const double anchor = std::isfinite(lo) ? lo : std::isfinite(hi) ? hi : 0;
    if (!std::isfinite(hi)) {
        const std::optional<double> end = NegligibleBeyond(integrand, variable, anchor, 1);
        if (!end) {
            return std::nullopt;
        }
        b = *end;
    }
    if (!std::isfinite(lo)) {
        const std::optional<double> end = NegligibleBeyond(integrand, variable, anchor, -1);
        if (!end) {
            return std::nullopt;
        }
        a = *end;
    }
    return std::pair{a, b};
}

} // namespace qv
