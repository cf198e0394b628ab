#pragma once

// Real values of the engine's objects at a point, for checking integrals numerically: an
// answer, differentiated by a difference quotient, must give back its integrand wherever
// both are real.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/expr_text.h"

namespace qv::test {

using Real = long double;

struct NoValue {};

constexpr Real PI = 3.141592653589793238462643383279502884L;

inline int32_t CodeOf(MathObj v) {
    MathObj decl = IsVarObj(v) ? getvardef(v) : nullptr;
    return decl != nullptr ? DeclSymbolCode(decl) : 0;
}

inline Real Need(bool ok, Real v) {
    if (!ok || !std::isfinite(v)) {
        throw NoValue{};
    }
    return v;
}

inline Real Inverse(Real w) {
    return Need(w != 0, 1 / w);
}

// The built-in functions with the conventions of the numeric evaluator: arccot in (0, pi),
// the reciprocal functions through their reciprocals.
inline Real Function(int32_t code, Real u) {
    switch (code) {
    case LOG10_CODE:
        return Need(u > 0, std::log10(u));
    case LN_CODE:
        return Need(u > 0, std::log(u));
    case EXP_CODE:
        return Need(true, std::exp(u));
    case SIN_CODE:
        return std::sin(u);
    case COS_CODE:
        return std::cos(u);
    case TAN_CODE:
        return std::tan(u);
    case CSC_CODE:
        return Inverse(std::sin(u));
    case SEC_CODE:
        return Inverse(std::cos(u));
    case COT_CODE:
        return Inverse(std::tan(u));
    case ARCSIN_CODE:
        return Need(std::fabs(u) <= 1, std::asin(u));
    case ARCCOS_CODE:
        return Need(std::fabs(u) <= 1, std::acos(u));
    case ARCTAN_CODE:
        return std::atan(u);
    case ARCCSC_CODE:
        return Need(std::fabs(u) >= 1, std::asin(Inverse(u)));
    case ARCSEC_CODE:
        return Need(std::fabs(u) >= 1, std::acos(Inverse(u)));
    case ARCCOT_CODE:
        return PI / 2 - std::atan(u);
    case SINH_CODE:
        return std::sinh(u);
    case COSH_CODE:
        return std::cosh(u);
    case TANH_CODE:
        return std::tanh(u);
    case CSCH_CODE:
        return Inverse(std::sinh(u));
    case SECH_CODE:
        return Inverse(std::cosh(u));
    case COTH_CODE:
        return Inverse(std::tanh(u));
    case ARSINH_CODE:
        return std::asinh(u);
    case ARCOSH_CODE:
        return Need(u >= 1, std::acosh(u));
    case ARTANH_CODE:
        return Need(std::fabs(u) < 1, std::atanh(u));
    case ARCSCH_CODE:
        return std::asinh(Inverse(u));
    case ARSECH_CODE:
        return Need(u > 0 && u <= 1, std::acosh(Inverse(u)));
    case ARCOTH_CODE:
        return Need(std::fabs(u) > 1, std::atanh(Inverse(u)));
    default:
        throw NoValue{};
    }
}

inline bool IsDifferential(MathObj obj) {
    return CodeOf(obj) == DIFFERENTIAL_CODE;
}

inline void GatherFactors(MathObj obj, std::vector<MathObj>& factors) {
    if (ObjType(obj) != OBJ_PRODUCT) {
        factors.push_back(obj);
        return;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        GatherFactors(GetSubObj(obj, i), factors);
    }
}

// The factors of an integral's integrand before its d x, nested or flat.
inline std::vector<MathObj> IntegrandFactors(MathObj integral) {
    std::vector<MathObj> factors;
    GatherFactors(GetSubObj(integral, 0), factors);
    if (factors.size() >= 2 && IsDifferential(factors[factors.size() - 2])) {
        factors.resize(factors.size() - 2);
    }
    return factors;
}

inline bool IsConstantOfIntegration(MathObj integral) {
    const std::vector<MathObj> factors = IntegrandFactors(integral);
    return factors.size() == 1 && ObjType(factors[0]) == OBJ_INT && IntObjValue(factors[0]) == 0;
}

// Values of engine objects at one x: numbers, e, pi, the variable x, built-in functions.
class Evaluator {
public:
    explicit Evaluator(Real at)
        : x(at) {}

    Real value(MathObj e) {
        if (IsNumberType(e)) {
            return ObjToReal(e);
        }
        switch (ObjType(e)) {
        case OBJ_VAR: {
            const int32_t code = CodeOf(e);
            if (code == E_CODE) {
                return std::exp(1.0L);
            }
            if (code == PI_CODE) {
                return PI;
            }
            if (code == 0 && WriteExpr(e) == "x") {
                return x;
            }
            throw NoValue{};
        }
        case OBJ_PAREN:
            return value(GetSubObj(e, 0));
        case OBJ_NEG:
            return -value(GetSubObj(e, 0));
        case OBJ_SUM: {
            Real acc = 0;
            Real largest = 0;
            for (int32_t i = 0; i < SubObjCount(e); ++i) {
                const Real v = value(GetSubObj(e, i));
                acc = Need(true, acc + v);
                largest = std::fmax(largest, std::fabs(v));
            }
            // Terms that cancel to rounding noise give no usable value: with b^2 = 4ac, for
            // one, the logarithm of 206 and its kin takes a sum that vanishes on one side of
            // the double root.
            // A sum of zeros (an inner integral not asked for beside the constant of
            // integration) is 0.
            return Need(largest == 0 || std::fabs(acc) > 1e-12L * largest, acc);
        }
        case OBJ_PRODUCT: {
            Real acc = 1;
            for (int32_t i = 0; i < SubObjCount(e); ++i) {
                acc = Need(true, acc * value(GetSubObj(e, i)));
            }
            return acc;
        }
        case OBJ_QUOTIENT: {
            const Real n = value(GetSubObj(e, 0));
            return Need(true, n * Inverse(value(GetSubObj(e, 1))));
        }
        case OBJ_POWER: {
            const Real b = value(GetSubObj(e, 0));
            const Real p = value(GetSubObj(e, 1));
            Need(!(b == 0 && p < 0) && !(b < 0 && p != std::round(p)), 0);
            return Need(true, std::pow(b, p));
        }
        case OBJ_SQRT: {
            const Real u = value(GetSubObj(e, 0));
            return Need(u >= 0, std::sqrt(u));
        }
        case OBJ_NTH_ROOT: {
            const Real u = value(GetSubObj(e, 0));
            const Real k = value(GetSubObj(e, 1));
            return k == 3 ? std::cbrt(u) : Need(u >= 0 && k != 0, std::pow(u, 1 / k));
        }
        case OBJ_ABS:
            return std::fabs(value(GetSubObj(e, 0)));
        case OBJ_APPLY:
            return Need(true, Function(CodeOf(GetSubObj(e, 0)), value(GetSubObj(e, 1))));
        case OBJ_INTEGRAL:
            // Results are linear in the integrals they keep: each counts 1 when it is the
            // one asked for, else 0.
            return e == activeIntegral && !IsConstantOfIntegration(e) ? 1 : 0;
        default:
            throw NoValue{};
        }
    }

    Real integrand(MathObj integral) {
        Real product = 1;
        for (MathObj f : IntegrandFactors(integral)) {
            product = Need(true, product * value(f));
        }
        return product;
    }

    Real x;
    MathObj activeIntegral = nullptr;
};

inline Real ResultAt(MathObj result, Real x, MathObj activeIntegral = nullptr) {
    Evaluator e(x);
    e.activeIntegral = activeIntegral;
    return e.value(result);
}

// The integrals a result keeps, other than its constant of integration.
inline void GatherIntegrals(MathObj obj, std::vector<MathObj>& found) {
    if (obj == nullptr) {
        return;
    }
    if (ObjType(obj) == OBJ_INTEGRAL) {
        if (!IsConstantOfIntegration(obj)) {
            found.push_back(obj);
        }
        return;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        GatherIntegrals(GetSubObj(obj, i), found);
    }
}

struct DerivativeCheck {
    int32_t points = 0;   // x values where the integrand and the answer are real
    int32_t failures = 0; // of them, where the answer's derivative misses the integrand
    Real firstFailure = 0;
};

// Differentiates the answer numerically at one x and compares with the integrand; counts the
// point only where both are real and the difference quotient is stable.
inline void CheckDerivativeAt(MathObj integral, MathObj answer, const std::vector<MathObj>& inner,
                              Real x, DerivativeCheck& check) {
    try {
        Evaluator at(x);
        const Real f = at.integrand(integral);
        if (std::fabs(f) > 1e6L) {
            return;
        }
        const Real h = 1e-7L * std::max<Real>(1, std::fabs(x));
        const Real base = ResultAt(answer, x);
        Real d = (ResultAt(answer, x + h) - ResultAt(answer, x - h)) / (2 * h);
        const Real wide = (ResultAt(answer, x + 8 * h) - ResultAt(answer, x - 8 * h)) / (16 * h);
        const Real scale = std::max<Real>(1, std::fabs(f));
        if (std::fabs(d - wide) > 1e-10L * scale) {
            return;
        }
        for (MathObj integralLeft : inner) {
            Evaluator g(x);
            d += (ResultAt(answer, x, integralLeft) - base) * g.integrand(integralLeft);
        }
        ++check.points;
        if (!(std::fabs(d - f) <= 1e-8L * scale)) {
            if (check.failures == 0) {
                check.firstFailure = x;
            }
            ++check.failures;
        }
    } catch (const NoValue&) {
        return;
    }
}

// The check at the given points of x.
inline DerivativeCheck CheckDerivativeAtPoints(MathObj integral, MathObj answer,
                                               const std::vector<Real>& xs) {
    std::vector<MathObj> inner;
    GatherIntegrals(answer, inner);
    DerivativeCheck check;
    for (const Real x : xs) {
        CheckDerivativeAt(integral, answer, inner, x, check);
    }
    return check;
}

// Differentiates the answer numerically at `tries` random x in [-4, 4] and compares with the
// integrand. Inner integrals left by reductions count through linearity: the answer is
// linear in each. Points where the integrand exceeds 10^6 or the difference quotient is not
// stable (a pole or branch cut nearby) do not count.
template <class Random>
DerivativeCheck CheckDerivative(MathObj integral, MathObj answer, Random& random,
                                int32_t tries = 60) {
    std::vector<MathObj> inner;
    GatherIntegrals(answer, inner);
    DerivativeCheck check;
    for (int32_t k = 0; k < tries; ++k) {
        CheckDerivativeAt(integral, answer, inner,
                          std::uniform_real_distribution<Real>(-4, 4)(random), check);
    }
    return check;
}

} // namespace qv::test
