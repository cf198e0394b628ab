#include "numeric/narrow_centres.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "math/store.h"
#include "math/types.h"
#include "numeric/shown_crossings.h"
#include "numeric/trial_binding.h"

namespace qv {

namespace {

// A scale at most this part of max(1, |centre|) is narrow; a wider one the rules follow.
constexpr double CENTRE_NARROW_SHARE = 1e-2;
// A linear argument's second difference stays within this part of its values: rounding.
constexpr double CENTRE_LINEAR_TOLERANCE = 1e-9;
// More centres than this are not read.
constexpr size_t MOST_CENTRES = 100;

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
    if (!std::isfinite(c.x) || !(c.width <= CENTRE_NARROW_SHARE * std::max(1.0, std::fabs(c.x)))) {
        return std::nullopt;
    }
    return c;
}

void CollectCentres(MathObj obj, MathObj variable, std::vector<NarrowCentre>& centres) {
    if (obj == nullptr || ObjType(obj) == OBJ_INTEGRAL || centres.size() >= MOST_CENTRES) {
        return;
    }
    if (AppliedCode(obj) >= 0) {
        if (const std::optional<NarrowCentre> c = LinearCentre(GetSubObj(obj, 1), variable)) {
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
