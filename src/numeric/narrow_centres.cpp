#include "numeric/narrow_centres.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "math/declarations.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/shown_crossings.h"
#include "numeric/trial_binding.h"

namespace qv {

namespace {

// A scale at most this part of max(1, |centre|) is narrow; a wider one the rules follow.
constexpr double CENTRE_NARROW_SHARE = 1e-2;
// A linear argument's second difference stays within this part of its values: rounding.
constexpr double CENTRE_LINEAR_TOLERANCE = 1e-9;
// A quadratic exponent's third and fourth differences stay within this part of its values.
constexpr double CENTRE_QUADRATIC_TOLERANCE = 1e-8;
// More centres than this are not read.
constexpr size_t MOST_CENTRES = 100;

bool NarrowEnough(const NarrowCentre& c) {
    return std::isfinite(c.x) && c.width > 0 &&
           c.width <= CENTRE_NARROW_SHARE * std::max(1.0, std::fabs(c.x));
}

// The centre and scale of a linear argument, read at three points a unit apart.
std::optional<NarrowCentre> LinearCentre(MathObj argument, MathObj variable) {
    const std::optional<double> g0 = RealValueAt(argument, variable, 0);
    const std::optional<double> g1 = RealValueAt(argument, variable, 1);
    const std::optional<double> g2 = RealValueAt(argument, variable, 2);
    if (!g0 || !g1 || !g2) {
        return std::nullopt;
    }
    const double slope = *g1 - *g0;
    const double size = std::fabs(*g0) + std::fabs(*g1) + std::fabs(*g2);
    if (slope == 0 || !(std::fabs(*g2 - 2 * *g1 + *g0) <= CENTRE_LINEAR_TOLERANCE * size)) {
        return std::nullopt;
    }
    const NarrowCentre c{-*g0 / slope, 1 / std::fabs(slope)};
    return NarrowEnough(c) ? std::optional<NarrowCentre>(c) : std::nullopt;
}

// The top and scale of e^(a x^2 + b x + c), a < 0, read at five points a unit apart: a peak
// inside a function the peak readers do not enter (min(1, 5 e^(-(x - c)^2 / s))).
std::optional<NarrowCentre> GaussianCentre(MathObj exponent, MathObj variable) {
    std::array<double, 5> p{};
    double size = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const std::optional<double> v = RealValueAt(exponent, variable, static_cast<double>(i));
        if (!v) {
            return std::nullopt;
        }
        p[i] = *v;
        size += std::fabs(*v);
    }
    const double third = p[4] - 2 * p[3] + 2 * p[1] - p[0];
    const double fourth = p[4] - 4 * p[3] + 6 * p[2] - 4 * p[1] + p[0];
    if (!(std::fabs(third) <= CENTRE_QUADRATIC_TOLERANCE * size &&
          std::fabs(fourth) <= CENTRE_QUADRATIC_TOLERANCE * size)) {
        return std::nullopt;
    }
    const double a = (p[3] - 2 * p[2] + p[1]) / 2;
    const double b = (p[3] - p[1]) / 2; // the slope at x = 2
    if (!(a < 0)) {
        return std::nullopt;
    }
    const NarrowCentre c{2 - b / (2 * a), 1 / std::sqrt(-a)};
    return NarrowEnough(c) ? std::optional<NarrowCentre>(c) : std::nullopt;
}

// The exponent of e^u written either way, or nothing.
MathObj ExponentOf(MathObj obj) {
    if (AppliedCode(obj) == EXP_CODE) {
        return GetSubObj(obj, 1);
    }
    if (ObjType(obj) != OBJ_POWER || SubObjCount(obj) != 2 || GetSubObj(obj, 0) == nullptr) {
        return nullptr;
    }
    BindNumberOrName(GetSubObj(obj, 0));
    return SymbolCodeOf(GetSubObj(obj, 0)) == E_CODE ? GetSubObj(obj, 1) : nullptr;
}

// An argument that is one value: a list of them (min, max) is no argument of one feature, and
// its value is no number.
bool SingleArgument(MathObj argument) {
    while (argument != nullptr && ObjType(argument) == OBJ_PAREN && SubObjCount(argument) > 0) {
        argument = GetSubObj(argument, 0);
    }
    return argument != nullptr && ObjType(argument) != OBJ_LIST && ObjType(argument) != OBJ_MATRIX;
}

void CollectCentres(MathObj obj, MathObj variable, std::vector<NarrowCentre>& centres) {
    if (obj == nullptr || ObjType(obj) == OBJ_INTEGRAL || centres.size() >= MOST_CENTRES) {
        return;
    }
    if (AppliedCode(obj) >= 0 && SingleArgument(GetSubObj(obj, 1))) {
        if (const std::optional<NarrowCentre> c = LinearCentre(GetSubObj(obj, 1), variable)) {
            centres.push_back(*c);
        }
    }
    if (const MathObj exponent = ExponentOf(obj); exponent != nullptr) {
        if (const std::optional<NarrowCentre> c = GaussianCentre(exponent, variable)) {
            centres.push_back(*c);
        }
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        CollectCentres(GetSubObj(obj, i), variable, centres);
    }
}

} // namespace

std::vector<NarrowCentre> ReadNarrowCentres(MathObj integrand, MathObj variable) {
    std::vector<NarrowCentre> centres;
    const UnbindAfterTrial unbind(variable);
    CollectCentres(integrand, variable, centres);
    return centres;
}

} // namespace qv
