#include "math/unwrap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <utility>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/simplify.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/value_class.h"
#include "math/value_range.h"

namespace qv {
namespace {

// Sine, cosecant: two solutions per period. (Flag bits of the function catalog.)
constexpr uint32_t TWO_SOLUTIONS = 0x08;
constexpr int32_t FULL_TURN = 360;
// Whole exponents are told odd or even within the integer range of evaluation.
constexpr double WHOLE_PARITY_LIMIT = 2147483647.0;

bool IsEquation(char relation) {
    return relation == OBJ_EQUAL;
}

bool IsLessRelation(char relation) {
    return relation == OBJ_LESS || relation == OBJ_LESS_EQUAL;
}

// x^-1 for values that need not commute, 1/x otherwise.
MathObj Inverse(MathObj x) {
    if (GetClass(x) > CLASS_VARIABLE) {
        return NewPowerObj(x, NewMinusOneObj());
    }
    return NewReciprocalObj(x);
}

// Copies of the factors in [from, to) as one object, or null when there are none.
MathObj FactorRange(MathObj product, int32_t from, int32_t to) {
    return from < to ? DupSubObjRange(product, from, to) : nullptr;
}

int32_t ExactSign(int32_t set) {
    return set == SIGN_POSITIVE || set == SIGN_NEGATIVE || set == SIGN_NON_REAL ? set : 0;
}

MathObj RootOf(MathObj q, MathObj e) {
    return BuildNode(NewPowerObj, OwnCopy(q), OwnNew(NewReciprocalObj(DupObj(e))));
}

// w = -(1/2) + i (sqrt 3 / 2) and its conjugate.
MathObj CubeRootOfUnity(bool conjugate) {
    OwnedObj half(NewNegObj(NewHalfObj()));
    OwnedObj i(SpecialSymbolObj(IMAGINARY_UNIT_CODE));
    OwnedObj imaginary(
        NewProductObj(i.release(), NewQuotientObj(NewSqrtObj(NewThreeObj()), NewTwoObj())));
    if (conjugate) {
        imaginary.reset(NewNegObj(imaginary.release()));
    }
    MathObj first = half.release();
    return NewSumObj(first, imaginary.release());
}

// Root r turned by c * 360 / n degrees.
MathObj Turned(MathObj root, int32_t c, int32_t n) {
    OwnedObj r(root);
    switch (c * FULL_TURN / n) {
    case 90: {
        OwnedObj i(SpecialSymbolObj(IMAGINARY_UNIT_CODE));
        MathObj unit = i.release();
        return NewProductObj(unit, r.release());
    }
    case 120: {
        OwnedObj w(CubeRootOfUnity(false));
        MathObj unit = w.release();
        return NewProductObj(unit, r.release());
    }
    case 180:
        return NewNegObj(r.release());
    case 240: {
        OwnedObj w(CubeRootOfUnity(true));
        MathObj unit = w.release();
        return NewProductObj(unit, r.release());
    }
    case 270: {
        OwnedObj i(SpecialSymbolObj(IMAGINARY_UNIT_CODE));
        MathObj unit = i.release();
        return NewNegObj(NewProductObj(unit, r.release()));
    }
    default:
        return r.release();
    }
}

// The cases of b^2 = q: two opposite roots unless b's sign leaves one.
int32_t SquareCount(MathObj b) {
    const int32_t set = SignSet(b);
    int32_t count = (set & SIGN_ZERO) != 0 ? 2 : 1;
    if ((set & (SIGN_POSITIVE | SIGN_NEGATIVE | SIGN_NON_REAL)) == 0) {
        --count;
    }
    return count;
}

// An exponent p/q (or its negation) of integers, in lowest terms with p even and q odd
// above 1: under the real-root convention the power is an even power of an odd root.
bool IsEvenOverOddExponent(MathObj e) {
    MathObj x = e;
    while (x != nullptr && (ObjType(x) == OBJ_PAREN || IsNegation(x))) {
        x = Child(x, 0);
    }
    if (x == nullptr || ObjType(x) != OBJ_QUOTIENT || SubObjCount(x) != 2) {
        return false;
    }
    MathObj num = IsNegation(Child(x, 0)) ? Child(Child(x, 0), 0) : Child(x, 0);
    MathObj den = IsNegation(Child(x, 1)) ? Child(Child(x, 1), 0) : Child(x, 1);
    if (num == nullptr || den == nullptr || ObjType(num) != OBJ_INT || ObjType(den) != OBJ_INT) {
        return false;
    }
    const int64_t p = std::abs(static_cast<int64_t>(IntObjValue(num)));
    const int64_t q = std::abs(static_cast<int64_t>(IntObjValue(den)));
    const int64_t g = std::gcd(p, q);
    if (p == 0 || g == 0) {
        return false;
    }
    return (p / g) % 2 == 0 && (q / g) % 2 != 0 && q / g > 1;
}

int32_t PowerCount(MathObj f, MathObj q, int32_t a, char relation) {
    (void)q;
    MathObj b = GetSubObj(f, 0);
    MathObj e = GetSubObj(f, 1);
    if (a == 1) {
        return 1;
    }
    if (IsEquation(relation)) {
        // x^(2/3) = ((x^(1/3))^2 takes each value at two opposite real bases, as x^2 does.
        if (IsEvenOverOddExponent(e)) {
            return SquareCount(b);
        }
        if (ObjType(e) != OBJ_INT) {
            return 1;
        }
        const int32_t n = IntObjValue(e);
        if (n == 3 || n == 4) {
            return n;
        }
        if (n != 2) {
            return 1;
        }
        return SquareCount(b);
    }
    if (ExponentParity(e) == PARITY_ODD) {
        return 1;
    }
    return IsLessRelation(relation) ? 1 : 2;
}

UnwrapResult PowerApply(MathObj f, MathObj q, int32_t a, char relation, int32_t k) {
    UnwrapResult r;
    MathObj b = GetSubObj(f, 0);
    MathObj e = GetSubObj(f, 1);
    if (a == 1) {
        // The exponent: the logarithm to the base.
        BindNumberOrName(b);
        const int32_t code = SymbolCodeOf(b);
        if (ObjType(b) == OBJ_INT && IntObjValue(b) == 10) {
            r.other.reset(NewFunctionCallObj(LOG10_CODE, DupObj(q)));
        } else if (code == E_CODE) {
            r.other.reset(NewFunctionCallObj(LN_CODE, DupObj(q)));
        } else {
            OwnedObj log(SpecialSymbolObj(LOG10_CODE));
            OwnedObj base(BuildNode(NewSubscriptObj, std::move(log), OwnCopy(b)));
            r.other.reset(BuildNode(NewApplyObj, std::move(base), OwnCopy(q)));
        }
        r.frontier.reset(DupObj(e));
        return r;
    }
    if (IsEquation(relation)) {
        int32_t c = k;
        // An even power of an odd root splits as the square does: its second root is turned
        // by half a turn.
        const int32_t n = IsEvenOverOddExponent(e) ? 2 : ObjType(e) == OBJ_INT ? IntObjValue(e) : 0;
        if (n == 2 && k == 0 && (SignSet(b) & SIGN_POSITIVE) == 0) {
            c = 1;
        }
        OwnedObj root(RootOf(q, e));
        r.other.reset(n >= 2 && n <= 4 && c > 0 ? Turned(root.release(), c, n) : root.release());
        r.frontier.reset(DupObj(b));
        return r;
    }
    const bool even = ExponentParity(e) == PARITY_EVEN;
    if (!even) {
        r.other.reset(RootOf(q, e));
        r.frontier.reset(DupObj(b));
        r.reverse = k > 0;
        return r;
    }
    if (IsLessRelation(relation)) {
        // -r R b and b R r, each simplified.
        OwnedObj root(SimpOne(RootOf(q, e)));
        OwnedObj low(SimpOne(
            BuildNode(NewBinaryObj, relation, OwnNew(NewNegObj(DupObj(root.get()))), OwnCopy(b))));
        OwnedObj high(SimpOne(BuildNode(NewBinaryObj, relation, OwnCopy(b), std::move(root))));
        r.conjunction.reset(BuildNode(NewProductObj, std::move(low), std::move(high)));
        return r;
    }
    if (k == 0) {
        r.other.reset(RootOf(q, e));
    } else {
        r.other.reset(SimpOne(NewNegObj(RootOf(q, e))));
        r.reverse = true;
    }
    r.frontier.reset(DupObj(b));
    return r;
}

struct ProductSigns {
    bool mayBeZero = false;
    bool nonZero = true;
    int32_t last = SIGN_UNKNOWN;
};

ProductSigns CofactorSigns(MathObj f, int32_t a) {
    ProductSigns s;
    for (int32_t i = 0; i < SubObjCount(f); ++i) {
        if (i == a) {
            continue;
        }
        const int32_t set = SignSet(GetSubObj(f, i));
        s.mayBeZero = s.mayBeZero || (set & SIGN_ZERO) != 0;
        s.nonZero = s.nonZero && set != SIGN_ZERO;
        s.last = set;
    }
    return s;
}

int32_t ProductCount(MathObj f, int32_t a, char relation) {
    for (int32_t i = 0; i <= a; ++i) {
        MathObj factor = GetSubObj(f, i);
        const char kind = ObjType(factor) == OBJ_DERIV_OP ? DerivOpKind(factor) : 0;
        if (GetClass(factor) > CLASS_MATRIX && kind != DERIV_KIND_D_OVER_DX &&
            kind != DERIV_KIND_P_OVER_PX) {
            return 0;
        }
    }
    const ProductSigns s = CofactorSigns(f, a);
    if (IsEquation(relation)) {
        return (s.nonZero ? 1 : 0) + (s.mayBeZero ? 1 : 0);
    }
    return ExactSign(s.last) != 0 ? 1 : 2;
}

UnwrapResult ProductApply(MathObj f, MathObj q, int32_t a, char relation, int32_t k) {
    UnwrapResult r;
    const ProductSigns s = CofactorSigns(f, a);
    if (IsEquation(relation) && !(k == 0 && s.nonZero)) {
        // The case in which a cofactor is zero.
        r.frontier.reset(NewZeroObj());
        r.other.reset(DupObj(q));
        return r;
    }
    MathObj before = FactorRange(f, 0, a);
    MathObj after = FactorRange(f, a + 1, SubObjCount(f));
    OwnedObj result(DupObj(q));
    if (before != nullptr) {
        OwnedObj inv(Inverse(before));
        MathObj left = inv.release();
        result.reset(NewProductObj(left, result.release()));
    }
    if (after != nullptr) {
        OwnedObj inv(Inverse(after));
        MathObj left = result.release();
        result.reset(NewProductObj(left, inv.release()));
    }
    r.other = std::move(result);
    r.frontier.reset(DupObj(GetSubObj(f, a)));
    r.reverse = !IsEquation(relation) && ExactSign(s.last) == SIGN_NEGATIVE;
    return r;
}

// The period added to an inverse function's value when arbitrary constants are on: 2 pi m
// with m a new integer constant, 2 pi i m for an imaginary period, pi m for a period of pi,
// placed in the vector component the function's period applies to.
MathObj PeriodTerm(uint32_t flags) {
    OwnedObj m(NewDeclWithName(OBJ_INT));
    OwnedObj pi(SpecialSymbolObj(PI_CODE));
    OwnedObj period;
    if ((flags & FN_PERIOD_PI) != 0) {
        MathObj first = pi.release();
        period.reset(NewProductObj(first, m.release()));
    } else if ((flags & FN_IMAGINARY_PERIOD) != 0) {
        OwnedObj i(SpecialSymbolObj(IMAGINARY_UNIT_CODE));
        OwnedObj product(NewNaryObj(OBJ_PRODUCT, 4));
        SetSubObj(product.get(), 0, NewTwoObj());
        SetSubObj(product.get(), 1, pi.release());
        SetSubObj(product.get(), 2, i.release());
        SetSubObj(product.get(), 3, m.release());
        period = std::move(product);
    } else {
        MathObj first = pi.release();
        period.reset(NewProduct3Obj(NewTwoObj(), first, m.release()));
    }
    if ((flags & FN_PERIOD_ON_2ND_OF_2) != 0) {
        return NewRowVector2Obj(NewZeroObj(), period.release());
    }
    if ((flags & FN_PERIOD_ON_2ND_OF_3) != 0) {
        MathObj p = period.release();
        return NewRowVector3Obj(NewZeroObj(), p, NewZeroObj());
    }
    if ((flags & FN_PERIOD_ON_3RD_OF_3) != 0) {
        MathObj p = period.release();
        return NewRowVector3Obj(NewZeroObj(), NewZeroObj(), p);
    }
    return period.release();
}

// Whether undoing the function reverses an inequality in case k: the inverse's branch
// runs the other way there.
bool FunctionReverses(int32_t code, int32_t k) {
    switch (code) {
    case SIN_CODE:
    case SEC_CODE:
    case COSH_CODE:
        return k > 0;
    case COS_CODE:
    case CSC_CODE:
    case SECH_CODE:
        return k == 0;
    case CSCH_CODE:
    case COTH_CODE:
        return true;
    default:
        return false;
    }
}

UnwrapResult ApplicationApply(MathObj f, MathObj q, int32_t k) {
    UnwrapResult r;
    MathObj fn = GetSubObj(f, 0);
    BindNumberOrName(fn);
    const int32_t code = SymbolCodeOf(fn);
    r.frontier.reset(DupObj(GetSubObj(f, 1)));
    if (code == 0 && ObjType(fn) == OBJ_SUBSCRIPT && SubObjCount(fn) == 2) {
        // log_b u = Q gives u = b^Q.
        r.other.reset(BuildNode(NewPowerObj, OwnCopy(GetSubObj(fn, 1)), OwnCopy(q)));
        return r;
    }
    OwnedObj inverse(InverseFunctionCall(code, q));
    if (inverse == nullptr) {
        OwnedObj power(BuildNode(NewPowerObj, OwnCopy(fn), OwnNew(NewMinusOneObj())));
        inverse.reset(BuildNode(NewApplyObj, std::move(power), OwnCopy(q)));
    }
    const uint32_t flags = code != 0 ? FunctionCodeInfo(code).flags : 0;
    if (_arbitraryConstants) {
        if ((flags & TWO_SOLUTIONS) != 0 && k > 0) {
            if ((flags & FN_BRANCH_PI_MINUS) != 0) {
                OwnedObj pi(SpecialSymbolObj(PI_CODE));
                inverse.reset(BuildNode(NewDiffObj, std::move(pi), std::move(inverse)));
            } else {
                inverse.reset(NewNegObj(inverse.release()));
            }
        }
        if ((flags & FN_ADD_PERIOD) != 0) {
            OwnedObj period(PeriodTerm(flags));
            MathObj first = inverse.release();
            inverse.reset(NewSumObj(first, period.release()));
        }
    }
    r.other = std::move(inverse);
    r.reverse = FunctionReverses(code, k);
    return r;
}

// The cofactor of the selected child: the product without factor a, or the other child
// of a quotient, in an absolute value when it is a matrix.
MathObj Cofactor(MathObj f, int32_t a) {
    OwnedObj c;
    if (ObjType(f) == OBJ_QUOTIENT) {
        c.reset(DupObj(GetSubObj(f, a == 0 ? 1 : 0)));
    } else {
        c.reset(DupObj(f));
        DeleteSubObjs(c.get(), a, a + 1);
        c.reset(UnwrapTrivial(c.release()));
    }
    if (GetClass(c.get()) == CLASS_MATRIX) {
        c.reset(NewAbsObj(c.release()));
    }
    return c.release();
}

} // namespace

char FlipRelationChar(char relation) {
    switch (relation) {
    case OBJ_LESS:
        return OBJ_GREATER;
    case OBJ_GREATER:
        return OBJ_LESS;
    case OBJ_LESS_EQUAL:
        return OBJ_GREATER_EQUAL;
    case OBJ_GREATER_EQUAL:
        return OBJ_LESS_EQUAL;
    default:
        return relation;
    }
}

int32_t SignSet(MathObj obj) {
    if (obj == nullptr) {
        return SIGN_UNKNOWN;
    }
    if (IsConstantWrt(obj, nullptr) && ObjType(obj) != OBJ_MATRIX) {
        const std::optional<NumericScalar> z = TryNumericScalar(obj);
        if (!z) {
            return SIGN_UNKNOWN;
        }
        int32_t set = 0;
        if (z->re < 0) {
            set |= SIGN_NEGATIVE;
        } else if (z->re > 0) {
            set |= SIGN_POSITIVE;
        } else if (z->im == 0) {
            set |= SIGN_ZERO;
        }
        if (z->im != 0) {
            set |= SIGN_NON_REAL;
        }
        return set;
    }
    int32_t set = SIGN_UNKNOWN;
    if (!IsVarObj(obj) || SymbolCodeOf(obj) != 0) {
        return set;
    }
    try {
        const VarBounds bounds = GetVarBounds(obj);
        if (bounds.lower != nullptr) {
            const int32_t low = SignSet(bounds.lower);
            if ((low & SIGN_NEGATIVE) == 0) {
                set &= ~SIGN_NEGATIVE;
                if ((low & SIGN_ZERO) == 0 || (bounds.strictness & LOWER_BOUND_NON_STRICT) == 0) {
                    set &= ~SIGN_ZERO;
                }
            }
        }
        if (bounds.upper != nullptr) {
            const int32_t high = SignSet(bounds.upper);
            if ((high & SIGN_POSITIVE) == 0) {
                set &= ~SIGN_POSITIVE;
                if (!((high & SIGN_ZERO) != 0 &&
                      (bounds.strictness & UPPER_BOUND_NON_STRICT) != 0)) {
                    set &= ~SIGN_ZERO;
                }
            }
        }
    } catch (const QvError& e) {
        // Bounds that cannot be read say nothing about the sign; an interruption goes on.
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
    }
    return set;
}

int32_t ExponentParity(MathObj e) {
    if (e == nullptr) {
        return 0;
    }
    if (ObjType(e) == OBJ_INT) {
        return IntObjValue(e) % 2 != 0 ? PARITY_ODD : PARITY_EVEN;
    }
    if (!IsConstantWrt(e, nullptr)) {
        return IsVarObj(e) ? 0 : PARITY_VARIABLE;
    }
    if (ObjType(e) == OBJ_QUOTIENT && SubObjCount(e) == 2) {
        MathObj num = GetSubObj(e, 0);
        MathObj den = GetSubObj(e, 1);
        if (ObjType(num) == OBJ_INT && IntObjValue(num) % 2 == 0) {
            return PARITY_EVEN;
        }
        return ObjType(den) == OBJ_INT && IntObjValue(den) % 2 == 0 ? PARITY_EVEN : PARITY_ODD;
    }
    if (ObjType(e) == OBJ_MATRIX) {
        return 0;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(e);
    if (!v || v->complex) {
        return 0;
    }
    if (v->re == std::trunc(v->re) && std::fabs(v->re) < WHOLE_PARITY_LIMIT) {
        return std::fmod(v->re, 2) != 0 ? PARITY_ODD : PARITY_EVEN;
    }
    return PARITY_OTHER_CONSTANT;
}

namespace {

// An exponent p/q (or its negation) of integers with an even q in lowest terms.
bool HasEvenRootInExponent(MathObj e) {
    MathObj q = IsNegation(e) ? GetSubObj(e, 0) : e;
    if (ObjType(q) != OBJ_QUOTIENT || SubObjCount(q) != 2 || ObjType(Child(q, 0)) != OBJ_INT ||
        ObjType(Child(q, 1)) != OBJ_INT) {
        return false;
    }
    const int32_t num = IntObjValue(GetSubObj(q, 0));
    const int32_t den = IntObjValue(GetSubObj(q, 1));
    return den != 0 && num % 2 != 0 && den % 2 == 0;
}

// f's values on the path a are those of an even root: never negative when real.
bool IsEvenRootSide(MathObj f, int32_t a) {
    switch (ObjType(f)) {
    case OBJ_SQRT:
        return true;
    case OBJ_NTH_ROOT: {
        MathObj index = Child(f, 1);
        return a == 0 && index != nullptr && ObjType(index) == OBJ_INT &&
               IntObjValue(index) % 2 == 0;
    }
    case OBJ_POWER:
        return a == 0 && SubObjCount(f) == 2 && Child(f, 1) != nullptr &&
               HasEvenRootInExponent(GetSubObj(f, 1));
    default:
        return false;
    }
}

// Values within this relative distance are the same value: the round trip through a
// function and its inverse loses a few bits.
constexpr double ROUND_TRIP = 1e-9;

bool IsNumberConstant(MathObj obj) {
    return obj != nullptr && IsConstantWrt(obj, nullptr) && GetClass(obj) == CLASS_CONSTANT;
}

// The exponent of a power whose base is on the path, when it is a number strictly between
// -1 and 1 other than 0: z^e = q then has a solution only if (q^(1/e))^e is q again, since
// e times the base's argument stays within the principal range.
bool IsFractionalExponent(MathObj f, int32_t a) {
    if (ObjType(f) != OBJ_POWER || a != 0 || SubObjCount(f) != 2 || Child(f, 1) == nullptr ||
        !IsNumberConstant(GetSubObj(f, 1))) {
        return false;
    }
    const std::optional<NumericScalar> e = TryNumericScalar(GetSubObj(f, 1));
    return e && e->im == 0 && e->re != 0 && std::fabs(e->re) < 1;
}

// f undone on the number q: the other side the unwrap would give, and f applied to it again;
// null when f is not undone that way.
MathObj RoundTrip(MathObj f, MathObj q, int32_t a) {
    switch (ObjType(f)) {
    case OBJ_SQRT:
        return NewSqrtObj(NewSquareObj(DupObj(q)));
    case OBJ_NTH_ROOT:
        if (a != 0 || SubObjCount(f) != 2 || Child(f, 1) == nullptr) {
            return nullptr;
        }
        return BuildNode(NewRootObj,
                         OwnNew(BuildNode(NewPowerObj, OwnCopy(q), OwnCopy(Child(f, 1)))),
                         OwnCopy(Child(f, 1)));
    case OBJ_POWER:
        if (!IsFractionalExponent(f, a)) {
            return nullptr;
        }
        return BuildNode(NewPowerObj, OwnNew(RootOf(q, GetSubObj(f, 1))), OwnCopy(GetSubObj(f, 1)));
    case OBJ_APPLY: {
        MathObj fn = Child(f, 0);
        if (a != 1 || fn == nullptr) {
            return nullptr;
        }
        BindNumberOrName(fn);
        const int32_t code = SymbolCodeOf(fn);
        if (code == 0 || (code != LOG10_CODE && FunctionCodeInfo(code).inverse < 0)) {
            return nullptr;
        }
        OwnedObj inverse(InverseFunctionCall(code, q));
        if (inverse == nullptr) {
            return nullptr;
        }
        return BuildNode(NewApplyObj, OwnCopy(fn), std::move(inverse));
    }
    default:
        return nullptr;
    }
}

// The real values an inverse function takes, for any argument (a complex one included), with
// the ends kept: those with a bounded range only.
std::optional<ValueInterval> RealValues(int32_t code) {
    constexpr double HALF_PI = std::numbers::pi / 2;
    switch (code) {
    case ARCSIN_CODE:
    case ARCCSC_CODE:
    case ARCTAN_CODE:
        return ValueInterval{-HALF_PI, HALF_PI, false, false};
    case ARCCOS_CODE:
    case ARCSEC_CODE:
    case ARCCOT_CODE:
        return ValueInterval{0, std::numbers::pi, false, false};
    case ARCOSH_CODE:
    case ARSECH_CODE:
        return ValueInterval{0, std::numeric_limits<double>::infinity(), false, true};
    default:
        return std::nullopt;
    }
}

// f(u) = q for an inverse function f with a bounded range and a q the knowledge keeps
// outside it (arcsin u = y with y > 2 declared).
bool KnownOutsideTheValues(MathObj f, MathObj q, int32_t a) {
    if (ObjType(f) != OBJ_APPLY || a != 1 || Child(f, 0) == nullptr) {
        return false;
    }
    BindNumberOrName(GetSubObj(f, 0));
    const std::optional<ValueInterval> values = RealValues(SymbolCodeOf(GetSubObj(f, 0)));
    const std::optional<ValueInterval> other = KnownInterval(q);
    if (!values || !other) {
        return false;
    }
    const bool below =
        other->hi < values->lo || (other->hi == values->lo && (other->hiOpen || values->loOpen));
    const bool above =
        other->lo > values->hi || (other->lo == values->hi && (other->loOpen || values->hiOpen));
    return below || above;
}

// f = q for a number q that f never equals: undoing f on q gives a u with f(u) not q, and u
// is the only candidate (f of its inverse is the identity, and for roots and fractional powers
// the principal root is the one). Undecided (a value that cannot be had) counts as possible.
bool OutsideTheRange(MathObj f, MathObj q, int32_t a) {
    if (!IsNumberConstant(q)) {
        return false;
    }
    const std::optional<NumericScalar> want = TryNumericScalar(q);
    if (!want || !std::isfinite(want->re) || !std::isfinite(want->im)) {
        return false;
    }
    const OwnedObj back(RoundTrip(f, q, a));
    if (back == nullptr) {
        return false;
    }
    const std::optional<NumericScalar> got = TryNumericScalar(back.get());
    if (!got || !std::isfinite(got->re) || !std::isfinite(got->im)) {
        return false;
    }
    const double scale = std::max(1.0, std::hypot(want->re, want->im));
    return std::hypot(got->re - want->re, got->im - want->im) > ROUND_TRIP * scale;
}

} // namespace

bool UnwrapRuledOut(MathObj f, MathObj q, int32_t a, char relation) {
    if (f == nullptr || q == nullptr) {
        return false;
    }
    if (IsEquation(relation) && (OutsideTheRange(f, q, a) || KnownOutsideTheValues(f, q, a))) {
        return true;
    }
    const bool absolute = ObjType(f) == OBJ_ABS;
    // x^(2/3) is never negative for a real x, yet takes other non-real values than sqrt does
    // (x^(2/3) = -1 + 2i has a root): only a real negative other side rules it out.
    const bool evenPowerOfOddRoot = ObjType(f) == OBJ_POWER && a == 0 && SubObjCount(f) == 2 &&
                                    IsEvenOverOddExponent(GetSubObj(f, 1));
    if (!absolute && !evenPowerOfOddRoot && !IsEvenRootSide(f, a)) {
        return false;
    }
    const int32_t set = SignSet(q);
    const bool mayBeNegative = (set & SIGN_NEGATIVE) != 0;
    const bool negativeNumber = mayBeNegative && (set & (SIGN_POSITIVE | SIGN_ZERO)) == 0 &&
                                !(evenPowerOfOddRoot && (set & SIGN_NON_REAL) != 0);
    // A symbolic other side the knowledge keeps below 0, such as -y^2 - 1.
    const std::optional<ValueInterval> values = KnownInterval(q);
    const bool knownNegative =
        values.has_value() && (values->hi < 0 || (values->hi == 0 && values->hiOpen));
    const bool onlyNegative = negativeNumber || knownNegative;
    if (IsEquation(relation)) {
        return onlyNegative;
    }
    // sqrt(u) > q squares to u > q^2 only for a q that is not negative.
    return !absolute && mayBeNegative;
}

int32_t UnwrapCount(MathObj f, MathObj q, int32_t a, char relation) {
    if (f == nullptr || a < 0 || a >= SubObjCount(f) || GetSubObj(f, a) == nullptr) {
        return 0;
    }
    switch (ObjType(f)) {
    case OBJ_PAREN:
    case OBJ_NEG:
    case OBJ_SUM:
    case OBJ_SQRT:
    case OBJ_MATRIX:
        return 1;
    case OBJ_NTH_ROOT:
        // A root without its index has nothing to raise the other side to.
        return SubObjCount(f) == 2 && GetSubObj(f, 1) != nullptr ? 1 : 0;
    case OBJ_POWER:
        return SubObjCount(f) == 2 ? PowerCount(f, q, a, relation) : 0;
    case OBJ_PRODUCT:
        return ProductCount(f, a, relation);
    case OBJ_QUOTIENT:
        if (a == 0) {
            return IsEquation(relation) ? 1 : (ExactSign(SignSet(GetSubObj(f, 1))) ? 1 : 2);
        }
        if (IsEquation(relation)) {
            const int32_t set = SignSet(q);
            return (set & SIGN_ZERO) != 0 && (set & ~SIGN_ZERO) != 0 ? 2 : 1;
        }
        return ExactSign(SignSet(GetSubObj(f, 0))) ? 1 : 2;
    case OBJ_APPLY: {
        if (a != 1) {
            return 0;
        }
        MathObj fn = GetSubObj(f, 0);
        BindNumberOrName(fn);
        const int32_t code = SymbolCodeOf(fn);
        if (code == LOG10_CODE) {
            return 1;
        }
        if (code != 0) {
            const FunctionInfo info = FunctionCodeInfo(code);
            if (info.inverse < 0) {
                return 0;
            }
            return (info.flags & TWO_SOLUTIONS) != 0 ? 2 : 1;
        }
        // A logarithm to a base.
        if (ObjType(fn) == OBJ_SUBSCRIPT && SubObjCount(fn) == 2 && GetSubObj(fn, 0) != nullptr) {
            BindNumberOrName(GetSubObj(fn, 0));
            const int32_t base = SymbolCodeOf(GetSubObj(fn, 0));
            return base == LOG10_CODE || base == LN_CODE ? 1 : 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

UnwrapResult UnwrapApply(MathObj f, MathObj q, int32_t a, char relation, int32_t k) {
    UnwrapResult r;
    MathObj part = GetSubObj(f, a);
    switch (ObjType(f)) {
    case OBJ_PAREN:
        r.frontier.reset(DupObj(part));
        r.other.reset(DupObj(q));
        return r;
    case OBJ_NEG:
        r.frontier.reset(DupObj(part));
        r.other.reset(NewNegObj(DupObj(q)));
        r.reverse = true;
        return r;
    case OBJ_SUM: {
        OwnedObj rest(DupObj(f));
        DeleteSubObjs(rest.get(), a, a + 1);
        OwnedObj negated(UnwrapTrivial(NewNegObj(UnwrapTrivial(rest.release()))));
        MathObj left = DupObj(q);
        r.other.reset(NewSumObj(left, negated.release()));
        r.frontier.reset(DupObj(part));
        return r;
    }
    case OBJ_SQRT:
        r.frontier.reset(DupObj(part));
        r.other.reset(NewSquareObj(DupObj(q)));
        return r;
    case OBJ_NTH_ROOT:
        r.frontier.reset(DupObj(GetSubObj(f, 0)));
        r.other.reset(BuildNode(NewPowerObj, OwnCopy(q), OwnCopy(GetSubObj(f, 1))));
        return r;
    case OBJ_MATRIX: {
        // Element a is row a / columns, column a mod columns of the other side.
        const int32_t columns = std::max(GetMatrixDims(f).columns, 1);
        r.frontier.reset(DupObj(part));
        MathObj index = NewRowVector2Obj(NewIntObj(a / columns + INDEX_ORIGIN),
                                         NewIntObj(a % columns + INDEX_ORIGIN));
        r.other.reset(NewSubscriptObj(DupObj(q), index));
        return r;
    }
    case OBJ_POWER:
        return PowerApply(f, q, a, relation, k);
    case OBJ_PRODUCT:
        return ProductApply(f, q, a, relation, k);
    case OBJ_QUOTIENT:
        if (a == 0) {
            r.other.reset(BuildNode(NewProductObj, OwnCopy(q), OwnCopy(GetSubObj(f, 1))));
            r.frontier.reset(DupObj(part));
            r.reverse =
                !IsEquation(relation) && ExactSign(SignSet(GetSubObj(f, 1))) == SIGN_NEGATIVE;
            return r;
        }
        if (IsEquation(relation)) {
            const int32_t set = SignSet(q);
            if (k == 0 && (set & (SIGN_POSITIVE | SIGN_NEGATIVE)) != 0) {
                r.other.reset(BuildNode(NewQuotientObj, OwnCopy(GetSubObj(f, 0)), OwnCopy(q)));
            } else {
                r.other.reset(SpecialSymbolObj(INFINITY_CODE));
            }
            r.frontier.reset(DupObj(part));
            return r;
        }
        r.frontier.reset(NewReciprocalObj(DupObj(part)));
        r.other.reset(BuildNode(NewQuotientObj, OwnCopy(q), OwnCopy(GetSubObj(f, 0))));
        return r;
    case OBJ_APPLY:
        return ApplicationApply(f, q, k);
    default:
        r.frontier.reset(DupObj(f));
        r.other.reset(DupObj(q));
        return r;
    }
}

} // namespace qv

namespace qv {

UnwrapCondition UnwrapCaseCondition(MathObj f, MathObj q, int32_t a, char relation, int32_t k) {
    UnwrapCondition c;
    if (f == nullptr || a < 0 || a >= SubObjCount(f) ||
        (ObjType(f) != OBJ_PRODUCT && ObjType(f) != OBJ_QUOTIENT)) {
        return c;
    }
    char conditionRelation = OBJ_EQUAL;
    OwnedObj left;
    if (ObjType(f) == OBJ_QUOTIENT && a == 1 && IsEquation(relation)) {
        // A zero other side is reached only with an infinite divisor.
        const int32_t set = SignSet(q);
        const bool nonZero = k == 0 && (set & (SIGN_POSITIVE | SIGN_NEGATIVE)) != 0;
        conditionRelation = nonZero ? OBJ_NOT_EQUAL : OBJ_EQUAL;
        left.reset(DupObj(q));
    } else if (IsEquation(relation)) {
        const bool nonZero = ObjType(f) == OBJ_QUOTIENT || (k == 0 && CofactorSigns(f, a).nonZero);
        conditionRelation = nonZero ? OBJ_NOT_EQUAL : OBJ_EQUAL;
        left.reset(Cofactor(f, a));
    } else {
        conditionRelation = k == 0 ? relation : FlipRelationChar(relation);
        left.reset(Cofactor(f, a));
    }
    c.reverse = IsLessRelation(conditionRelation);
    MathObj first = left.release();
    c.condition.reset(NewBinaryObj(conditionRelation, first, NewZeroObj()));
    return c;
}

UnwrapResult QuadraticUnwrap(MathObj sum, int32_t squareTerm, int32_t linearTerm, MathObj x,
                             MathObj q, int32_t k) {
    UnwrapResult r;
    const int32_t n = SubObjCount(sum);
    if (sum == nullptr || ObjType(sum) != OBJ_SUM || squareTerm < 0 || squareTerm >= n ||
        linearTerm < 0 || linearTerm >= n || squareTerm == linearTerm || x == nullptr) {
        return r;
    }
    OwnedObj rest(DupObj(sum));
    SetSubObj(rest.get(), squareTerm, NewZeroObj());
    SetSubObj(rest.get(), linearTerm, NewZeroObj());
    // A = (x^2 term) / x^2, B = (x term) / x, C = rest - Q. A and B are simplified so that x
    // cancels out of them: left as quotients they would put x back on the side that is meant
    // to be free of it.
    OwnedObj a(Simplify(BuildNode(NewQuotientObj, OwnCopy(GetSubObj(sum, squareTerm)),
                                  OwnNew(NewSquareObj(DupObj(x))))));
    OwnedObj b(
        Simplify(BuildNode(NewQuotientObj, OwnCopy(GetSubObj(sum, linearTerm)), OwnCopy(x))));
    OwnedObj c(UnwrapTrivial(rest.release()));
    c.reset(BuildNode(NewDiffObj, std::move(c), OwnCopy(q)));
    // s = +-sqrt(B^2 - 4 A C)
    constexpr int32_t DISCRIMINANT_AC_FACTOR = 4;
    OwnedObj fourAC(BuildNode(NewProduct3Obj, OwnNew(NewIntObj(DISCRIMINANT_AC_FACTOR)),
                              OwnCopy(a.get()), std::move(c)));
    OwnedObj bSquared(NewSquareObj(DupObj(b.get())));
    MathObj first = bSquared.release();
    OwnedObj root(NewSqrtObj(NewDiffObj(first, fourAC.release())));
    if (k != 0) {
        root.reset(NewNegObj(root.release()));
    }
    OwnedObj numerator(NewNegObj(b.release()));
    first = numerator.release();
    numerator.reset(NewSumObj(first, root.release()));
    OwnedObj denominator(NewProductObj(NewTwoObj(), a.release()));
    first = numerator.release();
    r.other.reset(NewQuotientObj(first, denominator.release()));
    r.frontier.reset(DupObj(x));
    return r;
}

UnwrapResult AbsUnwrap(MathObj f, MathObj q, int32_t k) {
    UnwrapResult r;
    if (f == nullptr || ObjType(f) != OBJ_ABS || SubObjCount(f) != 1) {
        return r;
    }
    MathObj u = DupObj(GetSubObj(f, 0));
    r.frontier.reset(k == 0 ? u : NewNegObj(u));
    r.other.reset(DupObj(q));
    return r;
}

} // namespace qv
