#include "numeric/shown_kinks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/types.h"
#include "numeric/ball_zero.h"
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

// A factor min(...) or max(...) whose value balls prove 0 all through the range: the integrand
// is 0 though no sample need say so.
bool ZeroRampFactor(MathObj integrand, MathObj variable, double lo, double hi) {
    std::vector<MathObj> factors;
    KinkFactors(integrand, factors);
    return std::any_of(factors.begin(), factors.end(), [&](MathObj factor) {
        const int32_t code = AppliedCode(factor);
        return (code == MIN_CODE || code == MAX_CODE) && BallsProveZero(factor, variable, lo, hi);
    });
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
    shown.zeroByStep = shown.zeroByStep || ZeroRampFactor(integrand, variable, lo, hi);
    for (const double x : found) {
        shown.points.push_back({x, ShownKind::KINK, 0});
    }
}

} // namespace qv
