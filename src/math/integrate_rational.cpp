#include "math/integrate_rational.h"

#include <optional>

#include "base/error_codes.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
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
#include "math/value_class.h"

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

// The part of the remainder over a denominator of four or more coefficients: split into
// partial fractions over the factored denominator, each integrated; the unsolved integral
// when no split results.
MathObj IntegrateOverFactors(MathObj x, MathObj p, MathObj q) {
    OwnedObj factored(FactorObj(DupObj(q)));
    bool negated = false;
    if (IsNegation(factored.get())) {
        factored.reset(DetachSubObj(factored.get(), 0));
        negated = true;
    }
    OwnedObj term;
    if (OwnedObj fractions(PartialFracs(p, factored.get())); fractions != nullptr) {
        term.reset(IntegrateWrt(DupObj(x), fractions.release()));
    } else {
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
    return IntegrateRational(whole.release());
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
    // (2 a b)^2 is 0). Its sign chooses the form; without one, no form is right for every
    // value of the symbols, so the integral stays unsolved rather than divide by a root
    // that may be 0 or imaginary.
    OwnedObj delta(SimplifyRepeated(Discriminant(q)));
    std::optional<NumericScalar> value = TryNumericScalar(delta.get());
    if (!value.has_value()) {
        delta.reset(ExpandOne(delta.release()));
        value = TryNumericScalar(delta.get());
    }
    if (!value.has_value()) {
        OwnedObj quotient(BuildNode(NewQuotientObj, OwnNew(FromPolynomial(DupObj(numerator))),
                                    OwnNew(FromPolynomial(DupObj(denominator)))));
        return MakeUnsolvedIntegral(x, quotient.release());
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
