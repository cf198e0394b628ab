#include "math/value_range.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/real_functions.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {
namespace {

constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

// A variable whose values are given for a while instead of read from the knowledge: the
// variable of a definite integral over its interval.
struct GivenRange {
    MathObj var = nullptr;
    ValueInterval range;
};
const GivenRange* _givenRange = nullptr;

bool IsScalarVariable(MathObj obj) {
    return ObjType(obj) == OBJ_VAR && SymbolCodeOf(obj) == 0 && GetClass(obj) <= CLASS_VARIABLE;
}

// The real value of a constant; null for a non-constant, an unknown or a non-real value.
std::optional<double> RealConstant(MathObj obj) {
    if (!IsConstantWrt(obj, nullptr) || GetClass(obj) != CLASS_CONSTANT) {
        return std::nullopt;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(obj);
    if (!v || v->complex || v->im != 0 || std::isnan(v->re)) {
        return std::nullopt;
    }
    return v->re;
}

bool AllChildren(MathObj obj, bool (*test)(MathObj)) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj c = GetSubObj(obj, i);
        if (c == nullptr || !test(c)) {
            return false;
        }
    }
    return SubObjCount(obj) > 0;
}

bool IsIntegerConstant(MathObj obj) {
    if (ObjType(obj) == OBJ_INT) {
        return true;
    }
    return IsNegation(obj) && ObjType(GetSubObj(obj, 0)) == OBJ_INT;
}

bool IsEvenInteger(MathObj obj) {
    MathObj n = IsNegation(obj) ? GetSubObj(obj, 0) : obj;
    return ObjType(n) == OBJ_INT && IntObjValue(n) % 2 == 0;
}

// The bounds of a variable, read as numbers; an end that cannot be read stays open.
ValueInterval VariableInterval(MathObj var) {
    if (_givenRange != nullptr && SameObj(var, _givenRange->var)) {
        return _givenRange->range;
    }
    ValueInterval range;
    try {
        const ErrorFrame frame;
        const VarBounds bounds = GetVarBounds(var);
        if (bounds.lower != nullptr) {
            if (const std::optional<double> lo = RealConstant(bounds.lower)) {
                range.lo = *lo;
                range.loOpen = (bounds.strictness & LOWER_BOUND_NON_STRICT) == 0;
            }
        }
        if (bounds.upper != nullptr) {
            if (const std::optional<double> hi = RealConstant(bounds.upper)) {
                range.hi = *hi;
                range.hiOpen = (bounds.strictness & UPPER_BOUND_NON_STRICT) == 0;
            }
        }
    } catch (const QvError& e) {
        // Bounds that cannot be read say nothing; an interruption goes on.
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
    }
    return range;
}

ValueInterval Negated(const ValueInterval& r) {
    return {-r.hi, -r.lo, r.hiOpen, r.loOpen};
}

// One end of an interval: its value and whether the value itself is excluded. An infinite
// end is never reached.
struct IntervalEnd {
    double value = 0;
    bool open = false;
};

// The product of two ends; 0 times an infinite end is the 0 end, which is reached only
// where that 0 is.
IntervalEnd EndProduct(IntervalEnd x, IntervalEnd y) {
    if (x.value == 0 || y.value == 0) {
        const bool reached = (x.value == 0 && !x.open) || (y.value == 0 && !y.open);
        return {0, !reached};
    }
    const double v = x.value * y.value;
    return {v, x.open || y.open || std::isinf(v)};
}

// The values x y takes for x in a and y in b: the least and greatest of the products of the
// ends, each end excluded only where every product reaching it is.
ValueInterval IntervalProduct(const ValueInterval& a, const ValueInterval& b) {
    const std::array<IntervalEnd, 2> as{IntervalEnd{a.lo, a.loOpen}, IntervalEnd{a.hi, a.hiOpen}};
    const std::array<IntervalEnd, 2> bs{IntervalEnd{b.lo, b.loOpen}, IntervalEnd{b.hi, b.hiOpen}};
    ValueInterval r{UNBOUNDED, -UNBOUNDED, true, true};
    for (const IntervalEnd& x : as) {
        for (const IntervalEnd& y : bs) {
            const IntervalEnd p = EndProduct(x, y);
            if (p.value < r.lo || (p.value == r.lo && !p.open)) {
                r.loOpen = p.value < r.lo ? p.open : false;
                r.lo = p.value;
            }
            if (p.value > r.hi || (p.value == r.hi && !p.open)) {
                r.hiOpen = p.value > r.hi ? p.open : false;
                r.hi = p.value;
            }
        }
    }
    return r;
}

bool ExcludesZero(const ValueInterval& r) {
    return r.lo > 0 || (r.lo == 0 && r.loOpen) || r.hi < 0 || (r.hi == 0 && r.hiOpen);
}

// 1 / x for x in r, where r leaves out 0.
ValueInterval Reciprocal(const ValueInterval& r) {
    const auto inverse = [](double v) {
        return v == 0 ? (std::signbit(v) ? -UNBOUNDED : UNBOUNDED) : 1 / v;
    };
    // An end at 0 is open here: its reciprocal is an infinite end, never reached.
    const double lo = r.lo == 0 ? 0.0 : r.lo;
    const double hi = r.hi == 0 ? -0.0 : r.hi;
    return {inverse(hi), inverse(lo), r.hiOpen || std::isinf(r.hi), r.loOpen || std::isinf(r.lo)};
}

// x^n for x in r and a whole n other than 0: odd powers keep the order, even ones fold the
// negative side over; a negative n takes the reciprocal where r leaves out 0.
std::optional<ValueInterval> WholePower(const ValueInterval& r, int32_t n) {
    const int32_t m = n < 0 ? -n : n;
    ValueInterval p;
    if (m % 2 == 1 || r.lo >= 0) {
        p = {std::pow(r.lo, m), std::pow(r.hi, m), r.loOpen, r.hiOpen};
    } else if (r.hi <= 0) {
        p = {std::pow(r.hi, m), std::pow(r.lo, m), r.hiOpen, r.loOpen};
    } else {
        const double lo = std::pow(r.lo, m);
        const double hi = std::pow(r.hi, m);
        p = {0, std::max(lo, hi), false,
             lo == hi ? r.loOpen && r.hiOpen : (lo > hi ? r.loOpen : r.hiOpen)};
    }
    if (m % 2 == 0 && ExcludesZero(r)) {
        // An even power of a value that is never 0 is never 0.
        p.loOpen = p.loOpen || p.lo == 0;
    }
    if (n > 0) {
        return p;
    }
    if (!ExcludesZero(p)) {
        return std::nullopt;
    }
    return Reciprocal(p);
}

std::optional<ValueInterval> PowerInterval(MathObj power);
std::optional<ValueInterval> CombinedInterval(MathObj obj);
std::optional<ValueInterval> PowerLikeInterval(MathObj obj);
std::optional<ValueInterval> FunctionInterval(MathObj apply);

} // namespace

bool IsRealFunction(int32_t code) {
    switch (code) {
    case SIN_CODE:
    case COS_CODE:
    case TAN_CODE:
    case CSC_CODE:
    case SEC_CODE:
    case COT_CODE:
    case ARCTAN_CODE:
    case ARCCOT_CODE:
    case SINH_CODE:
    case COSH_CODE:
    case TANH_CODE:
    case EXP_CODE:
    case CSCH_CODE:
    case SECH_CODE:
    case COTH_CODE:
    case ARSINH_CODE:
    case FLOOR_CODE:
    case CEILING_CODE:
    case ROUND_CODE:
    case REAL_PART_CODE:
    case IMAG_PART_CODE:
    case CONJUGATE_CODE:
    case GAMMA_CODE:
    case AIRY_AI_CODE:
    case AIRY_BI_CODE:
        return true;
    default:
        return false;
    }
}

bool IsKnownReal(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    switch (ObjType(obj)) {
    case OBJ_INT:
    case OBJ_REAL:
    case OBJ_NUM_TEXT:
    case OBJ_ABS:
        return true;
    case OBJ_VAR: {
        const int32_t code = SymbolCodeOf(obj);
        if (code == PI_CODE || code == E_CODE || code == DEGREE_CODE) {
            return true;
        }
        return code == 0 && GetClass(obj) <= CLASS_VARIABLE;
    }
    case OBJ_PAREN:
    case OBJ_NEG:
    case OBJ_SUM:
    case OBJ_QUOTIENT:
        return AllChildren(obj, IsKnownReal);
    case OBJ_PRODUCT:
        return AllChildren(obj, IsKnownReal) && GetClass(obj) <= CLASS_VARIABLE;
    case OBJ_POWER: {
        MathObj base = Child(obj, 0);
        MathObj exponent = Child(obj, 1);
        if (base == nullptr || exponent == nullptr) {
            return false;
        }
        if (IsIntegerConstant(exponent)) {
            return IsKnownReal(base);
        }
        return IsKnownNonNegative(base) && IsKnownReal(exponent);
    }
    case OBJ_SQRT:
        return Child(obj, 0) != nullptr && IsKnownNonNegative(Child(obj, 0));
    case OBJ_APPLY: {
        MathObj f = Child(obj, 0);
        MathObj u = Child(obj, 1);
        return f != nullptr && u != nullptr && IsRealFunction(SymbolCodeOf(f)) && IsKnownReal(u);
    }
    default:
        return RealConstant(obj).has_value();
    }
}

std::optional<ValueInterval> KnownInterval(MathObj obj) {
    if (obj == nullptr) {
        return std::nullopt;
    }
    if (const std::optional<double> v = RealConstant(obj)) {
        return ValueInterval{*v, *v, false, false};
    }
    switch (ObjType(obj)) {
    case OBJ_VAR:
        if (IsScalarVariable(obj)) {
            return VariableInterval(obj);
        }
        break;
    case OBJ_PAREN:
        return KnownInterval(Child(obj, 0));
    case OBJ_NEG:
        if (const std::optional<ValueInterval> r = KnownInterval(Child(obj, 0))) {
            return Negated(*r);
        }
        return std::nullopt;
    case OBJ_SUM:
    case OBJ_PRODUCT:
        return CombinedInterval(obj);
    case OBJ_QUOTIENT:
    case OBJ_POWER:
    case OBJ_SQRT:
        if (const std::optional<ValueInterval> r = PowerLikeInterval(obj)) {
            return r;
        }
        break;
    case OBJ_APPLY:
        if (const std::optional<ValueInterval> r = FunctionInterval(obj)) {
            return r;
        }
        break;
    default:
        break;
    }
    if (IsKnownNonNegative(obj)) {
        return ValueInterval{0, UNBOUNDED, false, true};
    }
    if (IsKnownReal(obj)) {
        return ValueInterval{};
    }
    return std::nullopt;
}

namespace {

// Values of a function computed in doubles are moved out by this much (relative), so that
// the range holds the exact values; cos and sin where the argument is a multiple of pi/2 to
// the last digits are taken exactly (cos(pi/2) is 0, not 6e-17).
constexpr double LAST_DIGITS = 1e-14;
constexpr double HALF_PI = std::numbers::pi / 2;

ValueInterval Widened(double lo, double hi, bool loOpen, bool hiOpen) {
    return {lo - LAST_DIGITS * std::max(1.0, std::fabs(lo)),
            hi + LAST_DIGITS * std::max(1.0, std::fabs(hi)), loOpen, hiOpen};
}

// b^u for a constant b > 0 and u of known range: it moves one way with u.
std::optional<ValueInterval> ExponentialInterval(MathObj base, MathObj exponent) {
    const std::optional<double> b = RealConstant(base);
    const std::optional<ValueInterval> u = KnownInterval(exponent);
    if (!b || !u || !(*b > 0)) {
        return std::nullopt;
    }
    const double lo = std::pow(*b, *b >= 1 ? u->lo : u->hi);
    const double hi = std::pow(*b, *b >= 1 ? u->hi : u->lo);
    ValueInterval r = Widened(lo, hi, true, true);
    // Never negative, and 0 only as a limit.
    r.lo = std::max(r.lo, 0.0);
    return r;
}

// The value of cos (shift 0) or sin (shift -pi/2) at t: exactly where t is a multiple of
// pi/2 to its last digits, otherwise moved out to lo and hi by the last digits.
void TrigEnd(double t, double shift, double& lo, double& hi) {
    const double k = std::round((t + shift) / HALF_PI);
    if (std::fabs(t + shift - k * HALF_PI) <=
        4 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(t))) {
        const std::array<double, 4> exact{1, 0, -1, 0};
        const double v = exact[static_cast<size_t>(std::fmod(std::fmod(k, 4) + 4, 4))];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        return;
    }
    const double v = std::cos(t + shift);
    lo = std::min(lo, v - LAST_DIGITS);
    hi = std::max(hi, v + LAST_DIGITS);
}

// Whether [lo, hi] holds phase + 2 k pi for some whole k.
bool HoldsPhase(const ValueInterval& u, double phase) {
    const double k = std::ceil((u.lo - phase) / (4 * HALF_PI));
    return phase + k * 4 * HALF_PI <= u.hi;
}

// cos(u + shift) for u in a finite range: its values at the ends, 1 and -1 where the range
// passes a peak or a trough; every end closed.
ValueInterval CosineInterval(const ValueInterval& u, double shift) {
    if (!std::isfinite(u.lo) || !std::isfinite(u.hi) || u.hi - u.lo >= 4 * HALF_PI) {
        return {-1, 1, false, false};
    }
    double lo = UNBOUNDED;
    double hi = -UNBOUNDED;
    TrigEnd(u.lo, shift, lo, hi);
    TrigEnd(u.hi, shift, lo, hi);
    const ValueInterval shifted{u.lo + shift, u.hi + shift, false, false};
    if (HoldsPhase(shifted, 0)) {
        hi = 1;
    }
    if (HoldsPhase(shifted, 2 * HALF_PI)) {
        lo = -1;
    }
    return {std::max(lo, -1.0), std::min(hi, 1.0), false, false};
}

// tan u where u stays inside one branch, between two poles: it rises with u.
std::optional<ValueInterval> TangentInterval(const ValueInterval& u) {
    if (!std::isfinite(u.lo) || !std::isfinite(u.hi)) {
        return std::nullopt;
    }
    const double k = std::round((u.lo + u.hi) / (4 * HALF_PI));
    const double margin = 1e-9;
    if (!(u.lo > (2 * k - 1) * HALF_PI + margin && u.hi < (2 * k + 1) * HALF_PI - margin)) {
        return std::nullopt;
    }
    const double lo = std::tan(u.lo);
    const double hi = std::tan(u.hi);
    // Moved out by more than the last digits: near a pole tan magnifies its argument's.
    const double slack = 1e-12;
    return ValueInterval{lo - slack * std::max(1.0, std::fabs(lo)),
                         hi + slack * std::max(1.0, std::fabs(hi)), false, false};
}

// The range of cos, sin, sec, csc, tan and exp of an argument of known range; null for other
// functions, or where the argument's range does not tell.
std::optional<ValueInterval> FunctionInterval(MathObj apply) {
    MathObj f = Child(apply, 0);
    MathObj arg = Child(apply, 1);
    if (f == nullptr || arg == nullptr || !IsKnownReal(arg)) {
        return std::nullopt;
    }
    const int32_t code = SymbolCodeOf(f);
    if (code != COS_CODE && code != SIN_CODE && code != SEC_CODE && code != CSC_CODE &&
        code != TAN_CODE && code != EXP_CODE) {
        return std::nullopt;
    }
    const std::optional<ValueInterval> u = KnownInterval(arg);
    if (!u) {
        return std::nullopt;
    }
    if (code == EXP_CODE) {
        ValueInterval r = Widened(std::exp(u->lo), std::exp(u->hi), true, true);
        r.lo = std::max(r.lo, 0.0);
        return r;
    }
    if (code == TAN_CODE) {
        return TangentInterval(*u);
    }
    const bool cosine = code == COS_CODE || code == SEC_CODE;
    const ValueInterval c = CosineInterval(*u, cosine ? 0 : -HALF_PI);
    if (code == COS_CODE || code == SIN_CODE) {
        return c;
    }
    if (!ExcludesZero(c)) {
        return std::nullopt;
    }
    return Reciprocal(c);
}

// The range of a power whose base's range is known: a whole exponent at any sign of the
// base (a > 0 gives a^3 > 0, a < 0 gives a^2 > 0); a constant real one over a base never
// negative.
std::optional<ValueInterval> PowerInterval(MathObj power) {
    MathObj exponent = Child(power, 1);
    const std::optional<ValueInterval> base = KnownInterval(Child(power, 0));
    const std::optional<double> e = exponent != nullptr ? RealConstant(exponent) : std::nullopt;
    if (!e && exponent != nullptr) {
        return ExponentialInterval(Child(power, 0), exponent);
    }
    if (!base || !e || *e == 0) {
        return std::nullopt;
    }
    if (IsIntegerConstant(exponent) && std::fabs(*e) < 64) {
        return WholePower(*base, static_cast<int32_t>(*e));
    }
    if (base->lo < 0) {
        return std::nullopt;
    }
    const ValueInterval p{std::pow(base->lo, std::fabs(*e)), std::pow(base->hi, std::fabs(*e)),
                          base->loOpen, base->hiOpen};
    if (*e > 0) {
        return p;
    }
    return ExcludesZero(p) ? std::optional<ValueInterval>(Reciprocal(p)) : std::nullopt;
}

// A sum's range is the sum of its terms' ranges; a product's, the product of its factors'
// (a > 0 and b < 0 give a b < 0). A product of a factor of unknown range is only known real.
std::optional<ValueInterval> CombinedInterval(MathObj obj) {
    const bool sum = ObjType(obj) == OBJ_SUM;
    if (!sum && GetClass(obj) > CLASS_VARIABLE) {
        return std::nullopt;
    }
    ValueInterval total =
        sum ? ValueInterval{0, 0, false, false} : ValueInterval{1, 1, false, false};
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        const std::optional<ValueInterval> r = KnownInterval(GetSubObj(obj, i));
        if (!r) {
            return !sum && IsKnownReal(obj) ? std::optional<ValueInterval>(ValueInterval{})
                                            : std::nullopt;
        }
        total = sum ? ValueInterval{total.lo + r->lo, total.hi + r->hi, total.loOpen || r->loOpen,
                                    total.hiOpen || r->hiOpen}
                    : IntervalProduct(total, *r);
    }
    return total;
}

// The range of a quotient whose divisor is never 0, of a power, or of a square root of a
// value never negative; null where none of these is known.
std::optional<ValueInterval> PowerLikeInterval(MathObj obj) {
    if (ObjType(obj) == OBJ_POWER) {
        return PowerInterval(obj);
    }
    const std::optional<ValueInterval> first = KnownInterval(Child(obj, 0));
    if (!first) {
        return std::nullopt;
    }
    if (ObjType(obj) == OBJ_SQRT) {
        if (first->lo < 0) {
            return std::nullopt;
        }
        return ValueInterval{std::sqrt(first->lo), std::sqrt(first->hi), first->loOpen,
                             first->hiOpen};
    }
    const std::optional<ValueInterval> divisor = KnownInterval(Child(obj, 1));
    if (!divisor || !ExcludesZero(*divisor)) {
        return std::nullopt;
    }
    return IntervalProduct(*first, Reciprocal(*divisor));
}

} // namespace

bool IsKnownNonZeroOver(MathObj obj, MathObj var, const ValueInterval& range) {
    const GivenRange given{var, range};
    const ScopedValue<const GivenRange*> scope(_givenRange, &given);
    const std::optional<ValueInterval> r = KnownInterval(obj);
    return r && ExcludesZero(*r);
}

bool IsKnownNonNegative(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (const std::optional<double> v = RealConstant(obj)) {
        return *v >= 0;
    }
    switch (ObjType(obj)) {
    case OBJ_ABS:
        return true;
    case OBJ_VAR:
        return IsScalarVariable(obj) && VariableInterval(obj).lo >= 0;
    case OBJ_PAREN:
    case OBJ_SUM:
    case OBJ_QUOTIENT:
        return AllChildren(obj, IsKnownNonNegative);
    case OBJ_PRODUCT:
        return AllChildren(obj, IsKnownNonNegative) && GetClass(obj) <= CLASS_VARIABLE;
    case OBJ_NEG:
        if (const std::optional<ValueInterval> r = KnownInterval(obj)) {
            return r->lo >= 0;
        }
        return false;
    case OBJ_SQRT:
        return IsKnownNonNegative(Child(obj, 0));
    case OBJ_POWER: {
        MathObj base = Child(obj, 0);
        MathObj exponent = Child(obj, 1);
        if (base == nullptr || exponent == nullptr) {
            return false;
        }
        if (IsEvenInteger(exponent)) {
            return IsKnownReal(base);
        }
        return IsKnownNonNegative(base) && IsKnownReal(exponent);
    }
    case OBJ_APPLY: {
        MathObj f = Child(obj, 0);
        MathObj u = Child(obj, 1);
        if (f == nullptr || u == nullptr) {
            return false;
        }
        const int32_t code = SymbolCodeOf(f);
        return (code == EXP_CODE || code == COSH_CODE) && IsKnownReal(u);
    }
    default:
        return false;
    }
}

bool IsKnownWithin(MathObj obj, const ValueInterval& range) {
    const std::optional<ValueInterval> r = KnownInterval(obj);
    if (!r) {
        return false;
    }
    const bool lowOk = r->lo > range.lo || (r->lo == range.lo && (!range.loOpen || r->loOpen));
    const bool highOk = r->hi < range.hi || (r->hi == range.hi && (!range.hiOpen || r->hiOpen));
    return lowOk && highOk;
}

} // namespace qv
