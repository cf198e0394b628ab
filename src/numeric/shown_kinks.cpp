#include "numeric/shown_kinks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/types.h"
#include "numeric/integrand_frequency.h"
#include "numeric/shown_crossings.h"

namespace qv {

namespace {

// More corners than this are not read: the rules go on as without them.
constexpr size_t MOST_KINKS = 999;
// Where an infinite end's integrand never falls below what the doubles hold, the corners are
// read this many times the finite end's size (at least 1) into the range.
constexpr double UNBOUNDED_READ = 1e6;
// min and max of more arguments than this are not read.
constexpr int32_t MOST_ARGUMENTS = 6;

// The quantity whose zeros are the corners: abs's argument, or the difference of two of min's
// or max's arguments.
struct Corner {
    MathObj first = nullptr;
    MathObj second = nullptr; // nullptr for abs
};

MathObj Unwrapped(MathObj obj) {
    while (obj != nullptr && ObjType(obj) == OBJ_PAREN && SubObjCount(obj) > 0) {
        obj = GetSubObj(obj, 0);
    }
    return obj;
}

void AddMinMax(MathObj argument, std::vector<Corner>& corners) {
    argument = Unwrapped(argument);
    if (argument == nullptr || (ObjType(argument) != OBJ_MATRIX && ObjType(argument) != OBJ_LIST)) {
        return;
    }
    const int32_t n = SubObjCount(argument);
    if (n > MOST_ARGUMENTS) {
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            if (GetSubObj(argument, i) != nullptr && GetSubObj(argument, j) != nullptr) {
                corners.push_back({GetSubObj(argument, i), GetSubObj(argument, j)});
            }
        }
    }
}

void CollectCorners(MathObj obj, std::vector<Corner>& corners) {
    if (obj == nullptr || ObjType(obj) == OBJ_INTEGRAL) {
        return;
    }
    if (ObjType(obj) == OBJ_ABS && SubObjCount(obj) > 0 && GetSubObj(obj, 0) != nullptr) {
        corners.push_back({GetSubObj(obj, 0), nullptr});
    }
    const int32_t code = AppliedCode(obj);
    if (code == MIN_CODE || code == MAX_CODE) {
        AddMinMax(GetSubObj(obj, 1), corners);
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        CollectCorners(GetSubObj(obj, i), corners);
    }
}

ArgumentFunction CornerFunction(const Corner& corner, MathObj variable) {
    return [corner, variable](double x) -> std::optional<double> {
        const std::optional<double> u = RealValueAt(corner.first, variable, x);
        if (!u || corner.second == nullptr) {
            return u;
        }
        const std::optional<double> v = RealValueAt(corner.second, variable, x);
        if (!v) {
            return std::nullopt;
        }
        return *u - *v;
    };
}

std::pair<double, double> ReadablePart(MathObj integrand, MathObj variable, double lo, double hi) {
    if (std::isfinite(lo) && std::isfinite(hi)) {
        return {lo, hi};
    }
    if (const auto part = NegligibleOutside(integrand, variable, lo, hi)) {
        return *part;
    }
    const double anchor = std::isfinite(lo) ? lo : std::isfinite(hi) ? hi : 0;
    const double reach = UNBOUNDED_READ * std::max(1.0, std::fabs(anchor));
    return {std::isfinite(lo) ? lo : anchor - reach, std::isfinite(hi) ? hi : anchor + reach};
}

// The integrand's factors: a product's, a quotient's numerator's, a negation's.
void KinkFactors(MathObj obj, std::vector<MathObj>& factors) {
    obj = Unwrapped(obj);
    if (obj == nullptr) {
        return;
    }
    if (ObjType(obj) == OBJ_PRODUCT) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            KinkFactors(GetSubObj(obj, i), factors);
        }
    } else if ((ObjType(obj) == OBJ_QUOTIENT || ObjType(obj) == OBJ_NEG) && SubObjCount(obj) > 0) {
        KinkFactors(GetSubObj(obj, 0), factors);
    } else {
        factors.push_back(obj);
    }
}

// Whether g, read from near to far, moves away from 0 over the last half of the way.
bool MovesAway(const ArgumentFunction& g, double near, double far) {
    const std::optional<double> middle = g(near + (far - near) / 2);
    const std::optional<double> end = g(far);
    return middle && end && *middle != 0 && (*middle > 0) == (*end > 0) &&
           std::fabs(*end) >= std::fabs(*middle);
}

bool IsLiteralZero(MathObj obj, MathObj variable) {
    obj = Unwrapped(obj);
    return obj != nullptr && (ObjType(obj) == OBJ_INT || ObjType(obj) == OBJ_REAL) &&
           RealValueAt(obj, variable, 0) == 0.0;
}

// The range a ramp is read over: a half-line as far as corners are read on one; beyond, an
// argument that crosses nothing there and moves away from 0 is taken to go on doing so.
struct RampRange {
    double lo = 0;
    double hi = 0;
    bool farRight = false;
    bool farLeft = false;
    const std::vector<double>* corners = nullptr;
};

// Whether argument j of min's or max's list crosses argument i over the range.
bool Crosses(MathObj list, int32_t i, int32_t j, MathObj variable, const RampRange& r) {
    const Corner corner{GetSubObj(list, j), GetSubObj(list, i)};
    const double k = FastestFrequency(corner.first, variable, r.lo, r.hi);
    const std::optional<std::vector<double>> at =
        Crossings(CornerFunction(corner, variable), r.lo, r.hi, k, {0, 0}, MOST_KINKS, *r.corners);
    const double lo = r.lo;
    const double hi = r.hi;
    if (!at ||
        std::any_of(at->begin(), at->end(), [lo, hi](double x) { return x > lo && x < hi; })) {
        return true;
    }
    if (r.farRight || r.farLeft) {
        return !MovesAway(CornerFunction(corner, variable), r.farRight ? lo : hi,
                          r.farRight ? hi : lo);
    }
    return false;
}

// A factor min(...) or max(...) whose value is 0 at the middle and whose argument 0 is crossed
// by no other over the range.
bool ZeroRamp(MathObj factor, MathObj variable, const RampRange& r) {
    const int32_t code = AppliedCode(factor);
    MathObj list = code == MIN_CODE || code == MAX_CODE ? Unwrapped(GetSubObj(factor, 1)) : nullptr;
    if (list == nullptr || (ObjType(list) != OBJ_MATRIX && ObjType(list) != OBJ_LIST) ||
        SubObjCount(list) > MOST_ARGUMENTS) {
        return false;
    }
    const std::optional<double> value = RealValueAt(factor, variable, r.lo + (r.hi - r.lo) / 2);
    if (!value || *value != 0) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(list); ++i) {
        if (!IsLiteralZero(GetSubObj(list, i), variable)) {
            continue;
        }
        bool crossed = false;
        for (int32_t j = 0; j < SubObjCount(list) && !crossed; ++j) {
            crossed = j != i && (GetSubObj(list, j) == nullptr || Crosses(list, i, j, variable, r));
        }
        if (!crossed) {
            return true;
        }
    }
    return false;
}

// A factor min(...) or max(...) whose chosen argument is the number 0 all through the range:
// the integrand is 0 though no sample need say so.
bool ZeroRampFactor(MathObj integrand, MathObj variable, double lo, double hi,
                    const std::vector<double>& corners) {
    if (!std::isfinite(lo) && !std::isfinite(hi)) {
        return false;
    }
    const double reach = UNBOUNDED_READ * std::max(1.0, std::fabs(std::isfinite(lo) ? lo : hi));
    RampRange r{lo, hi, !std::isfinite(hi), !std::isfinite(lo), &corners};
    if (r.farRight) {
        r.hi = lo + reach;
    } else if (r.farLeft) {
        r.lo = hi - reach;
    }
    std::vector<MathObj> factors;
    KinkFactors(integrand, factors);
    return std::any_of(factors.begin(), factors.end(),
                       [&](MathObj factor) { return ZeroRamp(factor, variable, r); });
}

} // namespace

void ReadKinks(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown) {
    std::vector<Corner> corners;
    CollectCorners(integrand, corners);
    if (corners.empty()) {
        return;
    }
    const auto [a, b] = ReadablePart(integrand, variable, lo, hi);
    std::vector<double> found;
    // The innermost first: their corners join the grid of those around them.
    std::reverse(corners.begin(), corners.end());
    for (const Corner& corner : corners) {
        double k = FastestFrequency(corner.first, variable, a, b);
        if (corner.second != nullptr) {
            k = std::max(k, FastestFrequency(corner.second, variable, a, b));
        }
        const std::optional<std::vector<double>> zeros =
            Crossings(CornerFunction(corner, variable), a, b, k, {0, 0}, MOST_KINKS, found);
        if (!zeros || found.size() + zeros->size() > MOST_KINKS) {
            // Corners that cannot all be read: the rules go on as without any.
            return;
        }
        found.insert(found.end(), zeros->begin(), zeros->end());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    shown.zeroByStep = shown.zeroByStep || ZeroRampFactor(integrand, variable, lo, hi, found);
    for (const double x : found) {
        shown.points.push_back({x, ShownKind::KINK, 0});
    }
}

} // namespace qv
