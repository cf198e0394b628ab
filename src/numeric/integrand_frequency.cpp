#include "numeric/integrand_frequency.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "numeric/trial_binding.h"
#include "numeric/trial_value.h"

namespace qv {

namespace {

// The circular and the hyperbolic families, with their reciprocals and inverses.
constexpr int32_t PERIODIC_FAMILY_CODES = 64;
// An argument counts as linear where its second difference over the probe points is at most
// this part of its values: rounding, not curvature.
constexpr double LINEAR_TOLERANCE = 1e-9;
// Where a half-line's argument is tried: from the finite end on, this far apart.
constexpr double HALF_LINE_STEP = 1;
constexpr double LINE_START = -1;
// Whole powers up to this one multiply the frequency of what they raise; higher ones are read
// at their base's.
constexpr int32_t MOST_WHOLE_POWER = 16;

// What makes a function of the argument oscillate: a real slope for the circular functions
// (cos(kx)), an imaginary one for the hyperbolic ones and the exponential (e^(ikx)).
enum class Oscillation { NONE, REAL_SLOPE, IMAGINARY_SLOPE };

// Three points of the range, equally spaced, where the arguments are tried.
struct ArgumentProbe {
    MathObj variable = nullptr;
    double first = 0;
    double step = 0;
    // Whole powers multiply their base's frequency.
    bool powers = false;
};

Oscillation FunctionOscillation(MathObj function) {
    BindNumberOrName(function);
    const int32_t code = SymbolCodeOf(function);
    if (code < FIRST_PERIODIC_CODE || code >= FIRST_PERIODIC_CODE + PERIODIC_FAMILY_CODES ||
        (code & INVERSE_FUNCTION_BIT) != 0) {
        return Oscillation::NONE;
    }
    return (code & HYPERBOLIC_FUNCTION_BIT) != 0 ? Oscillation::IMAGINARY_SLOPE
                                                 : Oscillation::REAL_SLOPE;
}

bool IsEulersNumber(MathObj obj) {
    BindNumberOrName(obj);
    return SymbolCodeOf(obj) == E_CODE;
}

// An argument the variable cannot be given (an error, say) tells nothing; an interruption
// goes on.
std::optional<ComplexValue> ArgumentAt(const ArgumentProbe& probe, MathObj argument, double x) {
    return TrialValue(argument, probe.variable, x);
}

double ArgumentSize(ComplexValue z) {
    return std::fabs(z.re) + std::fabs(z.im);
}

// The slope of a linear argument in the part that makes it oscillate; 0 for an argument
// that is not linear in the variable or has no value at the probe points.
double LinearSlope(const ArgumentProbe& probe, MathObj argument, Oscillation kind) {
    std::array<ComplexValue, 3> u{};
    for (size_t i = 0; i < u.size(); ++i) {
        const std::optional<ComplexValue> value =
            ArgumentAt(probe, argument, probe.first + static_cast<double>(i) * probe.step);
        if (!value) {
            return 0;
        }
        u[i] = *value;
    }
    const ComplexValue curve{u[2].re - 2 * u[1].re + u[0].re, u[2].im - 2 * u[1].im + u[0].im};
    const double size = ArgumentSize(u[0]) + ArgumentSize(u[1]) + ArgumentSize(u[2]);
    if (!(ArgumentSize(curve) <= LINEAR_TOLERANCE * size)) {
        return 0;
    }
    const double slope = kind == Oscillation::REAL_SLOPE ? u[2].re - u[0].re : u[2].im - u[0].im;
    const double k = std::fabs(slope / (2 * probe.step));
    return std::isfinite(k) ? k : 0;
}

// The frequency of the object itself: a function call or a power of e.
double OwnFrequency(const ArgumentProbe& probe, MathObj obj) {
    if (SubObjCount(obj) < 2 || GetSubObj(obj, 0) == nullptr || GetSubObj(obj, 1) == nullptr) {
        return 0;
    }
    Oscillation kind = Oscillation::NONE;
    if (ObjType(obj) == OBJ_APPLY) {
        kind = FunctionOscillation(GetSubObj(obj, 0));
    } else if (ObjType(obj) == OBJ_POWER && IsEulersNumber(GetSubObj(obj, 0))) {
        kind = Oscillation::IMAGINARY_SLOPE;
    }
    return kind == Oscillation::NONE ? 0 : LinearSlope(probe, GetSubObj(obj, 1), kind);
}

// An integral inside the integrand runs over a variable of its own and follows its own
// oscillation.
double Fastest(const ArgumentProbe& probe, MathObj obj) {
    if (obj == nullptr || ObjType(obj) == OBJ_INTEGRAL) {
        return 0;
    }
    // A whole power of an oscillation oscillates as many times faster: sin(kx)^2 holds
    // cos(2kx).
    MathObj exponent =
        ObjType(obj) == OBJ_POWER && SubObjCount(obj) == 2 ? GetSubObj(obj, 1) : nullptr;
    if (probe.powers && exponent != nullptr && ObjType(exponent) == OBJ_INT &&
        IntObjValue(exponent) >= 2 && IntObjValue(exponent) <= MOST_WHOLE_POWER) {
        return IntObjValue(exponent) * Fastest(probe, GetSubObj(obj, 0));
    }
    double k = OwnFrequency(probe, obj);
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        k = std::max(k, Fastest(probe, GetSubObj(obj, i)));
    }
    return k;
}

ArgumentProbe ProbeOver(MathObj variable, double lo, double hi) {
    if (std::isfinite(lo) && std::isfinite(hi)) {
        const double step = (hi - lo) / 4;
        return {variable, lo + step, step};
    }
    if (std::isfinite(lo)) {
        return {variable, lo + HALF_LINE_STEP, HALF_LINE_STEP};
    }
    if (std::isfinite(hi)) {
        return {variable, hi - 3 * HALF_LINE_STEP, HALF_LINE_STEP};
    }
    return {variable, LINE_START, HALF_LINE_STEP};
}

} // namespace

double FastestFrequencyOfPowers(MathObj integrand, MathObj variable, double lo, double hi) {
    ArgumentProbe probe = ProbeOver(variable, lo, hi);
    probe.powers = true;
    if (!(probe.step > 0) || !std::isfinite(probe.first)) {
        return 0;
    }
    const UnbindAfterTrial unbind(variable);
    return Fastest(probe, integrand);
}

double FastestFrequency(MathObj integrand, MathObj variable, double lo, double hi) {
    const ArgumentProbe probe = ProbeOver(variable, lo, hi);
    if (!(probe.step > 0) || !std::isfinite(probe.first)) {
        return 0;
    }
    const UnbindAfterTrial unbind(variable);
    return Fastest(probe, integrand);
}

} // namespace qv
