#include "numeric/shown_poles.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/singular_points.h"
#include "math/store.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/calc_derivative.h"
#include "numeric/calc_stack.h"
#include "numeric/trial_value.h"

namespace qv {

namespace {

// Zeros of one inner expression beyond this many over the range (tan over a long span) are
// not read: the rules go on as they would without them.
constexpr size_t MOST_ZEROS = 64;
// The integrand is read from this far off a point, relative to the point's size, inwards.
constexpr double FARTHEST = 1e-2;
// ... down to this near: a point found where its inner expression changes sign is known to
// the last digits, one found at the bottom of a dip of |h| only to about the square root of
// the arithmetic's precision.
constexpr double NEAREST_AT_SIGN_CHANGE = 1e-9;
constexpr double NEAREST_AT_DIP = 1e-6;
// How near a point the widening brackets of a sign change start, and how far they go.
constexpr double FIRST_BRACKET = 1e-13;
constexpr double LAST_BRACKET = 1e-5;
constexpr int32_t BISECTIONS = 200;
// Fewer decades than this between the farthest and the nearest reading say nothing of the order.
constexpr double FEWEST_DECADES = 3;
constexpr int32_t MOST_HALF_DECADES = 16;
// Readings are half a decade apart. |f| grows as |x - c|^-p: over the readings past the first
// decade p is at least LEAST_ORDER where the integral diverges (p = 1, 1/(x - c); no rule
// could follow p = 0.99 either), and from each reading to the next at least LEAST_STEP_ORDER
// (a pole of order 1 beside a nearer feature grows a little slower at first).
constexpr double LEAST_ORDER = 0.99;
constexpr double LEAST_STEP_ORDER = 0.4;
// |f| nearer the point stays within this many times its size farther off: bounded there.
constexpr double BOUNDED_GROWTH = 2;
// Two points this near (relative) are one.
constexpr double SAME_POINT = 1e-9;
// How many doubles on either side of a solved point are tried for the one the arithmetic meets.
constexpr int32_t NEIGHBOURING_DOUBLES = 8;
// An inner expression counts as real where its imaginary part is within this of its size.
constexpr double REAL_PART_ONLY = 1e-12;

// The value of obj with the variable bound to x; nothing where it has none (an error, say).
// An interruption goes on.
std::optional<ComplexValue> ValueAt(MathObj obj, MathObj variable, double x) {
    const ScopedValue<bool> fromBounds(_estimateFromBounds, true);
    return TrialValue(obj, variable, x);
}

bool HoldsIntegral(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&](MathObj o) { found = found || ObjType(o) == OBJ_INTEGRAL; });
    return found;
}

double Scale(double c) {
    return std::max(1.0, std::fabs(c));
}

// A zero of an inner expression: where it lies, and whether it was found at a sign change (so
// known to the last digits).
struct Zero {
    double x = 0;
    bool exact = false;
};

int Sign(const std::optional<double>& v) {
    return !v ? 2 : (*v > 0) - (*v < 0);
}

// The zero c of h narrowed in x itself (the scan narrows it in its own mapped coordinate,
// coarse far from 0 on an infinite range): bisection of the nearest bracket of a sign change.
Zero Refined(const RealFunction& h, double c) {
    if (Sign(h(c)) == 0) {
        return {c, true};
    }
    for (double w = FIRST_BRACKET; w <= LAST_BRACKET; w *= 10) {
        double l = c - w * Scale(c);
        double r = c + w * Scale(c);
        const int sl = Sign(h(l));
        const int sr = Sign(h(r));
        if (sl == 2 || sr == 2 || sl == 0 || sr == 0 || sl == sr) {
            continue;
        }
        for (int32_t i = 0; i < BISECTIONS; ++i) {
            const double m = l + (r - l) / 2;
            if (m == l || m == r) {
                break;
            }
            const int sm = Sign(h(m));
            if (sm == 0) {
                return {m, true};
            }
            (sm == sl ? l : r) = m;
        }
        return {l + (r - l) / 2, true};
    }
    return {c, false};
}

// How |f| behaves as x nears a point from one side.
enum class Approach { DIVERGES, BOUNDED, GROWS, UNREAD };

// Whether each reading is non-zero, turns the same way as the one before (a pole keeps its
// sign; sin(1/x)/x turns about) and grows by at least the step order; and whether over the
// readings past the first decade it grows by the whole order.
bool Diverges(const std::vector<ComplexValue>& f) {
    const double stepGrowth = std::pow(10.0, LEAST_STEP_ORDER / 2);
    for (size_t j = 0; j + 1 < f.size(); ++j) {
        const std::complex<double> u(f[j].re, f[j].im);
        const std::complex<double> v(f[j + 1].re, f[j + 1].im);
        if (std::abs(u) == 0 || (std::isfinite(std::abs(v)) && (u * std::conj(v)).real() <= 0) ||
            !(std::abs(v) >= stepGrowth * std::abs(u))) {
            return false;
        }
    }
    const double first = std::hypot(f[2].re, f[2].im);
    const double last = std::hypot(f.back().re, f.back().im);
    const double halfDecades = static_cast<double>(f.size() - 3);
    return last >= std::pow(10.0, LEAST_ORDER * halfDecades / 2) * first;
}

Approach ApproachFrom(MathObj integrand, MathObj variable, double c, double nearest, double gap,
                      int side) {
    const double farthest = std::min(FARTHEST * Scale(c), gap / 2);
    const double decades = std::log10(farthest / nearest);
    if (!(decades >= FEWEST_DECADES)) {
        return Approach::UNREAD;
    }
    const int32_t halfDecades = std::min(MOST_HALF_DECADES, static_cast<int32_t>(2 * decades));
    std::vector<ComplexValue> f;
    for (int32_t j = 0; j <= halfDecades; ++j) {
        const double delta = farthest * std::pow(10.0, -j / 2.0);
        const std::optional<ComplexValue> v = ValueAt(integrand, variable, c + side * delta);
        if (!v || std::isnan(v->re) || std::isnan(v->im)) {
            return Approach::UNREAD;
        }
        f.push_back(*v);
    }
    if (Diverges(f)) {
        return Approach::DIVERGES;
    }
    double largest = 0;
    for (const ComplexValue& v : f) {
        largest = std::max(largest, std::hypot(v.re, v.im));
    }
    const double farOff = std::max(std::hypot(f[0].re, f[0].im), std::hypot(f[1].re, f[1].im));
    return largest <= BOUNDED_GROWTH * farOff ? Approach::BOUNDED : Approach::GROWS;
}

// The zeros of the inner expressions of the integrand's poles over [lo, hi], ascending, one at
// each point; each part whose zeros cannot be read adds none.
std::vector<Zero> PoleCandidates(MathObj integrand, MathObj variable, double lo, double hi) {
    std::vector<Zero> zeros;
    for (const CriticalPart& part : CriticalParts(integrand, variable)) {
        if (part.kind != CriticalKind::POLE || part.inner == nullptr) {
            continue;
        }
        MathObj inner = part.inner.get();
        const RealFunction h = [inner, variable](double x) -> std::optional<double> {
            const std::optional<ComplexValue> v = ValueAt(inner, variable, x);
            if (!v || !std::isfinite(v->re) ||
                !(std::fabs(v->im) <= REAL_PART_ONLY * (1 + std::fabs(v->re)))) {
                return std::nullopt;
            }
            return v->re;
        };
        const std::optional<std::vector<double>> found = ZerosOn(h, lo, hi, MOST_ZEROS);
        if (!found) {
            continue;
        }
        for (const double c : *found) {
            const Zero z = Refined(h, c);
            if (std::isfinite(z.x) && z.x >= lo && z.x <= hi) {
                zeros.push_back(z);
            }
        }
    }
    std::sort(zeros.begin(), zeros.end(), [](const Zero& a, const Zero& b) { return a.x < b.x; });
    std::vector<Zero> points;
    for (const Zero& z : zeros) {
        if (!points.empty() && z.x - points.back().x <= SAME_POINT * Scale(z.x)) {
            points.back().exact = points.back().exact || z.exact;
            continue;
        }
        points.push_back(z);
    }
    return points;
}

// The point as the arithmetic meets it: of c and the doubles nearest it, the one where the
// integrand has no finite value. A piece then ends on the point itself, not on a rounding
// beside it with the point left inside.
double WhereTheArithmeticMeetsIt(MathObj integrand, MathObj variable, double c) {
    double down = c;
    double up = c;
    for (int32_t i = 0; i <= NEIGHBOURING_DOUBLES; ++i) {
        for (const double x : {down, up}) {
            const std::optional<ComplexValue> v = ValueAt(integrand, variable, x);
            if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) {
                return x;
            }
        }
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
    }
    return c;
}

} // namespace

// Each point where an inner expression of a pole vanishes is read from the integrand's values
// as they near it from inside the range: growing as 1/|x - c| or faster, it has no integral;
// growing slower, it is singular; staying bounded, removable.
void ReadPoles(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown) {
    if (integrand == nullptr || variable == nullptr || !(lo < hi) || HoldsIntegral(integrand)) {
        return;
    }
    const std::vector<Zero> points = PoleCandidates(integrand, variable, lo, hi);
    for (size_t i = 0; i < points.size(); ++i) {
        const double c = points[i].x;
        const double nearest =
            (points[i].exact ? NEAREST_AT_SIGN_CHANGE : NEAREST_AT_DIP) * Scale(c);
        const double below = i > 0 ? points[i - 1].x : lo;
        const double above = i + 1 < points.size() ? points[i + 1].x : hi;
        bool diverges = false;
        bool bounded = true;
        for (const int side : {-1, 1}) {
            const double gap = side < 0 ? c - below : above - c;
            if (!(gap > 0)) {
                continue;
            }
            const Approach a = ApproachFrom(integrand, variable, c, nearest, gap, side);
            diverges = diverges || a == Approach::DIVERGES;
            bounded = bounded && a == Approach::BOUNDED;
        }
        const ShownKind kind = diverges  ? ShownKind::NON_INTEGRABLE
                               : bounded ? ShownKind::REMOVABLE
                                         : ShownKind::SINGULAR;
        shown.points.push_back(
            ShownPoint{WhereTheArithmeticMeetsIt(integrand, variable, c), kind, 0});
        shown.diverges = shown.diverges || diverges;
    }
}

} // namespace qv
