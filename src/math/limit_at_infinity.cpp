#include "math/limit_at_infinity.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "math/equiv.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/singular_points.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_range.h"

namespace qv {

namespace {

// Simplifying passes taken to show that a coefficient is 0.
constexpr int32_t ZERO_PASSES = 4;
// An imaginary part this small beside its real part is rounding of a real number.
constexpr double REAL_SHARE = 1e-13;
// A sum this small beside the sizes of its terms is 0 but for rounding.
constexpr double ROUNDING_SHARE = 1e-12;

// obj (borrowed) simplified until it settles, as a new object.
MathObj Settled(MathObj obj) {
    OwnedObj current(DupObj(obj));
    for (int32_t pass = 0; pass < ZERO_PASSES; ++pass) {
        OwnedObj before(DupObj(current.get()));
        current.reset(Simplify(current.release()));
        if (EquivObj(current.get(), before.get())) {
            break;
        }
    }
    return current.release();
}

bool IsExactlyZero(MathObj obj) {
    const OwnedObj simple(Settled(obj));
    return IsZeroObj(simple.get());
}

// The value of a constant free of names, when it is finite.
std::optional<NumericScalar> NumberOf(MathObj obj) {
    std::optional<NumericScalar> v = TryNumericScalar(obj);
    if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) {
        return std::nullopt;
    }
    return v;
}

bool IsReal(const NumericScalar& v) {
    return std::fabs(v.im) <= REAL_SHARE * std::fabs(v.re);
}

// The sign of a real constant: from its value, or from what the knowledge bounds it by.
std::optional<int> RealSign(MathObj c) {
    if (const std::optional<NumericScalar> v = NumberOf(c)) {
        if (!IsReal(*v) || v->re == 0) {
            return std::nullopt;
        }
        return v->re > 0 ? 1 : -1;
    }
    if (const std::optional<ValueInterval> known = KnownInterval(c)) {
        if (known->lo > 0 || (known->lo == 0 && known->loOpen)) {
            return 1;
        }
        if (known->hi < 0 || (known->hi == 0 && known->hiOpen)) {
            return -1;
        }
    }
    return std::nullopt;
}

// An expression behaves like lead * var^degree towards the end; `zero` when it is 0.
struct Growth {
    OwnedObj lead;
    int32_t degree = 0;
    bool zero = false;
};

std::optional<Growth> GrowthOf(MathObj expr, MathObj var);

Growth Constant(MathObj c) {
    Growth g;
    g.zero = IsExactlyZero(c);
    g.lead.reset(DupObj(c));
    return g;
}

Growth Times(Growth a, Growth b) {
    Growth g;
    g.zero = a.zero || b.zero;
    g.degree = a.degree + b.degree;
    g.lead.reset(BuildNode(NewProductObj, std::move(a.lead), std::move(b.lead)));
    return g;
}

// A polynomial in var: its highest coefficient that is not 0.
std::optional<Growth> PolynomialGrowth(MathObj expr, MathObj var) {
    const MainVarSaver mainVar;
    (void)FindMainVar(var);
    if (!IsPolynomial(expr)) {
        return std::nullopt;
    }
    const OwnedObj poly(ToPolynomial(DupObj(expr)));
    for (int32_t k = PolyDegree(poly.get()); k >= 0; --k) {
        MathObj c = PolyCoeff(poly.get(), k);
        if (c != nullptr && !IsExactlyZero(c)) {
            Growth g;
            g.lead.reset(DupObj(c));
            g.degree = k;
            return g;
        }
    }
    return Constant(OwnedObj(NewZeroObj()).get());
}

// A sum that is no polynomial: its terms of the highest degree, whose leads must not cancel.
std::optional<Growth> SumGrowth(MathObj expr, MathObj var) {
    std::optional<Growth> best;
    for (int32_t i = 0; i < SubObjCount(expr); ++i) {
        MathObj term = Child(expr, i);
        if (term == nullptr) {
            continue;
        }
        std::optional<Growth> g = GrowthOf(term, var);
        if (!g) {
            return std::nullopt;
        }
        if (g->zero) {
            continue;
        }
        if (!best || g->degree > best->degree) {
            best = std::move(g);
        } else if (g->degree == best->degree) {
            best->lead.reset(BuildNode(NewSumObj, std::move(best->lead), std::move(g->lead)));
        }
    }
    if (!best) {
        return Constant(OwnedObj(NewZeroObj()).get());
    }
    if (IsExactlyZero(best->lead.get())) {
        return std::nullopt;
    }
    return best;
}

std::optional<Growth> PowerGrowth(MathObj expr, MathObj var) {
    MathObj exponent = Child(expr, 1);
    const std::optional<NumericScalar> e =
        exponent != nullptr && !DependsOn(exponent, var) ? NumberOf(exponent) : std::nullopt;
    if (!e || e->im != 0 || e->re != std::floor(e->re) || std::fabs(e->re) > 1000) {
        return std::nullopt;
    }
    std::optional<Growth> base = GrowthOf(Child(expr, 0), var);
    const auto n = static_cast<int32_t>(e->re);
    if (!base || (base->zero && n <= 0)) {
        return std::nullopt;
    }
    base->degree *= n;
    base->lead.reset(BuildNode(NewPowerObj, std::move(base->lead), OwnCopy(exponent)));
    return base;
}

std::optional<Growth> QuotientGrowth(MathObj expr, MathObj var) {
    std::optional<Growth> top = GrowthOf(Child(expr, 0), var);
    std::optional<Growth> bottom = GrowthOf(Child(expr, 1), var);
    if (!top || !bottom || bottom->zero) {
        return std::nullopt;
    }
    Growth g;
    g.zero = top->zero;
    g.degree = top->degree - bottom->degree;
    g.lead.reset(BuildNode(NewQuotientObj, std::move(top->lead), std::move(bottom->lead)));
    return g;
}

// How a rational expression in var grows towards the end; nothing for any other expression.
std::optional<Growth> GrowthOf(MathObj expr, MathObj var) {
    if (expr == nullptr) {
        return std::nullopt;
    }
    if (!DependsOn(expr, var)) {
        return Constant(expr);
    }
    switch (ObjType(expr)) {
    case OBJ_VAR: {
        Growth g;
        g.lead.reset(NewOneObj());
        g.degree = 1;
        return g;
    }
    case OBJ_PAREN:
        return GrowthOf(Child(expr, 0), var);
    case OBJ_NEG: {
        std::optional<Growth> g = GrowthOf(Child(expr, 0), var);
        if (g) {
            g->lead.reset(NewNegObj(g->lead.release()));
        }
        return g;
    }
    case OBJ_PRODUCT: {
        std::optional<Growth> g = Constant(OwnedObj(NewOneObj()).get());
        for (int32_t i = 0; i < SubObjCount(expr) && g; ++i) {
            std::optional<Growth> factor = GrowthOf(Child(expr, i), var);
            g = factor ? std::optional<Growth>(Times(std::move(*g), std::move(*factor)))
                       : std::nullopt;
        }
        return g;
    }
    case OBJ_QUOTIENT:
        return QuotientGrowth(expr, var);
    case OBJ_POWER:
        return PowerGrowth(expr, var);
    case OBJ_SUM: {
        if (std::optional<Growth> g = PolynomialGrowth(expr, var)) {
            return g;
        }
        return SumGrowth(expr, var);
    }
    default:
        return std::nullopt;
    }
}

// -1 to the power k, times c.
MathObj WithDirection(OwnedObj c, int direction, int32_t k) {
    if (direction > 0 || k % 2 == 0) {
        return c.release();
    }
    return NewNegObj(c.release());
}

// What a term of f comes to at the end: a constant, and the multiple of ln|x| it grows by.
struct TermLimit {
    OwnedObj constant;
    OwnedObj logs; // null for none
    // The sum of the sizes of the ln|x| multiples gathered (NaN where one has no value): a
    // cancellation that simplifying does not show is judged against it.
    double logSize = 0;
};

OwnedObj ImaginaryPi(int sign) {
    OwnedObj ipi(BuildNode(NewProductObj, OwnNew(SpecialSymbolObj(IMAGINARY_UNIT_CODE)),
                           OwnNew(SpecialSymbolObj(PI_CODE))));
    return sign > 0 ? std::move(ipi) : OwnNew(NewNegObj(ipi.release()));
}

// Which way a polynomial heading for the negative reals approaches them: the sign of the
// imaginary part of its highest term below the leading one that has one (+1 when there is
// none: a negative real's logarithm is taken from above).
std::optional<int> ApproachSide(MathObj poly, int32_t degree, int direction) {
    for (int32_t k = degree - 1; k >= 0; --k) {
        MathObj c = PolyCoeff(poly, k);
        const std::optional<NumericScalar> v = c != nullptr ? NumberOf(c) : std::nullopt;
        if (!v) {
            return std::nullopt;
        }
        if (!IsReal(*v)) {
            const int s = v->im > 0 ? 1 : -1;
            return direction < 0 && k % 2 != 0 ? -s : s;
        }
    }
    return 1;
}

// ln(L) for a polynomial L of degree n >= 1 in var: n ln|x| plus the logarithm of where L
// points, W = lead (direction)^n.
std::optional<TermLimit> LogLimit(MathObj argument, MathObj var, int direction) {
    const MainVarSaver mainVar;
    (void)FindMainVar(var);
    std::optional<Growth> g = GrowthOf(argument, var);
    if (!g || g->zero || g->degree < 0) {
        return std::nullopt;
    }
    const int32_t n = g->degree;
    OwnedObj w(WithDirection(std::move(g->lead), direction, n));
    TermLimit limit;
    if (n > 0) {
        limit.logs.reset(NewIntObj(n));
        limit.logSize = n;
    }
    const std::optional<NumericScalar> value = NumberOf(w.get());
    const bool negativeReal = value ? (IsReal(*value) && value->re < 0) : RealSign(w.get()) == -1;
    if (!negativeReal) {
        // Where W is not a negative real, ln is continuous at W; an unknown W must be known
        // positive.
        if (!value && RealSign(w.get()) != 1) {
            return std::nullopt;
        }
        limit.constant.reset(NewFunctionCallObj(LN_CODE, w.release()));
        return limit;
    }
    if (n == 0 || !IsPolynomial(argument)) {
        return std::nullopt;
    }
    const OwnedObj poly(ToPolynomial(DupObj(argument)));
    const std::optional<int> side = ApproachSide(poly.get(), n, direction);
    if (!side) {
        return std::nullopt;
    }
    limit.constant.reset(BuildNode(NewSumObj,
                                   OwnNew(NewFunctionCallObj(LN_CODE, NewNegObj(w.release()))),
                                   ImaginaryPi(*side)));
    return limit;
}

// arctan(u) for a rational u in var with real values: its value where u ends.
std::optional<TermLimit> ArcTanLimit(MathObj argument, MathObj var, int direction) {
    std::optional<Growth> g = GrowthOf(argument, var);
    if (!g) {
        return std::nullopt;
    }
    TermLimit limit;
    if (g->zero || g->degree < 0) {
        limit.constant.reset(NewZeroObj());
        return limit;
    }
    OwnedObj w(WithDirection(std::move(g->lead), direction, g->degree));
    const std::optional<int> sign = RealSign(w.get());
    if (!sign) {
        return std::nullopt;
    }
    if (g->degree == 0) {
        limit.constant.reset(NewFunctionCallObj(ARCTAN_CODE, w.release()));
        return limit;
    }
    OwnedObj half(
        BuildNode(NewQuotientObj, OwnNew(SpecialSymbolObj(PI_CODE)), OwnNew(NewTwoObj())));
    limit.constant.reset(*sign > 0 ? half.release() : NewNegObj(half.release()));
    return limit;
}

// A term without ln or arctan of var: rational in var, with a finite limit.
std::optional<TermLimit> RationalLimit(MathObj term, MathObj var, int direction) {
    const MainVarSaver mainVar;
    (void)FindMainVar(var);
    std::optional<Growth> g = GrowthOf(term, var);
    if (!g || (!g->zero && g->degree > 0)) {
        return std::nullopt;
    }
    TermLimit limit;
    limit.constant.reset(
        g->zero || g->degree < 0 ? NewZeroObj() : WithDirection(std::move(g->lead), direction, 0));
    return limit;
}

std::optional<TermLimit> TermLimitOf(MathObj term, MathObj var, int direction);

// The terms' constants and growths added up.
std::optional<TermLimit> SumLimit(MathObj sum, MathObj var, int direction) {
    TermLimit total;
    total.constant.reset(NewZeroObj());
    for (int32_t i = 0; i < SubObjCount(sum); ++i) {
        MathObj term = Child(sum, i);
        std::optional<TermLimit> t =
            term != nullptr ? TermLimitOf(term, var, direction) : std::nullopt;
        if (!t) {
            return std::nullopt;
        }
        total.constant.reset(
            BuildNode(NewSumObj, std::move(total.constant), std::move(t->constant)));
        if (t->logs != nullptr) {
            total.logs.reset(total.logs == nullptr
                                 ? t->logs.release()
                                 : BuildNode(NewSumObj, std::move(total.logs), std::move(t->logs)));
        }
        total.logSize += t->logSize;
    }
    return total;
}

// c * core where c is free of var and core is the term's one ln or arctan of var.
std::optional<TermLimit> ScaledLimit(MathObj term, MathObj var, int direction) {
    MathObj core = nullptr;
    OwnedObj scale(NewOneObj());
    for (int32_t i = 0; i < SubObjCount(term); ++i) {
        MathObj factor = Child(term, i);
        if (factor == nullptr) {
            return std::nullopt;
        }
        if (!DependsOn(factor, var)) {
            scale.reset(BuildNode(NewProductObj, std::move(scale), OwnCopy(factor)));
        } else if (core == nullptr) {
            core = factor;
        } else {
            return std::nullopt;
        }
    }
    if (core == nullptr) {
        return std::nullopt;
    }
    std::optional<TermLimit> inner = TermLimitOf(core, var, direction);
    if (!inner) {
        return std::nullopt;
    }
    TermLimit limit;
    limit.constant.reset(
        BuildNode(NewProductObj, OwnCopy(scale.get()), std::move(inner->constant)));
    if (inner->logs != nullptr) {
        const std::optional<NumericScalar> size = NumberOf(scale.get());
        limit.logSize = size ? std::hypot(size->re, size->im) * inner->logSize : std::nan("");
        limit.logs.reset(BuildNode(NewProductObj, std::move(scale), std::move(inner->logs)));
    }
    return limit;
}

// u / c with c free of var: u's limit and growth divided by c.
std::optional<TermLimit> DividedLimit(MathObj term, MathObj var, int direction) {
    MathObj divisor = Child(term, 1);
    std::optional<TermLimit> inner = TermLimitOf(Child(term, 0), var, direction);
    const std::optional<NumericScalar> size = NumberOf(divisor);
    if (!inner || (size && size->re == 0 && size->im == 0)) {
        return std::nullopt;
    }
    inner->constant.reset(BuildNode(NewQuotientObj, std::move(inner->constant), OwnCopy(divisor)));
    if (inner->logs != nullptr) {
        inner->logs.reset(BuildNode(NewQuotientObj, std::move(inner->logs), OwnCopy(divisor)));
        inner->logSize = size ? inner->logSize / std::hypot(size->re, size->im) : std::nan("");
    }
    return inner;
}

std::optional<TermLimit> TermLimitOf(MathObj term, MathObj var, int direction) {
    if (!DependsOn(term, var)) {
        TermLimit limit;
        limit.constant.reset(DupObj(term));
        return limit;
    }
    if (ObjType(term) == OBJ_APPLY && Child(term, 1) != nullptr) {
        const int32_t code = SymbolCodeOf(Child(term, 0));
        if (code == LN_CODE) {
            return LogLimit(Child(term, 1), var, direction);
        }
        if (code == ARCTAN_CODE) {
            return ArcTanLimit(Child(term, 1), var, direction);
        }
        return std::nullopt;
    }
    if (ObjType(term) == OBJ_SUM) {
        return SumLimit(term, var, direction);
    }
    if (ObjType(term) == OBJ_NEG && Child(term, 0) != nullptr) {
        std::optional<TermLimit> inner = TermLimitOf(Child(term, 0), var, direction);
        if (inner) {
            inner->constant.reset(NewNegObj(inner->constant.release()));
            if (inner->logs != nullptr) {
                inner->logs.reset(NewNegObj(inner->logs.release()));
            }
            // logSize stays: a size is the same negated.
        }
        return inner;
    }
    if (std::optional<TermLimit> rational = RationalLimit(term, var, direction)) {
        return rational;
    }
    if (ObjType(term) == OBJ_PRODUCT) {
        return ScaledLimit(term, var, direction);
    }
    if (ObjType(term) == OBJ_QUOTIENT && Child(term, 1) != nullptr &&
        !DependsOn(Child(term, 1), var)) {
        return DividedLimit(term, var, direction);
    }
    return std::nullopt;
}

} // namespace

namespace {

// Whether the ln|x| multiples add up to 0: exactly, or else (their coefficients over nested
// radicals that simplifying does not bring together) by value to rounding of their sizes.
bool LogsCancel(const TermLimit& limit, bool& exactly) {
    exactly = true;
    if (limit.logs == nullptr || IsExactlyZero(limit.logs.get())) {
        return true;
    }
    exactly = false;
    const std::optional<NumericScalar> v = NumberOf(limit.logs.get());
    return v && std::isfinite(limit.logSize) &&
           std::hypot(v->re, v->im) <= ROUNDING_SHARE * (1 + limit.logSize);
}

} // namespace

MathObj LimitAtInfinity(MathObj f, MathObj var, int direction, bool& exactly) {
    exactly = false;
    if (f == nullptr || var == nullptr) {
        return nullptr;
    }
    const OwnedObj simple(Settled(f));
    std::optional<TermLimit> limit = TermLimitOf(simple.get(), var, direction);
    // The ln|x| parts cancel, or f grows without bound.
    if (!limit || !LogsCancel(*limit, exactly)) {
        return nullptr;
    }
    return limit->constant.release();
}

} // namespace qv
