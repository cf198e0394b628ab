#include "math/integrate_rational.h"

#include <complex>
#include <optional>
#include <vector>

#include "base/error_codes.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/integration.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "math/value_check.h"
#include "math/value_class.h"
#include "math/value_range.h"

namespace qv {

namespace {

// The rational integrand p / q of an integral p / q d x, or null.
MathObj RationalIntegrand(MathObj integral, MathObj& x) {
    x = nullptr;
    if (integral == nullptr || ObjType(integral) != OBJ_INTEGRAL || SubObjCount(integral) != 1) {
        return nullptr;
    }
    MathObj body = Child(integral, 0);
    if (body == nullptr || ObjType(body) != OBJ_PRODUCT || SubObjCount(body) != 3) {
        return nullptr;
    }
    MathObj quotient = GetSubObj(body, 0);
    MathObj d = GetSubObj(body, 1);
    MathObj v = GetSubObj(body, 2);
    if (quotient == nullptr || ObjType(quotient) != OBJ_QUOTIENT || d == nullptr || v == nullptr) {
        return nullptr;
    }
    BindNumberOrName(d);
    BindNumberOrName(v);
    if (!IsDifferentialD(d) || !IsVarObj(v)) {
        return nullptr;
    }
    x = v;
    return quotient;
}

MathObj CopyOrZero(MathObj obj) {
    return obj != nullptr ? DupObj(obj) : NewIntObj(0);
}

// A sum of two terms where the first may be absent.
MathObj Plus(OwnedObj first, OwnedObj second) {
    if (first == nullptr) {
        return second.release();
    }
    return BuildNode(NewSumObj, std::move(first), std::move(second));
}

// Conjugate roots agree to this share of their size.
constexpr double CONJUGATE_TOLERANCE = 1e-9;
// The real factors agree with the factored denominator to this share of its values.
constexpr double REAL_FACTORS_TOLERANCE = 1e-9;

MathObj RationalValue(MathObj x, MathObj p, MathObj q);

// Whether an integral is left anywhere in obj: part of it stayed unsolved.
bool HoldsUnsolvedIntegral(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) { found = found || ObjType(o) == OBJ_INTEGRAL; });
    return found;
}

// Whether a floating-point number stands anywhere in obj.
bool HoldsFloat(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) { found = found || ObjType(o) == OBJ_REAL; });
    return found;
}

// An answer of an exact integrand is exact or none: coefficients found from rounded roots
// (-0.59199599298772854 for -59096/99825, or 7.9e-17 where the exact one is 0) are no answer.
bool LostExactness(MathObj integrand, MathObj value) {
    return !HoldsFloat(integrand) && HoldsFloat(value);
}

bool HoldsImaginaryUnit(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || (ObjType(o) == OBJ_VAR && SymbolCodeOf(o) == IMAGINARY_UNIT_CODE);
    });
    return found;
}

// A factor of the factored denominator: base^multiplicity (borrowed base).
struct DenominatorFactor {
    MathObj base = nullptr;
    MathObj exponent = nullptr; // null for a multiplicity of 1
};

DenominatorFactor SplitFactor(MathObj factor) {
    if (ObjType(factor) == OBJ_POWER && SubObjCount(factor) == 2 &&
        ObjType(GetSubObj(factor, 1)) == OBJ_INT) {
        return {GetSubObj(factor, 0), GetSubObj(factor, 1)};
    }
    return {factor, nullptr};
}

// The root of a linear factor c0 + c1 x in the main variable, when it is a number.
std::optional<std::complex<double>> LinearRoot(MathObj base) {
    if (!IsPolynomial(base)) {
        return std::nullopt;
    }
    const OwnedObj list(ToPolynomial(DupObj(base)));
    if (PolyDegree(list.get()) != 1) {
        return std::nullopt;
    }
    const OwnedObj root(Simplify(NewNegObj(BuildNode(
        NewQuotientObj, OwnCopy(PolyCoeff(list.get(), 0)), OwnCopy(PolyCoeff(list.get(), 1))))));
    const std::optional<NumericScalar> v = TryNumericScalar(root.get());
    if (!v.has_value()) {
        return std::nullopt;
    }
    return std::complex<double>(v->re, v->im);
}

bool SameExponent(MathObj e, MathObj f) {
    return (e == nullptr && f == nullptr) || (e != nullptr && f != nullptr && SameObj(e, f));
}

// Whether obj is a whole number or a fraction of two, maybe negated.
bool IsRationalNumber(MathObj obj) {
    MathObj n = IsNegation(obj) ? GetSubObj(obj, 0) : obj;
    if (ObjType(n) == OBJ_QUOTIENT) {
        return ObjType(GetSubObj(n, 0)) == OBJ_INT && ObjType(GetSubObj(n, 1)) == OBJ_INT;
    }
    return ObjType(n) == OBJ_INT;
}

// The quadratic (consumed) with each coefficient that is a rational number written out in
// radicals (the product of two conjugate roots from the quartic formula) replaced by that
// number: the partial fractions over it then have plain coefficients too.
MathObj RationalCoefficients(MathObj quadratic) {
    OwnedObj owned(quadratic);
    if (!IsPolynomial(quadratic)) {
        return owned.release();
    }
    OwnedObj list(ToPolynomial(DupObj(quadratic)));
    bool changed = false;
    for (int32_t k = 0; k <= PolyDegree(list.get()); ++k) {
        MathObj c = PolyCoeff(list.get(), k);
        if (IsRationalNumber(c)) {
            continue;
        }
        const std::optional<NumericScalar> v = TryNumericScalar(c);
        if (!v.has_value() || v->im != 0) {
            continue;
        }
        OwnedObj exact(UnCalcNumber(v->re, false));
        if (exact == nullptr || !IsRationalNumber(exact.get())) {
            continue;
        }
        SetSubObj(GetSubObj(list.get(), k), 0, exact.release());
        changed = true;
    }
    if (!changed) {
        return owned.release();
    }
    return SimplifyRepeated(FromPolynomial(list.release()));
}

// The factored denominator with each pair of conjugate complex linear factors (of one
// multiplicity) multiplied back into its real quadratic: a real integrand is integrated over
// real factors, its answer free of complex constants. A pair whose product still shows the
// imaginary unit is kept as it was. Consumes `factored`.
MathObj RealFactors(MathObj factored) {
    OwnedObj owned(factored);
    if (ObjType(factored) != OBJ_PRODUCT) {
        return owned.release();
    }
    const int32_t n = SubObjCount(factored);
    std::vector<std::optional<std::complex<double>>> roots;
    for (int32_t i = 0; i < n; ++i) {
        roots.push_back(LinearRoot(SplitFactor(GetSubObj(factored, i)).base));
    }
    std::vector<bool> used(static_cast<size_t>(n), false);
    OwnedObj result(NewNaryObj(OBJ_PRODUCT, 0));
    for (int32_t i = 0; i < n; ++i) {
        if (used[i]) {
            continue;
        }
        used[i] = true;
        MathObj factor = GetSubObj(factored, i);
        const std::optional<std::complex<double>> r = roots[i];
        OwnedObj put;
        if (r.has_value() && r->imag() != 0) {
            const DenominatorFactor fi = SplitFactor(factor);
            for (int32_t j = i + 1; j < n && put == nullptr; ++j) {
                const DenominatorFactor fj = SplitFactor(GetSubObj(factored, j));
                if (used[j] || !roots[j].has_value() || !SameExponent(fi.exponent, fj.exponent) ||
                    std::abs(*roots[j] - std::conj(*r)) > CONJUGATE_TOLERANCE * std::abs(*r)) {
                    continue;
                }
                OwnedObj pair(BuildNode(NewProductObj, OwnCopy(fi.base), OwnCopy(fj.base)));
                OwnedObj quadratic(
                    RationalCoefficients(Simplify(ExpandOne(Simplify(pair.release())))));
                if (HoldsImaginaryUnit(quadratic.get())) {
                    continue;
                }
                used[j] = true;
                put.reset(fi.exponent == nullptr
                              ? quadratic.release()
                              : BuildNode(NewPowerObj, std::move(quadratic), OwnCopy(fi.exponent)));
            }
        }
        InsertSubObj(result.get(), SubObjCount(result.get()),
                     put != nullptr ? put.release() : DupObj(factor));
    }
    OwnedObj real(UnwrapTrivial(result.release()));
    // The rational coefficients were recognised from their values: the product is checked
    // against the factored denominator before it is used.
    if (CompareValues(owned.get(), real.get(), REAL_FACTORS_TOLERANCE) == ValueCheck::DIFFERENT) {
        return owned.release();
    }
    return real.release();
}

// Whether obj comes to 0 once multiplied out: (2 a)^2 - 4 a^2 does, unexpanded it stays.
bool VanishesExpanded(MathObj obj) {
    const OwnedObj expanded(ExpandOne(DupObj(obj)));
    return IsZeroObj(expanded.get());
}

// obj (consumed) with every square or higher root whose radicand comes to 0 replaced by 0:
// the root formulas write a double root's discriminant as sqrt((2 a)^2 - 4 a^2), which is 0
// for every a, yet, left as it is, keeps the two equal roots apart and is divided by.
MathObj DropVanishingRoots(MathObj obj, bool& dropped) {
    const char type = ObjType(obj);
    if ((type == OBJ_SQRT || type == OBJ_NTH_ROOT) && Child(obj, 0) != nullptr &&
        !IsNumberType(Child(obj, 0)) && VanishesExpanded(Child(obj, 0))) {
        DisposeObj(obj);
        dropped = true;
        return NewIntObj(0);
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (MathObj child = DetachSubObj(obj, i)) {
            SetSubObj(obj, i, DropVanishingRoots(child, dropped));
        }
    }
    return obj;
}

// Whether obj holds a name other than x: a constant of the notebook, not a built-in symbol.
bool HoldsOtherName(MathObj obj, MathObj x) {
    bool found = false;
    ForEachObj(obj, [&found, x](MathObj o) {
        found = found || (IsVarObj(o) && SymbolCodeOf(o) == 0 && !SameObj(o, x));
    });
    return found;
}

// The factored denominator (consumed) with factors whose difference comes to 0 taken as one
// repeated factor: x + a and x + (2 a - sqrt((2 a)^2 - 4 a^2))/2 are (x + a)^2. Partial
// fractions over two equal factors taken as distinct divide by their difference, 0. Factors
// of numbers alone are left apart: equal ones are written alike already, and those the root
// formulas write apart (the complex roots of (x^4 + 2 x^2 + 2)^2, over nested radicals) would
// only open partial fractions too long to be worth taking.
MathObj MergeEqualFactors(MathObj factored, MathObj x) {
    if (!HoldsOtherName(factored, x)) {
        return factored;
    }
    bool dropped = false;
    OwnedObj owned(DropVanishingRoots(factored, dropped));
    if (dropped) {
        owned.reset(SimplifyRepeated(owned.release()));
    }
    if (ObjType(owned.get()) != OBJ_PRODUCT) {
        return owned.release();
    }
    const int32_t n = SubObjCount(owned.get());
    std::vector<DenominatorFactor> factors;
    std::vector<int32_t> multiplicity;
    for (int32_t i = 0; i < n; ++i) {
        const DenominatorFactor f = SplitFactor(GetSubObj(owned.get(), i));
        const int32_t times = f.exponent != nullptr ? ObjToInt(f.exponent) : 1;
        bool merged = false;
        for (size_t k = 0; k < factors.size() && !merged; ++k) {
            const OwnedObj gap(BuildNode(NewDiffObj, OwnCopy(factors[k].base), OwnCopy(f.base)));
            if (SameObj(factors[k].base, f.base) ||
                (IsPolynomial(f.base) && VanishesExpanded(gap.get()))) {
                multiplicity[k] += times;
                merged = true;
            }
        }
        if (!merged) {
            factors.push_back(f);
            multiplicity.push_back(times);
        }
    }
    if (static_cast<int32_t>(factors.size()) == n) {
        return owned.release();
    }
    OwnedObj result(NewNaryObj(OBJ_PRODUCT, 0));
    for (size_t k = 0; k < factors.size(); ++k) {
        MathObj factor = multiplicity[k] == 1 ? DupObj(factors[k].base)
                                              : BuildNode(NewPowerObj, OwnCopy(factors[k].base),
                                                          OwnNew(NewIntObj(multiplicity[k])));
        InsertSubObj(result.get(), SubObjCount(result.get()), factor);
    }
    return UnwrapTrivial(result.release());
}

// Whether two factors of the factored denominator (borrowed), of numbers alone, have the same
// values though written apart (the root formulas write the double complex roots of
// (x^4 + 2 x^2 + 2)^2 over different nested radicals): partial fractions over them divide by
// their difference, 0, and fail only after long work.
bool RepeatedApart(MathObj factored, MathObj x) {
    if (ObjType(factored) != OBJ_PRODUCT || HoldsOtherName(factored, x)) {
        return false;
    }
    std::vector<std::vector<std::complex<double>>> values;
    for (int32_t i = 0; i < SubObjCount(factored); ++i) {
        const DenominatorFactor f = SplitFactor(GetSubObj(factored, i));
        std::vector<std::complex<double>> at;
        for (const double t : {0.371, 1.913}) {
            const OwnedObj number(NewRealObj(t));
            const OwnedObj there(ReplaceAllObj(DupObj(f.base), x, number.get()));
            const std::optional<NumericScalar> v = TryNumericScalar(there.get());
            if (!v) {
                return false;
            }
            at.emplace_back(v->re, v->im);
        }
        for (const std::vector<std::complex<double>>& other : values) {
            if (std::abs(other[0] - at[0]) <= 1e-9 * (1 + std::abs(at[0])) &&
                std::abs(other[1] - at[1]) <= 1e-9 * (1 + std::abs(at[1]))) {
                return true;
            }
        }
        values.push_back(std::move(at));
    }
    return false;
}

// The partial fractions integrated one by one: the fractions over one quadratic factor are
// gathered into one numerator and integrated over that quadratic; the others (over a linear
// factor or a power) by the integration rules.
MathObj IntegrateFractions(MathObj x, MathObj fractions) {
    const bool sum = ObjType(fractions) == OBJ_SUM;
    const int32_t n = sum ? SubObjCount(fractions) : 1;
    const auto term = [&](int32_t i) {
        return sum ? GetSubObj(fractions, i) : fractions;
    };
    OwnedObj total;
    for (int32_t i = 0; i < n; ++i) {
        MathObj t = term(i);
        MathObj below = ObjType(t) == OBJ_QUOTIENT ? GetSubObj(t, 1) : nullptr;
        OwnedObj part;
        if (below != nullptr && ObjType(below) != OBJ_POWER && IsPolynomial(below) &&
            PolyDegree(OwnedObj(ToPolynomial(DupObj(below))).get()) == 2) {
            OwnedObj top(DupObj(GetSubObj(t, 0)));
            while (i + 1 < n && ObjType(term(i + 1)) == OBJ_QUOTIENT &&
                   SameObj(GetSubObj(term(i + 1), 1), below)) {
                ++i;
                top.reset(BuildNode(NewSumObj, std::move(top), OwnCopy(GetSubObj(term(i), 0))));
            }
            top.reset(SimplifyRepeated(top.release()));
            part.reset(RationalValue(x, top.get(), below));
        } else {
            part.reset(IntegrateWrt(DupObj(x), DupObj(t)));
        }
        total.reset(Plus(std::move(total), std::move(part)));
    }
    return total != nullptr ? total.release() : NewIntObj(0);
}

// The partial fractions of p over the factored denominator, integrated; null when no split
// results.
MathObj IntegrateOverSplit(MathObj x, MathObj p, MathObj factored) {
    OwnedObj fractions(PartialFracs(p, factored));
    if (fractions == nullptr) {
        return nullptr;
    }
    return IntegrateFractions(x, fractions.get());
}

// The part of the remainder over a denominator of four or more coefficients: split into
// partial fractions over the denominator factored over the reals, each integrated; the
// unsolved integral when no split results. A power of a quadratic factor may find no rule;
// then the complex linear factors are used, whose powers always integrate.
MathObj IntegrateOverFactors(MathObj x, MathObj p, MathObj q) {
    OwnedObj factored(FactorObj(DupObj(q)));
    bool negated = false;
    if (IsNegation(factored.get())) {
        factored.reset(DetachSubObj(factored.get(), 0));
        negated = true;
    }
    factored.reset(MergeEqualFactors(factored.release(), x));
    OwnedObj real(RealFactors(DupObj(factored.get())));
    // Over two factors of the same values no split results either way, and asking to try it
    // would only lead to that long work.
    OwnedObj term(RepeatedApart(real.get(), x) ? nullptr : IntegrateOverSplit(x, p, real.get()));
    if ((term == nullptr || HoldsUnsolvedIntegral(term.get())) &&
        !SameObj(real.get(), factored.get()) && !RepeatedApart(factored.get(), x)) {
        if (OwnedObj complex(IntegrateOverSplit(x, p, factored.get())); complex != nullptr) {
            term = std::move(complex);
        }
    }
    if (term == nullptr) {
        OwnedObj quotient(BuildNode(NewQuotientObj, OwnCopy(p), OwnCopy(q)));
        return MakeUnsolvedIntegral(x, quotient.release());
    }
    return negated ? NewNegObj(term.release()) : term.release();
}

MathObj RationalValue(MathObj x, MathObj p, MathObj q) {
    const MainVarSaver mainVar;
    (void)FindMainVar(x);
    if (!IsPolynomial(q) || !(IsPolynomial(p) || IsConstantWrt(p, x))) {
        OwnedObj quotient(BuildNode(NewQuotientObj, OwnCopy(p), OwnCopy(q)));
        return MakeUnsolvedIntegral(x, quotient.release());
    }
    OwnedObj numerator(ToPolynomial(DupObj(p)));
    OwnedObj denominator(ToPolynomial(DupObj(q)));
    OwnedObj polynomialPart;
    if (PolyDegree(numerator.get()) >= PolyDegree(denominator.get())) {
        PolyDivision division = PolyDivide(DupObj(p), DupObj(q));
        polynomialPart.reset(IntegrateWrt(DupObj(x), FromPolynomial(division.quotient.release())));
        numerator = std::move(division.remainder);
    }
    if (IsZeroPoly(numerator.get())) {
        return polynomialPart != nullptr ? polynomialPart.release() : NewIntObj(0);
    }
    const int32_t coefficients = PolyDegree(denominator.get()) + 1;
    OwnedObj term;
    if (coefficients == 2) {
        OwnedObj over(BuildNode(NewQuotientObj, OwnNew(FromPolynomial(numerator.release())),
                                OwnNew(FromPolynomial(denominator.release()))));
        term.reset(IntegrateWrt(DupObj(x), over.release()));
    } else if (coefficients == 3) {
        term.reset(IntegrateOverQuadratic(x, numerator.get(), denominator.get()));
    } else if (coefficients >= 4) {
        const OwnedObj top(FromPolynomial(numerator.release()));
        const OwnedObj bottom(FromPolynomial(denominator.release()));
        term.reset(IntegrateOverFactors(x, top.get(), bottom.get()));
    } else {
        return polynomialPart != nullptr ? polynomialPart.release() : NewIntObj(0);
    }
    return Plus(std::move(polynomialPart), std::move(term));
}

bool IsZeroCoeff(MathObj c) {
    if (c == nullptr) {
        return true;
    }
    const OwnedObj simple(Simplify(DupObj(c)));
    return IsZeroObj(simple.get());
}

} // namespace

MathObj IntegrateRational(MathObj integral) {
    OwnedObj owned(integral);
    MathObj x = nullptr;
    MathObj quotient = RationalIntegrand(integral, x);
    if (quotient == nullptr) {
        return owned.release();
    }
    if (IsConstantWrt(x, nullptr)) {
        ThrowErrorObj(ConstDifferentialError, x);
    }
    const bool constants = _arbitraryConstants;
    OwnedObj value;
    {
        // The parts are integrated without constants; one is added to the whole.
        const ScopedValue<bool> off(_arbitraryConstants, false);
        value.reset(RationalValue(x, GetSubObj(quotient, 0), GetSubObj(quotient, 1)));
    }
    // An answer with no value wherever the integrand has one (a factor 1/0 that no
    // simplification took out) is no answer either.
    if (LostExactness(quotient, value.get()) ||
        (!HoldsUnsolvedIntegral(value.get()) && UndefinedWhereverDefined(quotient, value.get()))) {
        value.reset(MakeUnsolvedIntegral(x, DupObj(quotient)));
    }
    if (constants) {
        MathObj constant = NewDeclWithName(OBJ_REAL);
        return NewSumObj(value.release(), constant);
    }
    return value.release();
}

MathObj IntegrateRationalWhole(MathObj integral) {
    MathObj x = nullptr;
    MathObj quotient = RationalIntegrand(integral, x);
    if (quotient == nullptr) {
        return nullptr;
    }
    if (IsConstantWrt(x, nullptr)) {
        ThrowErrorObj(ConstDifferentialError, x);
    }
    // A denominator written as a product, or as a power of anything but a linear sum, is
    // split over its own factors when the quotient is expanded (its parts are then answered
    // one by one); multiplied out, those factors would have to be found again, and a high
    // power of a quadratic is not.
    MathObj q0 = GetSubObj(quotient, 1);
    if (ObjType(q0) == OBJ_PRODUCT ||
        (ObjType(q0) == OBJ_POWER && !IsLinearIn(GetSubObj(q0, 0), x))) {
        return nullptr;
    }
    OwnedObj p(SimplifyRepeated(ExpandObj(DupObj(GetSubObj(quotient, 0)))));
    OwnedObj q(SimplifyRepeated(ExpandObj(DupObj(GetSubObj(quotient, 1)))));
    {
        const MainVarSaver mainVar;
        (void)FindMainVar(x);
        if (!IsPolynomial(q.get()) || !(IsPolynomial(p.get()) || IsConstantWrt(p.get(), x))) {
            return nullptr;
        }
    }
    OwnedObj whole(DupObj(integral));
    MathObj body = Child(whole.get(), 0);
    SetSubObj(body, 0, BuildNode(NewQuotientObj, std::move(p), std::move(q)));
    OwnedObj value(IntegrateRational(whole.release()));
    // A part left unsolved here (a discriminant of unknown sign, a denominator not factored)
    // may still be answered term by term once the quotient is expanded: that route is tried.
    if (HoldsUnsolvedIntegral(value.get()) || LostExactness(quotient, value.get())) {
        return nullptr;
    }
    return value.release();
}

namespace {

// The coefficients of c + b x + a x^2 (borrowed).
struct Quadratic {
    MathObj c = nullptr;
    MathObj b = nullptr;
    MathObj a = nullptr;
};

MathObj TwoTimes(MathObj a) {
    return BuildNode(NewProductObj, OwnNew(NewTwoObj()), OwnCopy(a));
}

// (m / (2 a)) ln(a x^2 + b x + c): the part of the numerator m x + n that is a multiple of
// the denominator's slope. The rest of the numerator, n - m b / (2 a), goes to *rest.
MathObj LogTerm(MathObj x, MathObj m, const Quadratic& q, OwnedObj& rest) {
    OwnedObj square(BuildNode(NewProductObj, OwnCopy(q.a),
                              OwnNew(BuildNode(NewPowerObj, OwnCopy(x), OwnNew(NewTwoObj())))));
    OwnedObj linear(BuildNode(NewProductObj, OwnCopy(q.b), OwnCopy(x)));
    OwnedObj quadratic(BuildNode(NewSumObj,
                                 OwnNew(BuildNode(NewSumObj, std::move(square), std::move(linear))),
                                 OwnCopy(q.c)));
    OwnedObj factor(BuildNode(NewQuotientObj, OwnCopy(m), OwnNew(TwoTimes(q.a))));
    OwnedObj term(BuildNode(NewProductObj, std::move(factor),
                            OwnNew(NewFunctionCallObj(LN_CODE, quadratic.release()))));
    OwnedObj shift(Simplify(BuildNode(NewQuotientObj,
                                      OwnNew(BuildNode(NewProductObj, OwnCopy(m), OwnCopy(q.b))),
                                      OwnNew(TwoTimes(q.a)))));
    rest.reset(BuildNode(NewDiffObj, std::move(rest), std::move(shift)));
    return term.release();
}

// 4 (a c) - b^2.
MathObj Discriminant(const Quadratic& q) {
    OwnedObj ac(BuildNode(NewProductObj, OwnCopy(q.a), OwnCopy(q.c)));
    return BuildNode(NewDiffObj,
                     OwnNew(BuildNode(NewProductObj, OwnNew(NewIntObj(4)), std::move(ac))),
                     OwnNew(BuildNode(NewPowerObj, OwnCopy(q.b), OwnNew(NewTwoObj()))));
}

// -(n / (a x + b / 2)), for a denominator that is a square.
MathObj ReciprocalTerm(MathObj x, const Quadratic& q, OwnedObj n) {
    OwnedObj linear(
        BuildNode(NewSumObj, OwnNew(BuildNode(NewProductObj, OwnCopy(q.a), OwnCopy(x))),
                  OwnNew(BuildNode(NewQuotientObj, OwnCopy(q.b), OwnNew(NewTwoObj())))));
    return NewNegObj(BuildNode(NewQuotientObj, std::move(n), std::move(linear)));
}

// (2 / r) n arctan((2 a x + b) / r) with r = sqrt(delta); for a negative delta, with r =
// sqrt(-delta), -(2 / r) n arctanh((2 a x + b) / r).
MathObj ArcTerm(MathObj x, const Quadratic& q, OwnedObj n, OwnedObj delta, bool hyperbolic) {
    MathObj radicand = hyperbolic ? NewNegObj(delta.release()) : delta.release();
    OwnedObj r(Simplify(NewSqrtObj(radicand)));
    OwnedObj slope(BuildNode(NewSumObj,
                             OwnNew(BuildNode(NewProductObj, OwnNew(TwoTimes(q.a)), OwnCopy(x))),
                             OwnCopy(q.b)));
    OwnedObj argument(BuildNode(NewQuotientObj, std::move(slope), OwnCopy(r.get())));
    OwnedObj call(NewFunctionCallObj(hyperbolic ? ARTANH_CODE : ARCTAN_CODE, argument.release()));
    OwnedObj scale(BuildNode(NewQuotientObj, OwnNew(NewTwoObj()), std::move(r)));
    OwnedObj product(BuildNode(NewProductObj,
                               OwnNew(BuildNode(NewProductObj, std::move(scale), std::move(n))),
                               std::move(call)));
    return hyperbolic ? NewNegObj(product.release()) : product.release();
}

} // namespace

MathObj IntegrateOverQuadratic(MathObj x, MathObj numerator, MathObj denominator) {
    const Quadratic q{PolyCoeff(denominator, 0), PolyCoeff(denominator, 1),
                      PolyCoeff(denominator, 2)};
    MathObj m = PolyCoeff(numerator, 1);
    OwnedObj rest(CopyOrZero(PolyCoeff(numerator, 0)));
    OwnedObj logTerm;
    if (!IsZeroCoeff(m)) {
        logTerm.reset(LogTerm(x, m, q, rest));
    }
    // Simplified first, a discriminant in symbols may still come to a number (4 a^2 b^2 -
    // (2 a b)^2 is 0). Its sign chooses the form. Without a number the knowledge may still
    // fix the sign (a > 0, or a square) and the form real for it is taken; with neither, no
    // form is right for every value of the symbols, so the integral stays unsolved rather
    // than divide by a root that may be 0 or imaginary.
    OwnedObj delta(SimplifyRepeated(Discriminant(q)));
    std::optional<NumericScalar> value = TryNumericScalar(delta.get());
    if (!value.has_value()) {
        OwnedObj expanded(ExpandOne(DupObj(delta.get())));
        value = TryNumericScalar(expanded.get());
        if (value.has_value()) {
            delta = std::move(expanded);
        }
    }
    if (!value.has_value()) {
        const std::optional<ValueInterval> range = KnownInterval(delta.get());
        if (!range.has_value() || (range->lo < 0 && range->hi > 0)) {
            OwnedObj quotient(BuildNode(NewQuotientObj, OwnNew(FromPolynomial(DupObj(numerator))),
                                        OwnNew(FromPolynomial(DupObj(denominator)))));
            return MakeUnsolvedIntegral(x, quotient.release());
        }
        const bool hyperbolic = range->lo < 0;
        OwnedObj term(ArcTerm(x, q, std::move(rest), std::move(delta), hyperbolic));
        return Plus(std::move(logTerm), std::move(term));
    }
    OwnedObj term;
    // A complex discriminant keeps the arctangent form, which holds for any root r != 0.
    if (!value->complex && value->re == 0) {
        term.reset(ReciprocalTerm(x, q, std::move(rest)));
    } else {
        const bool hyperbolic = !value->complex && value->re < 0;
        term.reset(ArcTerm(x, q, std::move(rest), std::move(delta), hyperbolic));
    }
    return Plus(std::move(logTerm), std::move(term));
}

} // namespace qv
