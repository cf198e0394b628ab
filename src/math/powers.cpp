#include "math/powers.h"

#include <cmath>
#include <optional>
#include <utility>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/power_laws.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "math/value_class.h"
#include "math/value_range.h"

namespace qv {

namespace {

constexpr int32_t QUARTER_TURNS = 4;

bool IsIntConst(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_INT;
}

bool HasChildren(MathObj obj) {
    return SubObjCount(obj) > 0;
}

// An integer constant or a negated one.
std::optional<int32_t> SignedInt(MathObj obj) {
    if (IsIntConst(obj)) {
        return IntObjValue(obj);
    }
    if (IsNegation(obj) && IsIntConst(GetSubObj(obj, 0))) {
        return -IntObjValue(GetSubObj(obj, 0));
    }
    return std::nullopt;
}

MathObj RootWithIndex(MathObj radicand, int32_t index, bool squareRootForTwo) {
    if (squareRootForTwo && index == 2) {
        return NewSqrtObj(radicand);
    }
    return NewRootObj(radicand, NewIntObj(index));
}

MathObj PowerOrBase(MathObj base, int32_t n) {
    return n == 1 ? base : NewPowerObj(base, NewIntObj(n));
}

MathObj Reciprocal(MathObj x, bool negative) {
    return negative ? NewReciprocalObj(x) : x;
}

// A power with a fractional exponent becomes a root (a square root for 1/2).
MathObj PowerAsRoot(MathObj result) {
    MathObj q = Child(result, 1);
    if (SubObjCount(result) < 2 || q == nullptr || ObjType(q) != OBJ_QUOTIENT) {
        return result;
    }
    OwnedObj owner(result);
    OwnedObj index(Simplify(NewReciprocalObj(DupObj(q))));
    MathObj base = DetachFirstSubObj(result);
    owner.reset();
    if (IsTwoObj(index.get())) {
        // b^(1/2) -> sqrt(b)
        return NewSqrtObj(base);
    }
    // b^(1/n) -> root(b, n)
    return NewRootObj(base, index.release());
}

struct ExponentFraction {
    int32_t e = 0;
    int32_t f = 1;
    bool negative = false;
};

// e/f or -(e/f) of integer constants.
std::optional<ExponentFraction> IntFraction(MathObj exponent) {
    ExponentFraction fr;
    MathObj q = exponent;
    if (IsNegation(q)) {
        fr.negative = true;
        q = GetSubObj(q, 0);
    }
    if (ObjType(q) != OBJ_QUOTIENT || !IsIntConst(Child(q, 0)) || !IsIntConst(Child(q, 1)) ||
        IntObjValue(GetSubObj(q, 1)) == 0) {
        return std::nullopt;
    }
    fr.e = IntObjValue(GetSubObj(q, 0));
    fr.f = IntObjValue(GetSubObj(q, 1));
    return fr;
}

// B ^ (e/f) with integer e and f: a proper fraction as a root of a power, an improper one as
// a whole power times a root.
MathObj FractionalPower(MathObj base, const ExponentFraction& fr, bool squareRoots) {
    OwnedObj b(base);
    const int32_t g = fr.e / fr.f;
    if (g <= 0) {
        OwnedObj r(SimpOne(NewQuotientObj(NewIntObj(fr.f), NewIntObj(fr.e))));
        if (const std::optional<ExponentFraction> rf = IntFraction(r.get()); rf && !rf->negative) {
            // b^(e/f) -> root(b^e, f)
            return Reciprocal(RootWithIndex(PowerOrBase(b.release(), rf->f), rf->e, squareRoots),
                              fr.negative);
        }
        MathObj exponent = SimpOne(NewReciprocalObj(r.release()));
        MathObj powered = SimpOne(NewPowerObj(b.release(), exponent));
        return Reciprocal(PowerAsRoot(powered), fr.negative);
    }
    // b^(e/f) with e > f -> b^(e div f) * root(b^(e mod f), f)
    const int32_t rest = fr.e % fr.f;
    OwnedObj p(PowerOrBase(DupObj(b.get()), g));
    MathObj root = RootWithIndex(PowerOrBase(b.release(), rest), fr.f, squareRoots);
    return Reciprocal(NewProductObj(p.release(), root), fr.negative);
}

struct RootParts {
    MathObj base = nullptr;
    MathObj exponent = nullptr;
    bool merged = false;
};

// True when a copy of obj simplifies to a negation (a negative number among them).
bool SimplifiesToNegation(MathObj obj) {
    MathObj simplified = SimpOne(DupObj(obj));
    const bool negative = simplified != nullptr && ObjType(simplified) == OBJ_NEG;
    DisposeObj(simplified);
    return negative;
}

enum class ConstantSign : uint8_t {
    OTHER,    // no constant, no value, or not below 0
    NEGATIVE, // a real constant below 0
    COMPLEX,  // a constant with an imaginary part
};

// The sign of a constant's value (i, 1 + i and tan(-2/7) - ln 2 are no positive reals).
ConstantSign SignOfConstant(MathObj obj) {
    if (GetClass(obj) != CLASS_CONSTANT) {
        return ConstantSign::OTHER;
    }
    const std::optional<NumericScalar> value = TryNumericScalar(obj);
    if (!value) {
        return ConstantSign::OTHER;
    }
    if (value->complex) {
        return ConstantSign::COMPLEX;
    }
    return value->re < 0 ? ConstantSign::NEGATIVE : ConstantSign::OTHER;
}

bool IsComplexConstant(MathObj obj) {
    return SignOfConstant(obj) == ConstantSign::COMPLEX;
}

// A base over which the exponents of powers do not simply multiply.
bool IsNegativeOrComplexBase(MathObj obj) {
    return SimplifiesToNegation(obj) || SignOfConstant(obj) != ConstantSign::OTHER;
}

// True when the radicand is a power (of powers) whose innermost base simplifies to a
// negation or is a complex constant. Merging exponents is only sound for bases that are not
// negative: the square root of (-2)^2 is 2, not (-2)^1.
bool HasNegativeInnermostBase(MathObj radicand) {
    MathObj base = radicand;
    while (base != nullptr && ObjType(base) == OBJ_POWER && SubObjCount(base) == 2) {
        base = GetSubObj(base, 0);
    }
    return base != radicand && base != nullptr && IsNegativeOrComplexBase(base);
}

bool InnermostBaseIsNegativeOrComplex(MathObj power) {
    return HasNegativeInnermostBase(power);
}

// (z^a)^x -> z^(a x) where the exponents multiply, (z^(2k))^x -> |z|^(2k x) for a real z
// that may be negative (the square root of x^2 is |x|); false, with nothing changed, when
// neither holds.
bool MergeInnerPower(OwnedObj& power, OwnedObj& x) {
    MathObj z = Child(power.get(), 0);
    MathObj a = Child(power.get(), 1);
    if (z == nullptr || a == nullptr) {
        return false;
    }
    bool absolute = false;
    if (!ExponentsMultiply(z, a, x.get())) {
        const std::optional<int32_t> n = SignedInt(a);
        if (!n || *n % 2 != 0 || !IsKnownReal(z)) {
            return false;
        }
        absolute = true;
    }
    MathObj inner = DetachSecondSubObj(power.get());
    x.reset(NewProductObj(inner, x.release()));
    MathObj base = DetachFirstSubObj(power.get());
    power.reset(absolute ? NewAbsObj(base) : base);
    return true;
}

// The radicand with every power's exponent multiplied into the root's exponent.
RootParts SplitRoot(MathObj obj, bool squareRoot) {
    RootParts parts;
    OwnedObj radicand(DetachFirstSubObj(obj));
    OwnedObj exponent(squareRoot ? NewHalfObj()
                                 : SimpOne(NewReciprocalObj(DupObj(GetSubObj(obj, 1)))));
    // A negative base keeps its powers in the radicand, which simplifies to a number or a
    // power of its own.
    const bool keepPowers = HasNegativeInnermostBase(radicand.get());
    while (!keepPowers && radicand && ObjType(radicand.get()) == OBJ_POWER &&
           SubObjCount(radicand.get()) == 2 && MergeInnerPower(radicand, exponent)) {
        parts.merged = true;
    }
    OwnedObj simplifiedExponent(SimpOne(exponent.release()));
    MathObj base = radicand ? SimpOne(radicand.release()) : NewPlaceholderObj();
    parts.exponent = simplifiedExponent.release();
    parts.base = base;
    return parts;
}

MathObj SimpRootCommon(MathObj obj, bool squareRoot) {
    OwnedObj owner(obj);
    OwnedObj index(squareRoot ? nullptr : DupObj(GetSubObj(obj, 1)));
    RootParts parts = SplitRoot(obj, squareRoot);
    owner.reset();
    OwnedObj b(squareRoot ? parts.base : UnwrapTrivial(parts.base));
    OwnedObj e(parts.exponent);
    const char type = ObjType(e.get());
    if (!HasChildren(e.get()) || (type != OBJ_QUOTIENT && type != OBJ_NEG)) {
        MathObj power = NewPowerObj(b.release(), e.release());
        MathObj result = SimpOne(power);
        return squareRoot ? result : PowerAsRoot(result);
    }
    if (type == OBJ_NEG && ObjType(GetSubObj(e.get(), 0)) != OBJ_QUOTIENT) {
        // root(b, -p) -> 1/b^p, and sqrt with p = 2 -> 1/sqrt(b)
        OwnedObj positive(SimpOne(DetachFirstSubObj(e.get())));
        e.reset();
        if (IsTwoObj(positive.get())) {
            return NewReciprocalObj(NewSqrtObj(b.release()));
        }
        MathObj power = NewPowerObj(b.release(), positive.release());
        return NewReciprocalObj(power);
    }
    if (const std::optional<ExponentFraction> fr = IntFraction(e.get())) {
        return FractionalPower(b.release(), *fr, squareRoot);
    }
    if (!parts.merged && index) {
        MathObj root = NewRootObj(b.release(), index.release());
        return root;
    }
    // A merged power whose exponent is no fraction of integers: B ^ E itself.
    MathObj power = NewPowerObj(b.release(), e.release());
    return power;
}

// -Y as a base: (-Y)^X = (-1)^X Y^X, or -(Y^X) for an odd integer X.
MathObj NegativeBase(MathObj y, MathObj x) {
    const char type = ObjType(y);
    bool imaginaryFactor = false;
    if (type == OBJ_PRODUCT) {
        for (int32_t i = 0; i < SubObjCount(y); ++i) {
            imaginaryFactor = imaginaryFactor || IsImaginaryUnit(GetSubObj(y, i));
        }
    }
    const bool plain = type == OBJ_NTH_ROOT || type == OBJ_SQRT || type == OBJ_QUOTIENT ||
                       type == OBJ_POWER || type == OBJ_INT || type == OBJ_REAL ||
                       type == OBJ_VAR || (type == OBJ_PRODUCT && !imaginaryFactor);
    const std::optional<int32_t> n = SignedInt(x);
    if (!plain && !n) {
        return nullptr;
    }
    if (!n && !IsKnownNonNegative(y)) {
        // (-y)^x = (-1)^x y^x needs y >= 0: at y = -1 the square root of -y is 1, and
        // i sqrt(y) is -1.
        return nullptr;
    }
    if (!n && SignOfConstant(y) != ConstantSign::OTHER) {
        // (-Y)^X = (-1)^X Y^X needs Y > 0: with Y = -2/sin(-2/3) (a negative constant) it
        // would give the negative of the value.
        return nullptr;
    }
    const bool odd = n && (*n % 2 != 0);
    OwnedObj base(DupObj(y));
    MathObj exponent = DupObj(x);
    OwnedObj power(NewPowerObj(base.release(), exponent));
    if (odd) {
        // (-y)^n -> -(y^n) for an odd n
        return NewNegObj(power.release());
    }
    if (n) {
        // (-y)^n -> y^n for an even n
        return power.release();
    }
    // (-y)^x -> (-1)^x * y^x
    OwnedObj sign(BuildNode(NewPowerObj, OwnNew(NewMinusOneObj()), OwnCopy(x)));
    return BuildNode(NewProductObj, std::move(sign), std::move(power));
}

MathObj ImaginaryPower(int32_t n) {
    switch (n % QUARTER_TURNS) {
    case 0:
        return NewOneObj();
    case 1:
        return SpecialSymbolObj(IMAGINARY_UNIT_CODE);
    case 2:
        return NewMinusOneObj();
    default:
        return NewNegObj(SpecialSymbolObj(IMAGINARY_UNIT_CODE));
    }
}

std::optional<double> ConstantValue(MathObj x) {
    if (ObjType(x) == OBJ_INT) {
        return IntObjValue(x);
    }
    if (ObjType(x) == OBJ_REAL) {
        return RealObjValue(x);
    }
    return std::nullopt;
}

// The rules that apply to B and X once numeric evaluation had nothing to say.
MathObj PowerRules(MathObj b, MathObj x) {
    // (-y)^x -> (-1)^x * y^x, (-y)^n -> +-(y^n)
    if (IsNegation(b) && !IsOneObj(GetSubObj(b, 0))) {
        if (MathObj r = NegativeBase(GetSubObj(b, 0), x)) {
            return r;
        }
    }
    // i^n -> 1, i, -1 or -i
    if (IsIntConst(x) && IsImaginaryUnit(b)) {
        return ImaginaryPower(IntObjValue(x));
    }
    if (ObjType(b) == OBJ_INT || IsRealNumObj(b)) {
        if (MathObj r = PowerOfSpecialBase(b, x)) {
            return r;
        }
    }
    if (const std::optional<double> v = ConstantValue(x)) {
        // x^1 -> x
        if (*v == 1) {
            return DupObj(b);
        }
        // x^0 -> 1
        if (*v == 0) {
            return NewOneObj();
        }
    }
    if (IsIntConst(x) && ObjType(b) == OBJ_VAR && SymbolCodeOf(b) == 0) {
        // A variable whose powers from k on vanish.
        const int32_t k = GetVarOrder(b);
        if (k != -1 && IntObjValue(x) >= k) {
            return NewZeroObj();
        }
    }
    return nullptr;
}

MathObj RebuildPower(MathObj b, MathObj x) {
    if (IsNegation(x) && GetClass(b) <= CLASS_VARIABLE && GetClass(b) >= GetClass(x)) {
        MathObj positive = DetachFirstSubObj(x);
        DisposeObj(x);
        return NewReciprocalObj(NewPowerObj(b, positive));
    }
    return NewPowerObj(b, x);
}

// The input base was an n-th root of r.
MathObj PowerOfRoot(MathObj root, MathObj exponent) {
    MathObj r = GetSubObj(root, 0);
    MathObj n = GetSubObj(root, 1);
    if (HasChildren(exponent) || HasChildren(n)) {
        OwnedObj base(IsTwoObj(n) ? NewSqrtObj(DupObj(r))
                                  : BuildNode(NewRootObj, OwnCopy(r), OwnCopy(n)));
        return BuildNode(NewPowerObj, std::move(base), OwnCopy(exponent));
    }
    {
        // root(r, n)^e is r^(e/n) only where the exponents multiply.
        const OwnedObj inverse(NewReciprocalObj(DupObj(n)));
        if (!ExponentsMultiply(r, inverse.get(), exponent)) {
            OwnedObj base(IsTwoObj(n) ? NewSqrtObj(DupObj(r))
                                      : BuildNode(NewRootObj, OwnCopy(r), OwnCopy(n)));
            return BuildNode(NewPowerObj, std::move(base), OwnCopy(exponent));
        }
    }
    OwnedObj f(SimpOne(SimpOne(BuildNode(NewQuotientObj, OwnCopy(exponent), OwnCopy(n)))));
    const std::optional<ExponentFraction> fr = IntFraction(f.get());
    if (fr && !((fr->f % 2 == 0 && IsNegativeOrComplexBase(r)) || IsComplexConstant(r))) {
        f.reset();
        return FractionalPower(DupObj(r), *fr, /*squareRoots=*/true);
    }
    // An even root of a negative radicand raised to e is r^(e/f), not the root of r^e:
    // the fourth root of -8, cubed, is (-8)^(3/4), not the fourth root of -512.
    return BuildNode(NewPowerObj, OwnCopy(r), std::move(f));
}

// A value built from NaN: a placeholder part.
bool HasUndefinedPart(MathObj value) {
    bool undefined = false;
    ForEachObj(value, [&undefined](MathObj o) { undefined = undefined || IsPlaceholderObj(o); });
    return undefined;
}

} // namespace

MathObj PowerNumeric(MathObj base, MathObj exponent) {
    // 0 ^ 0 has no value, although the numeric power answers 1: it goes to the rules for
    // special bases.
    if (IsZeroObj(base) || GetClass(base) != CLASS_CONSTANT ||
        GetClass(exponent) != CLASS_CONSTANT) {
        return nullptr;
    }
    // A real base keeps the evaluator's own value; others come back in exact form.
    MathObj result = TryNumericPower(base, exponent,
                                     IsRealNumObj(base) ? NumericForm::VALUE : NumericForm::EXACT);
    if (result != nullptr && HasUndefinedPart(result)) {
        // (-1)^sqrt(2) has no numeric value here, which does not make it undefined: the
        // power is not resolved and keeps its symbolic form.
        DisposeObj(result);
        return nullptr;
    }
    if (result != nullptr && ObjType(result) == OBJ_POWER) {
        DisposeObj(result);
        return nullptr;
    }
    return result;
}

MathObj PowerOfSpecialBase(MathObj base, MathObj exponent) {
    const std::optional<NumericScalar> value = TryNumericScalar(base);
    if (!value) {
        return nullptr;
    }
    const double v = value->re;
    if (v == 1) {
        return NewOneObj();
    }
    if ((v != 0 && !std::isinf(v)) || !IsConstantWrt(exponent, nullptr)) {
        return nullptr;
    }
    const std::optional<NumericScalar> exponentValue = TryNumericScalar(exponent);
    if (!exponentValue) {
        return nullptr;
    }
    double w = exponentValue->re;
    if (std::isinf(v)) {
        w = -w;
    }
    if (w > 0) {
        return NewZeroObj();
    }
    if (w < 0) {
        return SpecialSymbolObj(INFINITY_CODE);
    }
    return NewPlaceholderObj();
}

// Base and exponent stay owned here on every path until they are linked into the result.
MathObj SimpPower(MathObj obj) {
    OwnedObj b(DetachFirstSubObj(obj));
    OwnedObj x(DetachSecondSubObj(obj));
    DisposeObj(obj);
    if (!b || !x) {
        return NewPowerObj(b ? b.release() : NewPlaceholderObj(),
                           x ? x.release() : NewPlaceholderObj());
    }
    if (MathObj r = PowerNumeric(b.get(), x.get())) {
        return r;
    }
    const OwnedObj inputBase(DupObj(b.get()));
    const OwnedObj inputExponent(DupObj(x.get()));
    // (z^a)^x is z^(a x) for a whole x, and for any x over a base that is not negative; a
    // negative or complex z keeps its inner power: ((0.5 - e)^-1)^2.5 is not (0.5 - e)^-2.5.
    const bool keepInnerPower = ObjType(b.get()) == OBJ_POWER && SubObjCount(b.get()) == 2 &&
                                !SignedInt(x.get()) && InnermostBaseIsNegativeOrComplex(b.get());
    while (!keepInnerPower && ObjType(b.get()) == OBJ_POWER && SubObjCount(b.get()) == 2 &&
           MergeInnerPower(b, x)) {
    }
    x.reset(SimpOne(x.release()));
    b.reset(SimpOne(b.release()));
    if (ObjType(b.get()) == OBJ_SQRT && Child(b.get(), 0) != nullptr) {
        // sqrt(r)^x -> r^(x/2) only where the exponents multiply: (sqrt(x))^(2/3) is not the
        // real cube root of x.
        const OwnedObj half(NewHalfObj());
        if (!ExponentsMultiply(GetSubObj(b.get(), 0), half.get(), x.get())) {
            return RebuildPower(b.release(), x.release());
        }
        OwnedObj radicand(DetachFirstSubObj(b.get()));
        b.reset();
        MathObj exponent = SimpOne(NewQuotientObj(x.release(), NewTwoObj()));
        return NewPowerObj(radicand.release(), exponent);
    }
    if (ObjType(inputBase.get()) == OBJ_NTH_ROOT && SubObjCount(inputBase.get()) == 2) {
        return PowerOfRoot(inputBase.get(), inputExponent.get());
    }
    if (MathObj r = PowerRules(b.get(), x.get())) {
        return r;
    }
    return RebuildPower(b.release(), x.release());
}

MathObj SimpSqrt(MathObj obj) {
    return SimpRootCommon(obj, /*squareRoot=*/true);
}

MathObj SimpRoot(MathObj obj) {
    if (SubObjCount(obj) < 2 || GetSubObj(obj, 1) == nullptr || GetSubObj(obj, 0) == nullptr) {
        return obj;
    }
    return SimpRootCommon(obj, /*squareRoot=*/false);
}

} // namespace qv
