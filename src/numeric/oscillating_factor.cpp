#include "numeric/oscillating_factor.h"

#include <array>
#include <cmath>
#include <vector>

#include "math/declarations.h"
#include "math/numbers.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/integrand_terms.h"
#include "numeric/trial_binding.h"
#include "numeric/trial_value.h"

namespace qv {

namespace {

// An argument is linear where its second difference is at most this part of its values.
constexpr double FACTOR_LINEAR_TOLERANCE = 1e-9;
// The slope read must be the integrand's fastest frequency to this part.
constexpr double SAME_FREQUENCY = 1e-9;
// Where the argument is tried.
constexpr std::array<double, 3> PROBES = {1, 2, 3};

// The real value of the argument at x; none where it has none. An interruption goes on.
std::optional<double> ArgumentAt(MathObj variable, MathObj argument, double x) {
    const std::optional<ComplexValue> v = TrialValue(argument, variable, x);
    if (!v || v->im != 0 || !std::isfinite(v->re)) {
        return std::nullopt;
    }
    return v->re;
}

struct Found {
    std::vector<int32_t> path;
    bool sine = false;
    double slope = 0;
    double phase = 0;
};

// sin(u) or cos(u), u = slope x + phase with |slope| the frequency.
std::optional<Found> AsFactor(MathObj obj, MathObj variable, double frequency) {
    if (ObjType(obj) != OBJ_APPLY || SubObjCount(obj) < 2 || GetSubObj(obj, 0) == nullptr ||
        GetSubObj(obj, 1) == nullptr) {
        return std::nullopt;
    }
    BindNumberOrName(GetSubObj(obj, 0));
    const int32_t code = SymbolCodeOf(GetSubObj(obj, 0));
    if (code != SIN_CODE && code != COS_CODE) {
        return std::nullopt;
    }
    std::array<double, PROBES.size()> u{};
    for (size_t i = 0; i < PROBES.size(); ++i) {
        const std::optional<double> v = ArgumentAt(variable, GetSubObj(obj, 1), PROBES[i]);
        if (!v) {
            return std::nullopt;
        }
        u[i] = *v;
    }
    const double slope = u[1] - u[0];
    const double size = std::fabs(u[0]) + std::fabs(u[1]) + std::fabs(u[2]);
    if (!(std::fabs(u[2] - 2 * u[1] + u[0]) <= FACTOR_LINEAR_TOLERANCE * size) ||
        !(std::fabs(std::fabs(slope) - frequency) <= SAME_FREQUENCY * frequency)) {
        return std::nullopt;
    }
    return Found{{}, code == SIN_CODE, slope, u[0] - slope * PROBES[0]};
}

// The first factor found along the multiplying positions below obj.
std::optional<Found> Search(MathObj obj, MathObj variable, double frequency) {
    if (obj == nullptr) {
        return std::nullopt;
    }
    if (std::optional<Found> f = AsFactor(obj, variable, frequency)) {
        return f;
    }
    const int32_t last = LastMultiplyingPosition(obj);
    for (int32_t i = 0; i <= last; ++i) {
        if (std::optional<Found> f = Search(GetSubObj(obj, i), variable, frequency)) {
            f->path.insert(f->path.begin(), i);
            return f;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<OscillatingSplit> SplitOscillatingFactor(MathObj integrand, MathObj variable,
                                                       double frequency) {
    if (!(frequency > 0) || !std::isfinite(frequency)) {
        return std::nullopt;
    }
    std::optional<Found> found;
    {
        const UnbindAfterTrial unbind(variable);
        found = Search(integrand, variable, frequency);
    }
    if (!found || found->path.empty()) {
        return std::nullopt;
    }
    OscillatingSplit split;
    split.rest = OwnCopy(integrand);
    MathObj parent = split.rest.get();
    for (size_t i = 0; i + 1 < found->path.size(); ++i) {
        parent = GetSubObj(parent, found->path[i]);
    }
    SetSubObj(parent, found->path.back(), NewIntObj(1));
    split.sine = found->sine;
    // cos(-kx + c) = cos(kx - c); sin(-kx + c) = -sin(kx - c).
    const bool negative = found->slope < 0;
    split.k = std::fabs(found->slope);
    split.phase = negative ? -found->phase : found->phase;
    split.sign = negative && found->sine ? -1 : 1;
    return split;
}

} // namespace qv
