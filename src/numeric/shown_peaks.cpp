#include "numeric/shown_peaks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "math/declarations.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/shown_crossings.h"

namespace qv {

namespace {

// A peak's width reaches to where its factor has fallen to this part of its top.
constexpr double FALL = 1e-17;
// A quadratic's third and fourth differences stay within this part of its values: rounding.
constexpr double QUADRATIC_TOLERANCE = 1e-8;
// A factor 1/((x - c)^2 + e^2) is a peak where e is at most this part of max(1, |c|); a wider
// one is followed by the rules as it is.
constexpr double NARROW_SHARE = 1e-2;

// The exponent or base read as A t^2 + B t + C, t = x - x0.
struct Quadratic {
    double x0 = 0;
    double a = 0;
    double b = 0;
    double c = 0;
};

bool IsEulerBase(MathObj obj) {
    BindNumberOrName(obj);
    return SymbolCodeOf(obj) == E_CODE;
}

// The polynomial of degree 2 or less that the expression is, read at five points around x0,
// h apart.
std::optional<Quadratic> ReadQuadratic(MathObj expr, MathObj variable, double x0, double h) {
    std::array<double, 5> p{};
    for (int i = 0; i < 5; ++i) {
        const std::optional<double> v = RealValueAt(expr, variable, x0 + (i - 2) * h);
        if (!v) {
            return std::nullopt;
        }
        p[static_cast<size_t>(i)] = *v;
    }
    double size = 0;
    for (const double v : p) {
        size += std::fabs(v);
    }
    const double third = p[4] - 2 * p[3] + 2 * p[1] - p[0];
    const double fourth = p[4] - 4 * p[3] + 6 * p[2] - 4 * p[1] + p[0];
    if (!(std::fabs(third) <= QUADRATIC_TOLERANCE * size &&
          std::fabs(fourth) <= QUADRATIC_TOLERANCE * size)) {
        return std::nullopt;
    }
    return Quadratic{x0, (p[3] - 2 * p[2] + p[1]) / (2 * h * h), (p[3] - p[1]) / (2 * h), p[2]};
}

// Where the probes are read: the range's middle, else its finite end, else 0.
std::pair<double, double> ProbeCentre(double lo, double hi) {
    if (std::isfinite(lo) && std::isfinite(hi)) {
        return {lo + (hi - lo) / 2, (hi - lo) / 4};
    }
    const double anchor = std::isfinite(lo) ? lo : std::isfinite(hi) ? hi : 0;
    return {anchor, std::max(1.0, std::fabs(anchor))};
}

// How far from m toward direction the quadratic falls by `drop`.
double FallDistance(const Quadratic& q, double m, double direction, double drop) {
    const double t = m - q.x0;
    const double curve = -q.a;                             // >= 0
    const double slope = -(2 * q.a * t + q.b) * direction; // >= 0 away from the top
    if (curve > 0) {
        return (-slope + std::sqrt(slope * slope + 4 * curve * drop)) / (2 * curve);
    }
    return slope > 0 ? drop / slope : std::numeric_limits<double>::quiet_NaN();
}

void AddPeak(double x, double width, double lo, double hi, ShownPoints& shown) {
    if (std::isfinite(x) && std::isfinite(width) && width > 0 && x >= lo && x <= hi) {
        shown.points.push_back({x, ShownKind::PEAK, width});
    }
}

// e^(p(x)) with p of degree 2 or 1: its top in the range or at a finite end.
void ExponentialPeak(MathObj exponent, MathObj variable, double lo, double hi, ShownPoints& shown) {
    const auto [x0, h] = ProbeCentre(lo, hi);
    const std::optional<Quadratic> q = ReadQuadratic(exponent, variable, x0, h);
    if (!q || q->a > 0 || (q->a == 0 && q->b == 0)) {
        return;
    }
    double m = q->a < 0 ? q->x0 - q->b / (2 * q->a) : (q->b > 0 ? hi : lo);
    m = std::clamp(m, lo, hi);
    if (!std::isfinite(m)) {
        return;
    }
    const double drop = -std::log(FALL);
    const double right = m < hi ? FallDistance(*q, m, 1, drop) : 0;
    const double left = m > lo ? FallDistance(*q, m, -1, drop) : 0;
    AddPeak(m, std::max(left, right), lo, hi, shown);
}

// 1/q(x)^n, q of degree 2 with no real zero, narrow beside where it stands.
void ReciprocalPeak(MathObj base, double power, MathObj variable, double lo, double hi,
                    ShownPoints& shown) {
    const auto [x0, h] = ProbeCentre(lo, hi);
    const std::optional<Quadratic> q = ReadQuadratic(base, variable, x0, h);
    if (!q || !(q->a > 0)) {
        return;
    }
    const double c = q->x0 - q->b / (2 * q->a);
    const double top = q->c - q->b * q->b / (4 * q->a);
    const double e = std::sqrt(top / q->a);
    if (!(top > 0) || !(e <= NARROW_SHARE * std::max(1.0, std::fabs(c)))) {
        return;
    }
    AddPeak(c, e * std::sqrt(std::pow(FALL, -1 / power) - 1), lo, hi, shown);
}

std::optional<double> ConstantOf(MathObj obj, MathObj variable) {
    const std::optional<double> u = RealValueAt(obj, variable, 0.5);
    const std::optional<double> v = RealValueAt(obj, variable, 1.5);
    if (!u || !v || *u != *v) {
        return std::nullopt;
    }
    return u;
}

// The peaks among the terms and factors of the expression.
void CollectPeaks(MathObj obj, MathObj variable, double lo, double hi, ShownPoints& shown) {
    if (obj == nullptr) {
        return;
    }
    const char type = ObjType(obj);
    if (type == OBJ_SUM || type == OBJ_PRODUCT || type == OBJ_NEG || type == OBJ_PAREN) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            CollectPeaks(GetSubObj(obj, i), variable, lo, hi, shown);
        }
        return;
    }
    if (type == OBJ_QUOTIENT && SubObjCount(obj) == 2) {
        CollectPeaks(GetSubObj(obj, 0), variable, lo, hi, shown);
        if (GetSubObj(obj, 1) != nullptr) {
            ReciprocalPeak(GetSubObj(obj, 1), 1, variable, lo, hi, shown);
        }
        return;
    }
    if (AppliedCode(obj) == EXP_CODE) {
        ExponentialPeak(GetSubObj(obj, 1), variable, lo, hi, shown);
        return;
    }
    if (type != OBJ_POWER || SubObjCount(obj) != 2 || GetSubObj(obj, 0) == nullptr ||
        GetSubObj(obj, 1) == nullptr) {
        return;
    }
    if (IsEulerBase(GetSubObj(obj, 0))) {
        ExponentialPeak(GetSubObj(obj, 1), variable, lo, hi, shown);
        return;
    }
    const std::optional<double> power = ConstantOf(GetSubObj(obj, 1), variable);
    if (power && *power < 0) {
        ReciprocalPeak(GetSubObj(obj, 0), -*power, variable, lo, hi, shown);
    }
}

} // namespace

void ReadPeaks(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown) {
    CollectPeaks(integrand, variable, lo, hi, shown);
}

} // namespace qv
