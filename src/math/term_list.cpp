#include "math/term_list.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>
#ifdef QV_CHECK_CANONICAL
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#endif

#include "base/assert_log.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/order.h"
#include "math/power_laws.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

namespace {

// Free space a list starts with beyond twice the leaves counted.
constexpr int32_t LIST_SLACK = 16;
// A real coefficient this close to 1 is no coefficient.
constexpr double UNIT_COEFFICIENT_TOLERANCE = 1e-19;

bool IsIntConst(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_INT;
}

// An integer constant or its negation (-1 is built as a negated 1), and its value.
std::optional<int32_t> SignedIntValue(MathObj obj) {
    if (IsIntConst(obj)) {
        return IntObjValue(obj);
    }
    if (obj != nullptr && IsNegation(obj) && IsIntConst(GetSubObj(obj, 0))) {
        return -IntObjValue(GetSubObj(obj, 0));
    }
    return std::nullopt;
}

// An integer, a real or the infinity symbol, possibly negated, and its value.
std::optional<double> NumberValue(MathObj obj) {
    if (obj == nullptr) {
        return std::nullopt;
    }
    if (IsNegation(obj)) {
        const std::optional<double> inner = NumberValue(GetSubObj(obj, 0));
        return inner ? std::optional<double>(-*inner) : std::nullopt;
    }
    switch (ObjType(obj)) {
    case OBJ_INT:
        return IntObjValue(obj);
    case OBJ_REAL:
        return RealObjValue(obj);
    default:
        if (IsInfinitySymbol(obj)) {
            return HUGE_VAL;
        }
        return std::nullopt;
    }
}

// A quotient of two integer constants.
bool IsIntQuotient(MathObj obj) {
    return ObjType(obj) == OBJ_QUOTIENT && IsIntConst(Child(obj, 0)) && IsIntConst(Child(obj, 1));
}

double RatValue(int32_t num, int32_t den) {
    return static_cast<double>(num) / den;
}

MathObj RationalObj(int32_t num, int32_t den) {
    MathObj magnitude = den == 1 ? NewIntObj(std::abs(num))
                                 : NewQuotientObj(NewIntObj(std::abs(num)), NewIntObj(den));
    return num < 0 ? NewNegObj(magnitude) : magnitude;
}

void FoldReal(TermList& list, const TermListKind& kind, int32_t sign, double value) {
    if (list.exact) {
        list.real = RatValue(list.num, list.den);
        list.exact = false;
    }
    if (kind.list == OBJ_SUM) {
        list.real += sign * value;
    } else if (sign > 0) {
        list.real = value * list.real;
    } else {
        list.real = list.real / value;
    }
}

void AddRationalConstant(TermList& list, int32_t sign, int32_t d, int32_t e) {
    if (list.exact) {
        if (const auto sum = RatAdd(list.num, list.den, sign * d, e)) {
            list.num = sum->num;
            list.den = sum->den;
            return;
        }
    }
    FoldReal(list, SUM_TERMS, 1, sign * RatValue(d, e));
}

// Splits the power x (a product term for sums, a power for products) by its numeric first
// factor or exponent; answers false when that is no integer or small fraction.
// Takes x from its owner only when it answers true.
bool AppSplitTerm(TermList& list, OwnedObj& owner, const TermListKind& kind, int32_t s) {
    MathObj x = owner.get();
    const int32_t slot = kind.list == OBJ_SUM ? 0 : 1;
    MathObj q = Child(x, slot);
    int32_t d = 1;
    if (q != nullptr && IsNegation(q)) {
        q = GetSubObj(q, 0);
        d = -1;
    }
    if (q == nullptr) {
        return false;
    }
    int32_t num = 0;
    int32_t den = 1;
    if (IsIntConst(q)) {
        num = d * IntObjValue(q);
    } else if (IsIntQuotient(q) && IntObjValue(GetSubObj(q, 0)) <= MAX_SPLIT_RATIONAL &&
               IntObjValue(GetSubObj(q, 1)) <= MAX_SPLIT_RATIONAL &&
               IntObjValue(GetSubObj(q, 1)) != 0) {
        const Rational r =
            RatNormalize({d * IntObjValue(GetSubObj(q, 0)), IntObjValue(GetSubObj(q, 1))});
        num = r.num;
        den = r.den;
    } else if (kind.list == OBJ_SUM && ObjType(q) == OBJ_REAL) {
        // 2.5*x -> x with 2.5 beside it: the term then sorts and merges as x.
        const double value = d * RealObjValue(q);
        DeleteSubObjs(x, 0, 1);
        AppTermRaw(list, s, 1, UnwrapTrivial(owner.release()));
        list.entries.back().real = value;
        list.entries.back().inexact = true;
        return true;
    } else {
        return false;
    }
    num *= s;
    if (kind.list == OBJ_SUM) {
        DeleteSubObjs(x, 0, 1);
        AppTermRaw(list, num, den, UnwrapTrivial(owner.release()));
        return true;
    }
    OwnedObj base(DetachFirstSubObj(x));
    owner.reset();
    if (den != 1 && IsIntConst(base.get()) && num < 0) {
        // 2^(-3/2) = (1/4) 2^(1/2): whole powers of an integer base go into the coefficient.
        const int32_t k = (-num) / den;
        for (int32_t i = 0; i <= k; ++i) {
            AppConstant(list, DupObj(base.get()), PRODUCT_TERMS, -1);
        }
        num += den * (k + 1);
    }
    AppTermRaw(list, num, den, base.release());
    return true;
}

// sqrt(n) of an integer: 1/sqrt(n) = sqrt(n)/n, and square factors 4 and 9 come out.
// Takes x from its owner only when it answers true.
bool AppIntegerSqrt(TermList& list, OwnedObj& owner, int32_t s) {
    MathObj x = owner.get();
    MathObj n = Child(x, 0);
    if (ObjType(x) != OBJ_SQRT || !IsIntConst(n)) {
        return false;
    }
    if (s < 0) {
        AppTermRaw(list, 1, 2, DupObj(n));
        AppConstant(list, DupObj(n), PRODUCT_TERMS, -1);
        owner.reset();
        return true;
    }
    int32_t value = IntObjValue(n);
    if (value != 0) {
        // Each square factor comes out of the root as its root, 2 or 3.
        constexpr int32_t SQUARE_OF_ROOT_TWO = 2 * 2;
        constexpr int32_t SQUARE_OF_ROOT_THREE = 3 * 3;
        while (value % SQUARE_OF_ROOT_TWO == 0) {
            AppConstant(list, NewTwoObj(), PRODUCT_TERMS, s);
            value /= SQUARE_OF_ROOT_TWO;
        }
        while (value % SQUARE_OF_ROOT_THREE == 0) {
            AppConstant(list, NewThreeObj(), PRODUCT_TERMS, s);
            value /= SQUARE_OF_ROOT_THREE;
        }
        SetFirstSubObj(x, NewIntObj(value));
    }
    return false;
}

void CollectSimplified(TermList& list, MathObj x, const TermListKind& kind, int32_t s);

void CollectProductFactors(TermList& list, MathObj x, int32_t s, bool simplified) {
    OwnedObj owner(x);
    for (int32_t i = 0; i < SubObjCount(x); ++i) {
        MathObj factor = GetSubObj(x, i);
        if (factor != nullptr && GetClass(factor) > CLASS_MATRIX) {
            // An operator or function factor acts on the rest: it stays one factor.
            DeleteSubObjs(x, 0, i);
            AppTerm(list, SimpOne(UnwrapTrivial(owner.release())), PRODUCT_TERMS, s);
            return;
        }
        MathObj detached = DetachSubObj(x, i);
        if (detached == nullptr) {
            continue;
        }
        if (simplified) {
            CollectSimplified(list, detached, PRODUCT_TERMS, s);
        } else {
            CollectTerms(list, detached, PRODUCT_TERMS, s);
        }
    }
}

void CollectSimplified(TermList& list, MathObj x, const TermListKind& kind, int32_t s) {
    OwnedObj owner(x);
    // *(-x) -> *(-1, x)
    if (kind.list == OBJ_PRODUCT && IsNegation(x)) {
        AppConstant(list, NewMinusOneObj(), kind, s);
        MathObj inner = DetachFirstSubObj(x);
        owner.reset();
        CollectSimplified(list, inner, kind, s);
        return;
    }
    // +(-x) -> +(x) with the sign turned
    if (kind.list == OBJ_SUM && IsNegation(x)) {
        MathObj inner = DetachFirstSubObj(x);
        owner.reset();
        CollectSimplified(list, inner, kind, -s);
        return;
    }
    // +(a, +(b, c)) -> +(a, b, c)
    if (ObjType(x) == kind.list && kind.list == OBJ_SUM) {
        for (int32_t i = 0; i < SubObjCount(x); ++i) {
            if (MathObj term = DetachSubObj(x, i)) {
                CollectSimplified(list, term, kind, s);
            }
        }
        return;
    }
    // *(a, *(b, c)) -> *(a, b, c)
    if (ObjType(x) == kind.list) {
        CollectProductFactors(list, owner.release(), s, /*simplified=*/true);
        return;
    }
    // +(2, x, 3) -> +(x; 5) and *(2, x, 3) -> *(x; 6): numbers go into the coefficient
    if (ObjType(x) == OBJ_INT || ObjType(x) == OBJ_REAL || IsInfinitySymbol(x)) {
        AppConstant(list, owner.release(), kind, s);
        return;
    }
    // +(1/2, x, 1/3) -> +(x; 5/6)
    if (kind.list == OBJ_SUM && IsIntQuotient(x)) {
        AddRationalConstant(list, s, IntObjValue(GetSubObj(x, 0)), IntObjValue(GetSubObj(x, 1)));
        return;
    }
    if (kind.list == OBJ_PRODUCT && IsIntQuotient(x) && IntObjValue(GetSubObj(x, 1)) != 0) {
        // (2/3) * (4/5) -> 8/15: a fraction factor joins the exact coefficient.
        AppConstant(list, DetachSecondSubObj(x), kind, -s);
        AppConstant(list, DetachFirstSubObj(x), kind, s);
        return;
    }
    AppTerm(list, owner.release(), kind, s);
}

// --- Merging neighbours -----------------------------------------------------------------

bool IsRealFactor(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_REAL;
}

// The factors of a (from index `skip` on) are pairwise SameObj with those of b (or b
// itself when b is no product).
bool SameFactorsFrom(MathObj a, int32_t skip, MathObj b) {
    const bool bProduct = ObjType(b) == OBJ_PRODUCT;
    const int32_t bCount = bProduct ? SubObjCount(b) : 1;
    if (SubObjCount(a) - skip != bCount) {
        return false;
    }
    for (int32_t i = 0; i < bCount; ++i) {
        MathObj bf = bProduct ? GetSubObj(b, i) : b;
        if (!SameObj(GetSubObj(a, skip + i), bf)) {
            return false;
        }
    }
    return true;
}

// Two products of one length whose factors after the first are pairwise SameObj.
bool SameTail(MathObj a, MathObj b) {
    for (int32_t i = 1; i < SubObjCount(a); ++i) {
        if (!SameObj(GetSubObj(a, i), GetSubObj(b, i))) {
            return false;
        }
    }
    return true;
}

void SetRealFactor(MathObj product, double value) {
    SetFirstSubObj(product, NewRealObj(value));
}

// The coefficient of a sum entry as a real.
double EntryCoefficient(const TermEntry& e) {
    const double ratio = RatValue(e.num, e.den);
    return e.inexact ? e.real * ratio : ratio;
}

// Sum terms that differ only by a real first factor.
bool MergeRealCoefficients(TermEntry& prev, TermEntry& cur) {
    const double pn = EntryCoefficient(prev);
    const double cn = EntryCoefficient(cur);
    MathObj p = prev.obj;
    MathObj c = cur.obj;
    const bool pProd = ObjType(p) == OBJ_PRODUCT && IsRealFactor(Child(p, 0));
    const bool cProd = ObjType(c) == OBJ_PRODUCT && IsRealFactor(Child(c, 0));
    if (pProd && cProd && SubObjCount(p) == SubObjCount(c) && SameTail(p, c)) {
        SetRealFactor(c, cn * RealObjValue(GetSubObj(c, 0)) + pn * RealObjValue(GetSubObj(p, 0)));
        return true;
    }
    if (pProd && ObjType(c) == OBJ_PRODUCT && SubObjCount(p) == SubObjCount(c) + 1 &&
        SameFactorsFrom(p, 1, c)) {
        InsertSubObj(c, 0, NewRealObj(cn + pn * RealObjValue(GetSubObj(p, 0))));
        return true;
    }
    if (cProd && ObjType(p) == OBJ_PRODUCT && SubObjCount(c) == SubObjCount(p) + 1 &&
        SameFactorsFrom(c, 1, p)) {
        SetRealFactor(c, cn * RealObjValue(GetSubObj(c, 0)) + pn);
        return true;
    }
    if (pProd && SubObjCount(p) == 2 && SameObj(GetSubObj(p, 1), c)) {
        cur.obj = NewProductObj(NewRealObj(cn + pn * RealObjValue(GetSubObj(p, 0))), c);
        return true;
    }
    if (cProd && SubObjCount(c) == 2 && SameObj(GetSubObj(c, 1), p)) {
        SetRealFactor(c, cn * RealObjValue(GetSubObj(c, 0)) + pn);
        return true;
    }
    return false;
}

// A factor split into its base and its total exponent (the entry number times the power's
// exponent). The exponent is null for a plain factor with number 1.
// Owns its base and exponent.
struct SplitPower {
    MathObj base = nullptr;
    MathObj exponent = nullptr;
    char kind = OBJ_NO_TYPE; // OBJ_SQRT, OBJ_NTH_ROOT, OBJ_POWER, or none for any other
    bool wasSum = false;

    SplitPower() = default;
    ~SplitPower() {
        DisposeObj(base);
        DisposeObj(exponent);
    }
    SplitPower(SplitPower&& other) noexcept
        : base(other.base)
        , exponent(other.exponent)
        , kind(other.kind)
        , wasSum(other.wasSum) {
        other.base = nullptr;
        other.exponent = nullptr;
    }
    SplitPower(const SplitPower&) = delete;
    SplitPower& operator=(const SplitPower&) = delete;
    SplitPower& operator=(SplitPower&&) = delete;
};

MathObj EntryNumberObj(const TermEntry& e) {
    return RationalObj(e.num, e.den);
}

MathObj TimesExponent(MathObj factor, MathObj exponent) {
    if (exponent == nullptr) {
        return factor;
    }
    if (factor == nullptr) {
        return exponent;
    }
    return NewProductObj(factor, exponent);
}

SplitPower SplitEntry(const TermEntry& e) {
    SplitPower s;
    s.wasSum = ObjType(e.obj) == OBJ_SUM;
    s.base = DupObj(e.obj);
    const char type = ObjType(s.base);
    s.kind = type == OBJ_SQRT || type == OBJ_NTH_ROOT || type == OBJ_POWER ? type : OBJ_NO_TYPE;
    s.exponent = (e.num == 1 && e.den == 1) ? nullptr : EntryNumberObj(e);
    while ((ObjType(s.base) == OBJ_SQRT || ObjType(s.base) == OBJ_NTH_ROOT ||
            ObjType(s.base) == OBJ_POWER) &&
           SubObjCount(s.base) == 2 - static_cast<int32_t>(ObjType(s.base) == OBJ_SQRT)) {
        // Owned: the check below evaluates, and an interruption may end it.
        OwnedObj inner;
        if (ObjType(s.base) == OBJ_SQRT) {
            inner.reset(NewHalfObj());
        } else if (ObjType(s.base) == OBJ_NTH_ROOT) {
            inner.reset(Simplify(NewReciprocalObj(DupObj(GetSubObj(s.base, 1)))));
        } else {
            inner.reset(DupObj(GetSubObj(s.base, 1)));
        }
        // A level whose exponent does not multiply into the outer one stays in the base: the
        // square root of x^3 is not x^(3/2) for a negative x.
        if (GetSubObj(s.base, 0) == nullptr ||
            !ExponentsMultiply(GetSubObj(s.base, 0), inner.get(), s.exponent)) {
            break;
        }
        s.exponent = TimesExponent(s.exponent, inner.release());
        MathObj base = DetachFirstSubObj(s.base);
        DisposeObj(s.base);
        s.base = base;
    }
    if (s.exponent != nullptr) {
        s.exponent = UnwrapTrivial(s.exponent);
    }
    return s;
}

void DisposeSplit(SplitPower& s) {
    DisposeObj(s.base);
    DisposeObj(s.exponent);
    s.base = nullptr;
    s.exponent = nullptr;
}

bool IsVarOrSubscriptedVar(MathObj obj) {
    if (ObjType(obj) == OBJ_VAR) {
        return true;
    }
    return ObjType(obj) == OBJ_SUBSCRIPT && Child(obj, 0) != nullptr &&
           ObjType(Child(obj, 0)) == OBJ_VAR;
}

MathObj ExponentOrOne(MathObj exponent) {
    return exponent != nullptr ? DupObj(exponent) : NewOneObj();
}

// The product of copies of both bases.
MathObj ProductOfBases(const SplitPower& a, const SplitPower& b) {
    OwnedObj first(DupObj(a.base));
    MathObj second = DupObj(b.base);
    return NewProductObj(first.release(), second);
}

// Equal exponents: the bases multiply under one power.
MathObj MergeByExponent(SplitPower& a, SplitPower& b, const TermEntry& cur) {
    // sqrt(a) sqrt(b) is sqrt(a b) only when a or b is not negative (at a = b = -1 it is -1,
    // not 1); a^g b^g is (a b)^g likewise.
    {
        OwnedObj g(ExponentOrOne(a.exponent));
        if (!BasesMultiply(a.base, b.base, g.get())) {
            return nullptr;
        }
    }
    if (a.kind == OBJ_SQRT && b.kind == OBJ_SQRT) {
        // sqrt(a)^n * sqrt(b)^n -> sqrt(a*b)^n
        MathObj root = NewSqrtObj(ProductOfBases(a, b));
        const int32_t n = std::abs(cur.num);
        MathObj powered = n == 1 ? root : NewPowerObj(root, NewIntObj(n));
        return cur.num < 0 ? NewReciprocalObj(powered) : powered;
    }
    if (a.kind == OBJ_NTH_ROOT && b.kind == OBJ_NTH_ROOT) {
        // root(a, n) * root(b, n) -> root(a*b, n)
        OwnedObj product(ProductOfBases(a, b));
        MathObj index = Simplify(NewReciprocalObj(ExponentOrOne(a.exponent)));
        return NewRootObj(product.release(), index);
    }
    // a^g * b^g -> (a*b)^g. (-1)^x * 4^x stays apart: a power of a negated base splits into
    // (-1)^x times the rest, and joining them again would never settle.
    OwnedObj g(Simplify(ExponentOrOne(a.exponent)));
    if (IsOneObj(g.get()) || IsNegOneObj(g.get()) || IsVarOrSubscriptedVar(a.base) ||
        IsVarOrSubscriptedVar(b.base) || IsNegation(a.base) || IsNegation(b.base)) {
        return nullptr;
    }
    MathObj product = ProductOfBases(a, b);
    return NewPowerObj(product, g.release());
}

MathObj MergeByBase(SplitPower& a, SplitPower& b) {
    if (!ExponentsAdd(a.base, a.exponent, b.exponent)) {
        return nullptr;
    }
    // sqrt(a) sqrt(a) is a: as sqrt(a a) it would become |a|. x^p * x^q -> x^(p+q)
    OwnedObj first(Simplify(ExponentOrOne(a.exponent)));
    MathObj second = Simplify(ExponentOrOne(b.exponent));
    OwnedObj sum(NewSumObj(first.release(), second));
    if (a.kind == OBJ_NTH_ROOT && b.kind == OBJ_NTH_ROOT) {
        // root(x, 1/p) * root(x, 1/q) -> root(x, 1/(p+q))
        OwnedObj index(Simplify(NewReciprocalObj(Simplify(sum.release()))));
        MathObj base = DupObj(a.base);
        return NewRootObj(base, index.release());
    }
    MathObj base = DupObj(a.base);
    return NewPowerObj(base, sum.release());
}

bool MergePowers(TermEntry& prev, TermEntry& cur) {
    SplitPower a = SplitEntry(prev);
    SplitPower b = SplitEntry(cur);
    MathObj merged = nullptr;
    if (ObjsCommute(a.base, b.base)) {
        const bool equalExponents = a.exponent != nullptr && b.exponent != nullptr && !a.wasSum &&
                                    !b.wasSum && SameObj(a.exponent, b.exponent);
        if (equalExponents) {
            merged = MergeByExponent(a, b, cur);
        }
        if (merged == nullptr && SameObj(a.base, b.base)) {
            merged = MergeByBase(a, b);
        }
    }
    DisposeSplit(a);
    DisposeSplit(b);
    if (merged == nullptr) {
        return false;
    }
    DisposeObj(cur.obj);
    cur.obj = merged;
    return true;
}

// x^2.5 * x^2.5 -> x^5: a power with a real exponent takes the entry's number into the exponent,
// keeping only its sign outside.
void FoldIntoRealExponent(TermEntry& e) {
    MathObj exponent = ObjType(e.obj) == OBJ_POWER ? Child(e.obj, 1) : nullptr;
    if (exponent == nullptr || ObjType(exponent) != OBJ_REAL || e.num == 0 ||
        (std::abs(e.num) == 1 && e.den == 1)) {
        return;
    }
    const double folded = RealObjValue(exponent) * RatValue(std::abs(e.num), e.den);
    SetSecondSubObj(e.obj, NewRealObj(folded));
    e.num = e.num < 0 ? -1 : 1;
    e.den = 1;
}

bool MergeEqual(TermEntry& prev, TermEntry& cur, const TermListKind& kind) {
    const bool same = SameObj(prev.obj, cur.obj);
    const bool negatedSums = !same && kind.list == OBJ_PRODUCT && ObjType(prev.obj) == OBJ_SUM &&
                             ObjType(cur.obj) == OBJ_SUM && SumsAreNegatives(prev.obj, cur.obj);
    if (!same && !negatedSums) {
        return false;
    }
    // +(2 x, 3 x) -> +(5 x) and *(x^2, x^3) -> *(x^5)
    const auto sum =
        prev.inexact || cur.inexact ? std::nullopt : RatAdd(prev.num, prev.den, cur.num, cur.den);
    if (sum) {
        cur.num = sum->num;
        cur.den = sum->den;
        if (kind.list == OBJ_PRODUCT) {
            FoldIntoRealExponent(cur);
        }
    } else if (kind.list == OBJ_SUM) {
        // x + 2.5*x -> 3.5*x; a coefficient that no longer fits continues as a real.
        cur.real = EntryCoefficient(prev) + EntryCoefficient(cur);
        cur.inexact = true;
        cur.num = 1;
        cur.den = 1;
    } else {
        // The exponent no longer fits: it continues as a real inside the object.
        const double v = RatValue(prev.num, prev.den) + RatValue(cur.num, cur.den);
        cur.obj = NewPowerObj(cur.obj, NewRealObj(v));
        cur.cls = -1;
        cur.num = 1;
        cur.den = 1;
    }
    if (negatedSums) {
        // (x-y)^2 (y-x)^3 = (-1)^2 (y-x)^5
        DisposeObj(prev.obj);
        prev.obj = NewMinusOneObj();
        prev.cls = -1;
    } else {
        prev.num = 0;
        prev.den = 1;
    }
    return true;
}

// --- Rebuilding ---------------------------------------------------------------------------

MathObj CoefTimesTerm(MathObj x, int32_t c, int32_t d) {
    MathObj coefficient = nullptr;
    if (d != 1) {
        coefficient = NewQuotientObj(NewIntObj(c), NewIntObj(d));
    } else if (c != 1) {
        coefficient = NewIntObj(c);
    }
    if (coefficient == nullptr) {
        return x;
    }
    if (ObjType(x) == OBJ_PRODUCT) {
        InsertSubObj(x, 0, coefficient);
        return x;
    }
    return NewProductObj(coefficient, x);
}

// The term v x with a real v, built as the product it simplifies to: a coefficient that is a
// whole number within 32 bits becomes an integer, 1 disappears and 0 drops the term (null).
MathObj RealTimesTerm(MathObj x, double v) {
    if (v == 0) {
        DisposeObj(x);
        return nullptr;
    }
    const bool negative = v < 0;
    MathObj coefficient = NewRealObj(std::fabs(v));
    MathObj term = nullptr;
    if (IsOneObj(coefficient)) {
        DisposeObj(coefficient);
        term = x;
    } else if (ObjType(x) == OBJ_PRODUCT) {
        InsertSubObj(x, 0, coefficient);
        term = x;
    } else {
        term = NewProductObj(coefficient, x);
    }
    return negative ? NewNegObj(term) : term;
}

bool IsImaginaryTerm(MathObj t) {
    if (IsNegation(t)) {
        t = GetSubObj(t, 0);
    }
    if (IsImaginaryUnit(t)) {
        return true;
    }
    return ObjType(t) == OBJ_PRODUCT && SubObjCount(t) > 0 &&
           IsImaginaryUnit(GetSubObj(t, SubObjCount(t) - 1));
}

MathObj NewNaryFrom(char type, const std::vector<MathObj>& children) {
    MathObj node = NewNaryObj(type, static_cast<int32_t>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) {
        SetSubObj(node, static_cast<int32_t>(i), children[i]);
    }
    return node;
}

MathObj PowerWithExponent(MathObj x, int32_t c, int32_t d) {
    if (d == 1) {
        return c == 1 ? x : NewPowerObj(x, NewIntObj(c));
    }
    if (c == 1 && d == 2) {
        return NewSqrtObj(x);
    }
    return NewPowerObj(x, NewQuotientObj(NewIntObj(c), NewIntObj(d)));
}

struct RunResult {
    MathObj obj = nullptr;
    bool wasProduct = false;
};

RunResult BuildFactorRun(std::vector<TermEntry>& e, size_t from, size_t to) {
    std::vector<MathObj> numerator;
    std::vector<MathObj> denominator;
    for (size_t i = from; i < to; ++i) {
        if (e[i].num > 0) {
            numerator.push_back(PowerWithExponent(e[i].obj, e[i].num, e[i].den));
        } else if (e[i].num < 0) {
            denominator.push_back(PowerWithExponent(e[i].obj, -e[i].num, e[i].den));
        } else {
            DisposeObj(e[i].obj);
        }
        e[i].obj = nullptr;
    }
    RunResult run;
    if (numerator.empty()) {
        run.obj = NewOneObj();
    } else if (numerator.size() == 1) {
        run.obj = numerator[0];
    } else {
        run.obj = NewNaryFrom(OBJ_PRODUCT, numerator);
        run.wasProduct = true;
    }
    if (!denominator.empty()) {
        MathObj below =
            denominator.size() == 1 ? denominator[0] : NewNaryFrom(OBJ_PRODUCT, denominator);
        run.obj = NewQuotientObj(run.obj, below);
        run.wasProduct = false;
    }
    return run;
}

void AddRun(std::vector<MathObj>& factors, std::vector<TermEntry>& e, size_t from, size_t to) {
    if (from >= to) {
        return;
    }
    RunResult run = BuildFactorRun(e, from, to);
    if (!run.wasProduct) {
        factors.push_back(run.obj);
        return;
    }
    for (int32_t i = 0; i < SubObjCount(run.obj); ++i) {
        factors.push_back(DetachSubObj(run.obj, i));
    }
    DisposeObj(run.obj);
}

struct Coefficient {
    MathObj numerator = nullptr;   // null: no coefficient
    MathObj denominator = nullptr; // null: none
    bool negative = false;
    bool absorbing = false; // 0 or a placeholder: the result is the coefficient alone
};

Coefficient ProductCoefficient(const TermList& list) {
    Coefficient c;
    if (list.exact) {
        c.negative = list.num < 0;
        const int32_t magnitude = std::abs(list.num);
        if (list.den == 0) {
            c.numerator = list.num != 0 ? SpecialSymbolObj(INFINITY_CODE) : NewPlaceholderObj();
            c.absorbing = list.num == 0;
            c.negative = c.negative && list.num != 0;
            return c;
        }
        if (magnitude == 0) {
            c.numerator = NewZeroObj();
            c.absorbing = true;
            return c;
        }
        if (magnitude != 1) {
            c.numerator = NewIntObj(magnitude);
        }
        if (list.den != 1) {
            c.denominator = NewIntObj(list.den);
        }
        return c;
    }
    if (std::isnan(list.real)) {
        c.numerator = NewPlaceholderObj();
        c.absorbing = true;
        return c;
    }
    c.negative = list.real < 0;
    const double magnitude = std::fabs(list.real);
    if (magnitude == 0) {
        c.numerator = NewZeroObj();
        c.absorbing = true;
    } else if (std::fabs(magnitude - 1) > UNIT_COEFFICIENT_TOLERANCE) {
        c.numerator = NewRealObj(magnitude);
    }
    return c;
}

// The factors as one object, trivial wrappers dropped, a trailing product spliced.
MathObj JoinFactors(std::vector<MathObj>& factors) {
    if (factors.size() >= 2 && ObjType(factors.back()) == OBJ_PRODUCT) {
        MathObj last = factors.back();
        factors.pop_back();
        for (int32_t i = 0; i < SubObjCount(last); ++i) {
            factors.push_back(DetachSubObj(last, i));
        }
        DisposeObj(last);
    }
    return UnwrapTrivial(NewNaryFrom(OBJ_PRODUCT, factors));
}

MathObj AssembleProduct(MathObj body, Coefficient c) {
    if (c.absorbing) {
        DisposeObj(body);
        DisposeObj(c.denominator);
        return c.numerator;
    }
    MathObj below = nullptr;
    if (ObjType(body) == OBJ_QUOTIENT) {
        below = DetachSecondSubObj(body);
        MathObj above = DetachFirstSubObj(body);
        DisposeObj(body);
        body = above;
    }
    if (IsOneObj(body)) {
        DisposeObj(body);
        body = nullptr;
    }
    MathObj coefficient = c.numerator;
    if (c.denominator != nullptr) {
        coefficient =
            NewQuotientObj(coefficient != nullptr ? coefficient : NewOneObj(), c.denominator);
    }
    MathObj result = body;
    if (coefficient != nullptr) {
        if (body == nullptr) {
            result = coefficient;
        } else if (ObjType(body) == OBJ_PRODUCT) {
            InsertSubObj(body, 0, coefficient);
        } else {
            result = NewProductObj(coefficient, body);
        }
    }
    if (result == nullptr) {
        result = NewOneObj();
    }
    if (below != nullptr) {
        result = NewQuotientObj(result, below);
    }
    return c.negative ? NewNegObj(result) : result;
}

// 1 + (a:b) = (a+1):(b+1): the other terms move into both ends of the one range.
MathObj AbsorbRange(MathObj q) {
    if (ObjType(q) != OBJ_SUM) {
        return q;
    }
    int32_t range = -1;
    for (int32_t i = 0; i < SubObjCount(q); ++i) {
        if (ObjType(GetSubObj(q, i)) == OBJ_RANGE) {
            if (range >= 0) {
                return q;
            }
            range = i;
        }
    }
    if (range < 0) {
        return q;
    }
    MathObj r = DetachSubObj(q, range);
    const int32_t limit = std::max(GetClass(Child(r, 0)), GetClass(Child(r, 1)));
    std::vector<MathObj> kept;
    for (int32_t i = 0; i < SubObjCount(q); ++i) {
        MathObj t = GetSubObj(q, i);
        if (t == nullptr) {
            continue;
        }
        if (GetClass(t) > limit) {
            kept.push_back(DetachSubObj(q, i));
            continue;
        }
        SetFirstSubObj(r, NewSumObj(DetachFirstSubObj(r), DupObj(t)));
        SetSecondSubObj(r, NewSumObj(DetachSecondSubObj(r), DetachSubObj(q, i)));
    }
    DisposeObj(q);
    SetFirstSubObj(r, SimplifyRepeated(DetachFirstSubObj(r)));
    SetSecondSubObj(r, SimplifyRepeated(DetachSecondSubObj(r)));
    kept.insert(kept.begin(), r);
    return UnwrapTrivial(NewNaryFrom(OBJ_SUM, kept));
}

// Derivative operators act on everything after them in the product.
MathObj ApplyOperators(MathObj obj) {
    OwnedObj owner(obj);
    for (int32_t k = SubObjCount(obj) - 2; k >= 0; --k) {
        if (k >= SubObjCount(obj) - 1 || !IsDerivOperator(GetSubObj(obj, k))) {
            continue;
        }
        MathObj operand = SubObjCount(obj) - k - 1 == 1
                              ? DetachSubObj(obj, k + 1)
                              : DupSubObjRange(obj, k + 1, SubObjCount(obj));
        operand = SimpOne(operand);
        MathObj result = DerivativeObj(NewProductObj(DetachSubObj(obj, k), operand));
        if (k == 0) {
            return result;
        }
        DeleteSubObjs(obj, k, SubObjCount(obj));
        InsertSubObj(obj, k, result);
    }
    return owner.release();
}

bool AllQuotients(MathObj r) {
    if (ObjType(r) != OBJ_PRODUCT || SubObjCount(r) == 0) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(r); ++i) {
        if (ObjType(GetSubObj(r, i)) != OBJ_QUOTIENT) {
            return false;
        }
    }
    return true;
}

MathObj JoinQuotients(MathObj r) {
    std::vector<MathObj> above;
    std::vector<MathObj> below;
    for (int32_t i = 0; i < SubObjCount(r); ++i) {
        MathObj q = GetSubObj(r, i);
        above.push_back(DetachFirstSubObj(q));
        below.push_back(DetachSecondSubObj(q));
    }
    DisposeObj(r);
    // a/b * c/d -> (a*c)/(b*d)
    OwnedObj top(NewNaryFrom(OBJ_PRODUCT, above));
    OwnedObj bottom(NewNaryFrom(OBJ_PRODUCT, below));
    OwnedObj numerator(SimpOne(top.release()));
    MathObj denominator = SimpOne(bottom.release());
    return NewQuotientObj(numerator.release(), denominator);
}

MathObj AppendUnitFactor(MathObj r) {
    if (IsNegation(r)) {
        SetFirstSubObj(r, AppendUnitFactor(DetachFirstSubObj(r)));
        return r;
    }
    if (ObjType(r) != OBJ_PRODUCT) {
        return NewProductObj(r, NewOneObj());
    }
    InsertSubObj(r, SubObjCount(r), NewOneObj());
    return r;
}

#ifdef QV_CHECK_CANONICAL
// The test build checks that a combined list is canonical before it is built: no two live
// entries of a sum hold terms that merge (SameObj; placeholders never do), and no two
// neighbouring live factors of a product hold such a base (they would have become one
// power). A failure stops the run with the term, so that a test cannot pass over
// a sum that a second simplification would still change.

// Equal for identical objects, so that terms that merge (SameObj) mostly meet in one bucket:
// the check may miss a pair, never report one that merging would leave apart.
size_t TermHash(MathObj obj) {
    constexpr size_t MIX = 0x9E3779B97F4A7C15U;
    if (obj == nullptr) {
        return 0;
    }
    size_t h = static_cast<unsigned char>(ObjType(obj));
    switch (ObjType(obj)) {
    case OBJ_INT:
        h ^= std::hash<int32_t>{}(IntObjValue(obj)) * MIX;
        break;
    case OBJ_NUM_TEXT:
    case OBJ_NAME:
        h ^= std::hash<std::string>{}(ObjText(obj)) * MIX;
        break;
    case OBJ_VAR:
        h ^= std::hash<const void*>{}(getvardef(obj)) * MIX;
        break;
    default:
        break;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        h = (h ^ TermHash(GetSubObj(obj, i))) * MIX + static_cast<size_t>(i);
    }
    return h;
}

[[noreturn]] void NotCanonical(const char* what, MathObj obj) {
    std::fprintf(stderr, "simplify left %s unmerged (type '%c', %d children)\n", what, ObjType(obj),
                 SubObjCount(obj));
    std::abort();
}

bool IsLive(const TermEntry& e) {
    return e.obj != nullptr && e.num != 0;
}

void CheckCanonical(const TermList& list, const TermListKind& kind) {
    const std::vector<TermEntry>& e = list.entries;
    if (kind.list != OBJ_SUM) {
        for (size_t i = 1; i < e.size(); ++i) {
            if (IsLive(e[i - 1]) && IsLive(e[i]) && e[i - 1].den == 1 && e[i].den == 1 &&
                e[i - 1].num > 0 && e[i].num > 0 && SameObj(e[i - 1].obj, e[i].obj)) {
                NotCanonical("two factors of one base", e[i].obj);
            }
        }
        return;
    }
    std::unordered_multimap<size_t, size_t> seen;
    for (size_t i = 0; i < e.size(); ++i) {
        if (!IsLive(e[i])) {
            continue;
        }
        const size_t h = TermHash(e[i].obj);
        const auto [first, last] = seen.equal_range(h);
        for (auto it = first; it != last; ++it) {
            if (SameObj(e[it->second].obj, e[i].obj)) {
                NotCanonical("two like terms", e[i].obj);
            }
        }
        seen.emplace(h, i);
    }
}
#endif
} // namespace

TermList::~TermList() {
    for (TermEntry& e : entries) {
        DisposeObj(e.obj);
    }
}

int32_t CountLeaves(MathObj obj, const TermListKind& kind) {
    if (obj == nullptr) {
        return 0;
    }
    const char type = ObjType(obj);
    if (type != kind.list && type != kind.inverse && type != OBJ_NEG) {
        return 1;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        n += CountLeaves(GetSubObj(obj, i), kind);
    }
    return n;
}

void MakeTermList(TermList& list, MathObj obj, const TermListKind& kind) {
    list.entries.reserve(2 * static_cast<size_t>(CountLeaves(obj, kind)) + LIST_SLACK);
    list.num = kind.list == OBJ_PRODUCT ? 1 : 0;
    list.den = 1;
    list.exact = true;
    if (kind.list == OBJ_PRODUCT && ObjType(obj) == OBJ_PRODUCT) {
        const OwnedObj owner(obj);
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            if (MathObj factor = DetachSubObj(obj, i)) {
                CollectTerms(list, factor, kind, 1);
            }
        }
        return;
    }
    CollectTerms(list, obj, kind, 1);
}

void CollectTerms(TermList& list, MathObj x, const TermListKind& kind, int32_t s) {
    if (x == nullptr) {
        return;
    }
    OwnedObj owner(x);
    const char type = ObjType(x);
    if (type == kind.list && kind.list == OBJ_PRODUCT) {
        CollectProductFactors(list, owner.release(), s, /*simplified=*/false);
        return;
    }
    if (type == kind.list) {
        for (int32_t i = 0; i < SubObjCount(x); ++i) {
            if (MathObj term = DetachSubObj(x, i)) {
                CollectTerms(list, term, kind, s);
            }
        }
        return;
    }
    if (type == kind.inverse && type == OBJ_QUOTIENT) {
        OwnedObj below(DetachSecondSubObj(x));
        OwnedObj above(DetachFirstSubObj(x));
        owner.reset();
        CollectTerms(list, below.release(), kind, -s);
        CollectTerms(list, above.release(), kind, s);
        return;
    }
    if (type == kind.inverse && IsNegation(x)) {
        MathObj inner = DetachFirstSubObj(x);
        owner.reset();
        CollectTerms(list, inner, kind, -s);
        return;
    }
    CollectSimplified(list, SimpOne(owner.release()), kind, s);
}

void AppConstant(TermList& list, MathObj x, const TermListKind& kind, int32_t s) {
    const OwnedObj owner(x);
    if (const std::optional<int32_t> signedValue = SignedIntValue(x); list.exact && signedValue) {
        const int32_t v = *signedValue;
        std::optional<Rational> r;
        if (kind.list == OBJ_SUM) {
            r = RatAdd(list.num, list.den, s * v, 1);
        } else if (const auto m = CheckedMul(s > 0 ? list.num : list.den, v)) {
            r = RatNormalize(s > 0 ? Rational{*m, list.den} : Rational{list.num, *m});
        }
        if (r) {
            list.num = r->num;
            list.den = r->den;
            return;
        }
    }
    const std::optional<double> value = NumberValue(x);
    if (!value) {
        QV_CHECK(false, "AppConstant");
        return;
    }
    FoldReal(list, kind, s, *value);
}

void AppTerm(TermList& list, MathObj x, const TermListKind& kind, int32_t s) {
    OwnedObj owner(x);
    if (ObjType(x) == kind.power && AppSplitTerm(list, owner, kind, s)) {
        return;
    }
    if (kind.list == OBJ_PRODUCT) {
        if (AppIntegerSqrt(list, owner, s)) {
            return;
        }
        if (IsImaginaryUnit(x) && s < 0) {
            // 1/i = -i
            AppConstant(list, NewMinusOneObj(), kind, -s);
            AppTermRaw(list, -s, 1, owner.release());
            return;
        }
    }
    AppTermRaw(list, s, 1, owner.release());
}

void AppTermRaw(TermList& list, int32_t num, int32_t den, MathObj obj) {
    // The list grows as needed: a leaf that simplifies to a negated product adds one entry
    // per factor, beyond the leaves counted when the list was made.
    list.entries.push_back({num, den, obj});
}

namespace {

bool IsStanding(const TermEntry& e) {
    return e.obj != nullptr && e.num != 0;
}

// Equal for equal objects (types, child counts, integers and variables throughout).
size_t LikeTermHash(MathObj obj) {
    constexpr size_t MIX = 0x9E3779B97F4A7C15U;
    if (obj == nullptr) {
        return 0;
    }
    size_t h =
        static_cast<unsigned char>(ObjType(obj)) + (static_cast<size_t>(SubObjCount(obj)) << 8U);
    if (ObjType(obj) == OBJ_INT) {
        h ^= static_cast<size_t>(static_cast<uint32_t>(IntObjValue(obj))) << 16U;
    } else if (ObjType(obj) == OBJ_VAR) {
        h ^= reinterpret_cast<uintptr_t>(getvardef(obj));
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        h = (h ^ LikeTermHash(GetSubObj(obj, i))) * MIX + static_cast<size_t>(i);
    }
    return h;
}

// Every bit of h moved into the low bits, which pick the slot.
size_t Scrambled(size_t h) {
    uint64_t z = h;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9U;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBU;
    return static_cast<size_t>(z ^ (z >> 31U));
}

// The order of sum terms ranks some unlike terms equal, so two like terms can sort apart
// with an unlike one between them (sqrt(3) i W, W, sqrt(3) i W); they are merged here,
// through an open-addressing table of the terms still standing, in one pass.
void MergeDistantLikeTerms(TermList& list, const TermListKind& kind) {
    int32_t standing = 0;
    for (const TermEntry& e : list.entries) {
        standing += IsStanding(e) ? 1 : 0;
    }
    if (standing < 3) {
        return;
    }
    size_t capacity = 4;
    while (capacity < 2 * static_cast<size_t>(standing)) {
        capacity *= 2;
    }
    const size_t mask = capacity - 1;
    std::vector<int32_t> table(capacity, -1);
    std::vector<size_t> hashes(list.entries.size(), 0);
    for (int32_t i = 0; i < list.count(); ++i) {
        TermEntry& cur = list.entries[i];
        if (!IsStanding(cur)) {
            continue;
        }
        const size_t h = Scrambled(LikeTermHash(cur.obj));
        hashes[i] = h;
        size_t slot = h & mask;
        while (table[slot] >= 0) {
            const int32_t j = table[slot];
            if (hashes[j] == h && IsStanding(list.entries[j]) &&
                MergeEqual(list.entries[j], cur, kind)) {
                break;
            }
            slot = (slot + 1) & mask;
        }
        // The merged term, or a new one, holds the slot from now on.
        table[slot] = i;
    }
}

} // namespace

void CombineTerms(TermList& list, const TermListKind& kind) {
    // Each entry meets the last one still standing before it, not merely its neighbour: when
    // the terms between two like terms cancel (A + W - W - A, with the two A sorted apart by
    // the W inside them), the two must still meet.
    std::vector<int32_t> standing;
    for (int32_t i = 0; i < list.count(); ++i) {
        TermEntry& cur = list.entries[i];
        if (!IsStanding(cur)) {
            continue;
        }
        if (standing.empty()) {
            standing.push_back(i);
            continue;
        }
        TermEntry& prev = list.entries[standing.back()];
        if (!MergeEqual(prev, cur, kind)) {
            const bool merged =
                kind.list == OBJ_SUM ? MergeRealCoefficients(prev, cur) : MergePowers(prev, cur);
            if (merged) {
                // The merged object holds both numbers.
                cur.cls = -1;
                cur.real = 1;
                cur.inexact = false;
                cur.num = 1;
                cur.den = 1;
                prev.num = 0;
                prev.den = 1;
            }
        }
        if (!IsStanding(prev)) {
            standing.pop_back();
        }
        if (IsStanding(cur)) {
            standing.push_back(i);
        }
    }
    if (kind.list == OBJ_SUM) {
        MergeDistantLikeTerms(list, kind);
    }
#ifdef QV_CHECK_CANONICAL
    CheckCanonical(list, kind);
#endif
}

MathObj BuildSum(TermList& list) {
    std::vector<MathObj> terms;
    for (TermEntry& e : list.entries) {
        MathObj obj = e.obj;
        e.obj = nullptr;
        if (e.num == 0) {
            DisposeObj(obj);
            continue;
        }
        if (e.inexact) {
            if (MathObj term = RealTimesTerm(obj, e.real * RatValue(e.num, e.den))) {
                terms.push_back(term);
            }
            continue;
        }
        MathObj term = CoefTimesTerm(obj, std::abs(e.num), e.den);
        terms.push_back(e.num < 0 ? NewNegObj(term) : term);
    }
    MathObj constant = nullptr;
    if (list.exact && list.num != 0) {
        constant = RationalObj(list.num, list.den);
    } else if (!list.exact && (list.real != 0 || std::isnan(list.real))) {
        constant = NewRealObj(list.real);
    }
    if (constant != nullptr) {
        terms.push_back(constant);
        const size_t n = terms.size();
        // 2i + 3 is written 3 + 2i.
        if (n >= 2 && IsImaginaryTerm(terms[n - 2])) {
            std::swap(terms[n - 2], terms[n - 1]);
        }
    }
    list.entries.clear();
    return UnwrapTrivial(NewNaryFrom(OBJ_SUM, terms));
}

MathObj BuildProduct(TermList& list) {
    std::vector<MathObj> factors;
    std::vector<TermEntry>& e = list.entries;
    size_t runStart = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        const int32_t cls = EntryClass(e[i]);
        if ((cls <= CLASS_VARIABLE && ObjType(e[i].obj) != OBJ_PRODUCT) || e[i].num == 0) {
            continue;
        }
        AddRun(factors, e, runStart, i);
        runStart = i + 1;
        MathObj obj = e[i].obj;
        e[i].obj = nullptr;
        if (cls < CLASS_MATRIX && e[i].num < 0) {
            factors.push_back(NewReciprocalObj(PowerWithExponent(obj, -e[i].num, e[i].den)));
        } else {
            factors.push_back(PowerWithExponent(obj, e[i].num, e[i].den));
        }
    }
    AddRun(factors, e, runStart, e.size());
    const Coefficient c = ProductCoefficient(list);
    list.entries.clear();
    return AssembleProduct(JoinFactors(factors), c);
}

MathObj SimpSum(MathObj obj) {
    TermList list;
    MakeTermList(list, obj, SUM_TERMS);
    SortTermList(list, 0, list.count(), SUM_TERM_ORDER);
    CombineTerms(list, SUM_TERMS);
    return AbsorbRange(BuildSum(list));
}

MathObj SimpQuotient(MathObj obj) {
    TermList list;
    MakeTermList(list, obj, PRODUCT_TERMS);
    SortFactors(list);
    CombineTerms(list, PRODUCT_TERMS);
    MathObj r = BuildProduct(list);
    return ObjType(r) == OBJ_PRODUCT ? SimpOne(r) : r;
}

MathObj SimpProduct(MathObj obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    const int32_t before = GetClass(obj);
    obj = ApplyOperators(obj);
    TermList list;
    MakeTermList(list, obj, PRODUCT_TERMS);
    SortFactors(list);
    CombineTerms(list, PRODUCT_TERMS);
    MathObj r = BuildProduct(list);
    if (GetClass(r) > before) {
        r = AppendUnitFactor(r);
    }
    return AllQuotients(r) ? JoinQuotients(r) : r;
}

MathObj SimpOrderOnlyWorker(MathObj obj) {
    TermList list;
    MakeTermList(list, obj, PRODUCT_TERMS);
    return BuildProduct(list);
}

} // namespace qv
