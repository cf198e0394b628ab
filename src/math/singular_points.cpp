#include "math/singular_points.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "math/equiv.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_range.h"

namespace qv {

namespace {

// Points of the scan for sign changes; halvings of a step that brackets a zero.
constexpr int32_t SCAN_POINTS = 400;
constexpr int32_t HALVINGS = 64;
// A dip of |h| whose bottom is this small beside the largest |h| of the scan is a zero (a
// double zero such as that of (x - 1)^2 changes no sign).
constexpr double DIP_ZERO = 1e-9;
// Two zeros this close (relative) are one.
constexpr double SAME_POINT = 1e-12;

void Add(std::vector<CriticalPart>& parts, MathObj site, MathObj inner, CriticalKind kind) {
    parts.push_back(CriticalPart{site, OwnedObj(inner), kind});
}

// A power's exponent: a non-negative integer makes no critical point, a positive one an
// edge, anything else (negative, or a name) a pole.
void AddPower(std::vector<CriticalPart>& parts, MathObj power, MathObj var) {
    MathObj base = Child(power, 0);
    MathObj exponent = Child(power, 1);
    if (base == nullptr || exponent == nullptr || !DependsOn(base, var)) {
        return;
    }
    const std::optional<NumericScalar> e =
        DependsOn(exponent, var) ? std::nullopt : TryNumericScalar(exponent);
    if (e && e->im == 0 && e->re >= 0 && e->re == std::floor(e->re)) {
        return;
    }
    const bool edge = e && e->im == 0 && e->re > 0;
    Add(parts, power, DupObj(base), edge ? CriticalKind::EDGE : CriticalKind::POLE);
}

void AddApplied(std::vector<CriticalPart>& parts, MathObj apply) {
    MathObj arg = Child(apply, 1);
    if (arg == nullptr) {
        return;
    }
    switch (SymbolCodeOf(Child(apply, 0))) {
    case LN_CODE:
    case LOG10_CODE:
        Add(parts, apply, DupObj(arg), CriticalKind::POLE);
        break;
    case TAN_CODE:
    case SEC_CODE:
        Add(parts, apply, NewFunctionCallObj(COS_CODE, DupObj(arg)), CriticalKind::POLE);
        break;
    case COT_CODE:
    case CSC_CODE:
        Add(parts, apply, NewFunctionCallObj(SIN_CODE, DupObj(arg)), CriticalKind::POLE);
        break;
    case COTH_CODE:
    case CSCH_CODE:
        Add(parts, apply, DupObj(arg), CriticalKind::POLE);
        break;
    case ARCTAN_CODE:
    case ARCCOT_CODE:
        // A logarithm in disguise where its argument may be imaginary (arctan(x/sqrt(a)) with
        // a < 0): it has no value where the argument is +-i, 1 + arg^2 = 0.
        if (!IsKnownReal(arg)) {
            Add(parts, apply, NewSumObj(NewIntObj(1), NewSquareObj(DupObj(arg))),
                CriticalKind::POLE);
        }
        break;
    case ARCSIN_CODE:
    case ARCCOS_CODE:
    case ARTANH_CODE:
    case ARCOTH_CODE: {
        // The ends of the domain, arg = 1 and arg = -1.
        MathObj edges = NewDiffObj(NewIntObj(1), NewSquareObj(DupObj(arg)));
        const bool pole = SymbolCodeOf(Child(apply, 0)) >= ARTANH_CODE;
        Add(parts, apply, edges, pole ? CriticalKind::POLE : CriticalKind::EDGE);
        break;
    }
    default:
        break;
    }
}

void Collect(MathObj obj, MathObj var, std::vector<CriticalPart>& parts) {
    if (obj == nullptr || !DependsOn(obj, var)) {
        return;
    }
    const char type = ObjType(obj);
    if (type == OBJ_QUOTIENT && Child(obj, 1) != nullptr && DependsOn(Child(obj, 1), var)) {
        Add(parts, obj, DupObj(Child(obj, 1)), CriticalKind::POLE);
    } else if (type == OBJ_POWER) {
        AddPower(parts, obj, var);
    } else if ((type == OBJ_SQRT || type == OBJ_NTH_ROOT || type == OBJ_ABS) &&
               Child(obj, 0) != nullptr) {
        Add(parts, obj, DupObj(Child(obj, 0)), CriticalKind::EDGE);
    } else if (type == OBJ_APPLY) {
        AddApplied(parts, obj);
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        Collect(Child(obj, i), var, parts);
    }
}

// The scan runs over s in [0, 1], mapped onto the interval; an infinite end is reached as s
// tends to it, so every finite point has its s.
struct Mapping {
    double lo;
    double hi;

    [[nodiscard]] double at(double s) const { return PointAlong(lo, hi, s); }
};

struct Sample {
    double s;
    std::optional<double> h;
};

// Narrows the span from l (where `inside(s)` holds) to r (where it does not; r may lie on
// either side of l) to the point between.
template <typename Inside>
double Narrow(double l, double r, Inside inside) {
    for (int32_t i = 0; i < HALVINGS; ++i) {
        const double m = l + (r - l) / 2;
        if (m == l || m == r) {
            break;
        }
        if (inside(m)) {
            l = m;
        } else {
            r = m;
        }
    }
    return l + (r - l) / 2;
}

int Sign(const std::optional<double>& v) {
    return !v ? 2 : (*v > 0) - (*v < 0);
}

// The bottom of a dip of |h| around the sample b (between a and c), by golden sections:
// a zero when it reaches nearly 0, or two zeros when h changes sign on the way down.
void DipZeros(const RealFunction& h, const Mapping& map, double a, double c, int sign, double scale,
              std::vector<double>& zeros) {
    const double ratio = 0.6180339887498949;
    const auto size = [&](double s) {
        const std::optional<double> v = h(map.at(s));
        return v ? std::fabs(*v) : INFINITY;
    };
    double l = a;
    double r = c;
    for (int32_t i = 0; i < HALVINGS && r - l > 1e-16; ++i) {
        const double m1 = r - ratio * (r - l);
        const double m2 = l + ratio * (r - l);
        if (size(m1) < size(m2)) {
            r = m2;
        } else {
            l = m1;
        }
    }
    const double m = l + (r - l) / 2;
    const std::optional<double> bottom = h(map.at(m));
    if (!bottom) {
        return;
    }
    const auto same = [&](double s) {
        return Sign(h(map.at(s))) == sign;
    };
    if (Sign(bottom) == -sign) {
        zeros.push_back(map.at(Narrow(a, m, same)));
        zeros.push_back(map.at(Narrow(c, m, same)));
    } else if (std::fabs(*bottom) <= DIP_ZERO * scale) {
        zeros.push_back(map.at(m));
    }
}

std::vector<Sample> Scan(const RealFunction& h, const Mapping& map) {
    std::vector<Sample> samples;
    for (int32_t i = 0; i <= SCAN_POINTS; ++i) {
        double s = static_cast<double>(i) / SCAN_POINTS;
        // An infinite end is approached, not reached.
        if ((i == 0 && !std::isfinite(map.lo)) || (i == SCAN_POINTS && !std::isfinite(map.hi))) {
            s = i == 0 ? 1e-9 : 1 - 1e-9;
        }
        samples.push_back(Sample{s, h(map.at(s))});
    }
    return samples;
}

} // namespace

bool DependsOn(MathObj obj, MathObj var) {
    bool found = false;
    ForEachObj(obj, [&](MathObj o) { found = found || SameObj(o, var); });
    return found;
}

std::vector<CriticalPart> CriticalParts(MathObj obj, MathObj var) {
    std::vector<CriticalPart> parts;
    Collect(obj, var, parts);
    return parts;
}

std::optional<std::vector<double>> ZerosOn(const RealFunction& h, double lo, double hi,
                                           size_t most) {
    const Mapping map{lo, hi};
    const std::vector<Sample> samples = Scan(h, map);
    double scale = 1;
    for (const Sample& sample : samples) {
        scale = sample.h ? std::max(scale, std::fabs(*sample.h)) : scale;
    }
    std::vector<double> zeros;
    for (size_t i = 0; i + 1 < samples.size() && zeros.size() <= most; ++i) {
        const Sample& p = samples[i];
        const Sample& q = samples[i + 1];
        const int sp = Sign(p.h);
        if (sp == 0) {
            zeros.push_back(map.at(p.s));
        } else if (sp != Sign(q.h) && Sign(q.h) != 0) {
            // A sign change, or an edge of the values: the point between.
            zeros.push_back(
                map.at(Narrow(p.s, q.s, [&](double s) { return Sign(h(map.at(s))) == sp; })));
        } else if (i > 0 && sp != 2 && Sign(samples[i - 1].h) == sp &&
                   std::fabs(*p.h) < std::fabs(*samples[i - 1].h) &&
                   std::fabs(*p.h) <= std::fabs(*q.h)) {
            // The dip is measured against its own sides, not the whole scan: x^2 + 1 on a
            // long span does not come near 0.
            const double sides = std::max(std::fabs(*samples[i - 1].h), std::fabs(q.h.value_or(0)));
            DipZeros(h, map, samples[i - 1].s, q.s, sp, std::min(scale, sides), zeros);
        }
    }
    if (Sign(samples.back().h) == 0) {
        zeros.push_back(map.at(samples.back().s));
    }
    std::sort(zeros.begin(), zeros.end());
    zeros.erase(std::unique(zeros.begin(), zeros.end(),
                            [](double u, double v) {
                                return u == v ||
                                       std::fabs(u - v) <= SAME_POINT * std::max(1.0, std::fabs(u));
                            }),
                zeros.end());
    if (zeros.size() > most) {
        return std::nullopt;
    }
    return zeros;
}

double PointAlong(double lo, double hi, double s) {
    if (std::isfinite(lo) && std::isfinite(hi)) {
        return lo + s * (hi - lo);
    }
    if (std::isfinite(lo)) {
        return lo + s / (1 - s);
    }
    if (std::isfinite(hi)) {
        return hi - (1 - s) / s;
    }
    const double t = 2 * s - 1;
    return t / (1 - t * t);
}

} // namespace qv
