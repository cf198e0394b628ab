/*
 * Differentiates expression trees one rule at a time. DerivativeObj takes an operator and an
 * operand, picks a rule from DerivTable by the operand's type and hands it ownership of both. A
 * rule reaches subexpressions through D or DCopy, which copy the operator and come back to
 * DerivativeObj, so the recursion ends at leaves and at types without a rule. Where a rule does
 * not apply, the result is the operator times the operand, so the operand must still be whole at
 * that point. The tests for real and non-negative values serve DerivAbs and answer false when in
 * doubt.
 */
#include "math/differentiate.h"

#include <array>
#include <cmath>
#include <utility>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/real_functions.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {
namespace {

// Every rule owns the operator and the operand it is given: whatever it does not build into
// its result goes with these owners.
using Rule = MathObj (*)(OwnedObj op, OwnedObj operand);

// The derivative left as written: the operator times the operand.
MathObj Unevaluated(OwnedObj op, OwnedObj operand) {
    MathObj a = op.release();
    return NewProductObj(a, operand.release());
}

// D[u] with a copy of the operator; u is consumed.
MathObj D(MathObj op, MathObj u) {
    // u is owned before the operator is copied, so it is freed if the copy throws.
    OwnedObj owned(u);
    OwnedObj copy(DupObj(op));
    return DerivativeObj(NewProductObj(copy.release(), owned.release()));
}

// D[copy of u]
MathObj DCopy(MathObj op, MathObj u) {
    return D(op, DupObj(u));
}

// The variable of a derivative operator, which must be a variable of class 2.
MathObj OperatorVariable(MathObj op) {
    MathObj q = Child(op, 0);
    if (q == nullptr || !IsVarObj(q) || GetClass(q) != CLASS_VARIABLE) {
        ThrowErrorObj(BadPartialDerivError, op);
    }
    return q;
}

// Any type but OBJ_DERIV_OP counts as the plain operator, which names no variable, so op must
// already be known to be a derivative operator.
bool IsDOperator(MathObj op) {
    return ObjType(op) != OBJ_DERIV_OP;
}

// The unnamed owners free both arguments. For OBJ_SUMMATION, zero is the derivative of the sign
// alone: it stands as a factor beside its summand, as DerivIndexProduct builds it, and the product
// rule's other terms differentiate the summand.
MathObj DerivZero(OwnedObj, OwnedObj) {
    return NewZeroObj();
}

// Works term by term inside the same node: each term is detached, consumed by D and its slot
// refilled with the result. Empty slots stay empty.
MathObj DerivSum(OwnedObj op, OwnedObj operand) {
    for (int32_t i = 0; i < SubObjCount(operand.get()); ++i) {
        if (GetSubObj(operand.get(), i) != nullptr) {
            SetSubObj(operand.get(), i, D(op.get(), DetachSubObj(operand.get(), i)));
        }
    }
    return operand.release();
}

MathObj DerivNegation(OwnedObj op, OwnedObj operand) {
    if (Child(operand.get(), 0) == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    SetSubObj(operand.get(), 0, D(op.get(), DetachSubObj(operand.get(), 0)));
    return operand.release();
}

// Keeps a summation sign out of DerivProduct's operator branch, so that it gets the ordinary
// product rule. Only the factor itself and, if it is a product, its direct factors are looked at;
// a sign nested deeper is not found.
bool ContainsSummation(MathObj factor) {
    if (ObjType(factor) == OBJ_SUMMATION) {
        return true;
    }
    if (ObjType(factor) != OBJ_PRODUCT) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(factor); ++i) {
        MathObj f = GetSubObj(factor, i);
        if (f != nullptr && ObjType(f) == OBJ_SUMMATION) {
            return true;
        }
    }
    return false;
}

// Term b is a copy of the whole product with factor b replaced by its derivative, so x y gives
// D[x] y + x D[y] and the factors keep their order. The operand is not altered, so an empty slot
// found after some terms were built can still return it as written.
MathObj DerivProduct(OwnedObj op, OwnedObj operand) {
    MathObj p = operand.get();
    const int32_t n = SubObjCount(p);
    OwnedObj sum(NewNaryObj(OBJ_SUM, n));
    for (int32_t b = 0; b < n; ++b) {
        MathObj fb = GetSubObj(p, b);
        if (fb == nullptr) {
            return Unevaluated(std::move(op), std::move(operand));
        }
        if (GetClass(fb) > CLASS_MATRIX && !ContainsSummation(fb)) {
            // An operator factor acts on the rest of the product, which stays unevaluated
            // under this operator in the last term.
            OwnedObj term(NewNaryObj(OBJ_PRODUCT, b + 1));
            for (int32_t i = 0; i < b; ++i) {
                SetSubObj(term.get(), i, DupObj(GetSubObj(p, i)));
            }
            // With factors x, P, f and the operator P at b = 1, the finished sum is D[x] P f + x
            // (D (P f)).
            OwnedObj rest(SimpOne(DupSubObjRange(p, b, n)));
            OwnedObj opCopy(DupObj(op.get()));
            SetSubObj(term.get(), b, BuildNode(NewProductObj, std::move(opCopy), std::move(rest)));
            SetSubObj(sum.get(), b, UnwrapTrivial(term.release()));
            // The sum was made with n slots, but the operator term already covers the later
            // factors, so the unused slots are removed.
            DeleteSubObjs(sum.get(), b + 1, n);
            return UnwrapTrivial(sum.release());
        }
        OwnedObj term(DupObj(p));
        SetSubObj(term.get(), b, D(op.get(), DetachSubObj(term.get(), b)));
        SetSubObj(sum.get(), b, term.release());
    }
    return UnwrapTrivial(sum.release());
}

// Builds (-(u D[v]) + v D[u]) / v^2 and simplifies it. u and v stay inside operand, hence the copy
// for each use.
MathObj DerivQuotient(OwnedObj op, OwnedObj operand) {
    MathObj u = Child(operand.get(), 0);
    MathObj v = Child(operand.get(), 1);
    if (u == nullptr || v == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    OwnedObj left(NewNegObj(BuildNode(NewProductObj, OwnCopy(u), OwnNew(DCopy(op.get(), v)))));
    OwnedObj right(BuildNode(NewProductObj, OwnCopy(v), OwnNew(DCopy(op.get(), u))));
    OwnedObj square(NewSquareObj(DupObj(v)));
    OwnedObj numerator(BuildNode(NewSumObj, std::move(left), std::move(right)));
    return Simplify(BuildNode(NewQuotientObj, std::move(numerator), std::move(square)));
}

// Gives 1/2 (D[x] / sqrt(x)). The operand itself becomes the denominator, so D[x] is made from a
// copy of x before operand is released.
MathObj DerivSqrt(OwnedObj op, OwnedObj operand) {
    MathObj x = Child(operand.get(), 0);
    if (x == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    OwnedObj dx(DCopy(op.get(), x));
    MathObj quotient = NewQuotientObj(dx.release(), operand.release());
    return NewProductObj(NewHalfObj(), quotient);
}

MathObj DerivPower(OwnedObj op, OwnedObj operand);

// Rewrites the root as x^(1/n) for DerivPower, so a cube root gives (1/3) x^(1/3 - 1) D[x]. Both
// slots are checked before either is detached.
MathObj DerivRoot(OwnedObj op, OwnedObj operand) {
    MathObj x = Child(operand.get(), 0);
    MathObj n = Child(operand.get(), 1);
    if (x == nullptr || n == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    OwnedObj power(NewPowerObj(DetachSubObj(operand.get(), 0),
                               NewReciprocalObj(DetachSubObj(operand.get(), 1))));
    operand.reset();
    return DerivPower(std::move(op), std::move(power));
}

// Adds two parts, each left out when its side is constant: e b^(e-1) D[b] for a changing base and
// b^e ln(b) D[e] for a changing exponent. Thus x^3 gives 3 x^(3-1) D[x], 2^x gives 2^x ln(2) D[x],
// and x^x the sum of both. The parts are built from copies, since operand is needed again for the
// exponent part or an unevaluated answer.
MathObj DerivPower(OwnedObj op, OwnedObj operand) {
    MathObj b = Child(operand.get(), 0);
    MathObj e = Child(operand.get(), 1);
    if (b == nullptr || e == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    if (IsZeroObj(b)) {
        // 0^y is 0 wherever it is defined: the exponent part would hold ln 0.
        return NewZeroObj();
    }
    OwnedObj basePart;
    // No variable is passed, though op may have one: a base that is constant only for that
    // variable still gets a part, and D[b] settles its value.
    if (!IsConstantWrt(b, nullptr)) {
        if (GetClass(b) <= CLASS_VARIABLE) {
            OwnedObj lowered(
                BuildNode(NewPowerObj, OwnCopy(b),
                          OwnNew(BuildNode(NewSumObj, OwnCopy(e), OwnNew(NewMinusOneObj())))));
            OwnedObj parts(BuildNode(NewProduct3Obj, OwnCopy(e), std::move(lowered), nullptr));
            SetSubObj(parts.get(), 2, DCopy(op.get(), b));
            basePart = std::move(parts);
        } else if (SameObj(b, op.get())) {
            // The base is the operator itself, so applying it once more only raises the exponent:
            // D times D^2 is D^(2+1).
            basePart.reset(
                BuildNode(NewPowerObj, OwnCopy(b),
                          OwnNew(BuildNode(NewSumObj, OwnCopy(e), OwnNew(NewOneObj())))));
        } else if (ObjType(e) != OBJ_INT) {
            return Unevaluated(std::move(op), std::move(operand));
        } else {
            // Factors of class 3 and above need not commute with the operator.
            OwnedObj p(SimpOne(
                BuildNode(NewPowerObj, OwnCopy(b),
                          OwnNew(BuildNode(NewSumObj, OwnCopy(e), OwnNew(NewMinusOneObj()))))));
            // With p = b^(e-1) this builds (D b) p + b D p, the product rule for b times p with
            // the factors kept in order and the operators left unevaluated. For e = 3, p is
            // b^(3-1). A literal integer exponent is required to split off that factor.
            OwnedObj opB(BuildNode(NewProductObj, OwnCopy(op.get()), OwnCopy(b)));
            OwnedObj first(BuildNode(NewProductObj, std::move(opB), OwnCopy(p.get())));
            OwnedObj second(BuildNode(NewProduct3Obj, OwnCopy(b), OwnCopy(op.get()), std::move(p)));
            basePart.reset(BuildNode(NewSumObj, std::move(first), std::move(second)));
        }
    }
    OwnedObj exponentPart;
    if (!IsConstantWrt(e, nullptr)) {
        OwnedObj de(DCopy(op.get(), e));
        if (SymbolCodeOf(b) == E_CODE) {
            exponentPart.reset(BuildNode(NewProductObj, OwnCopy(operand.get()), std::move(de)));
        } else {
            OwnedObj ln(NewFunctionCallObj(LN_CODE, DupObj(b)));
            exponentPart.reset(
                BuildNode(NewProduct3Obj, OwnCopy(operand.get()), std::move(ln), std::move(de)));
        }
    }
    if (basePart == nullptr && exponentPart == nullptr) {
        return NewZeroObj();
    }
    if (basePart == nullptr) {
        return exponentPart.release();
    }
    if (exponentPart == nullptr) {
        return basePart.release();
    }
    MathObj first = basePart.release();
    return NewSumObj(first, exponentPart.release());
}

// The derivative of the logarithm of x to the base b.
MathObj DerivLogBase(MathObj op, MathObj call, MathObj b, MathObj x) {
    // The parts come from ln x / ln b: D[x] / (x ln b) for a changing x, and -(call D[b]) / (b ln
    // b) for a changing base. With base 2 only the first remains, D[x] / (x ln 2). The arguments
    // are borrowed: they are copied here and freed by the caller's owners.
    OwnedObj t1;
    OwnedObj t2;
    if (!IsConstantWrt(x, nullptr)) {
        OwnedObj dx(DCopy(op, x));
        OwnedObj denominator(
            BuildNode(NewProductObj, OwnCopy(x), OwnNew(NewFunctionCallObj(LN_CODE, DupObj(b)))));
        MathObj numerator = dx.release();
        t1.reset(NewQuotientObj(numerator, denominator.release()));
    }
    if (!IsConstantWrt(b, nullptr)) {
        OwnedObj db(DCopy(op, b));
        OwnedObj numerator(BuildNode(NewProductObj, OwnCopy(call), std::move(db)));
        OwnedObj denominator(
            BuildNode(NewProductObj, OwnCopy(b), OwnNew(NewFunctionCallObj(LN_CODE, DupObj(b)))));
        MathObj top = numerator.release();
        t2.reset(NewNegObj(NewQuotientObj(top, denominator.release())));
    }
    if (t1 == nullptr && t2 == nullptr) {
        return NewZeroObj();
    }
    if (t2 == nullptr) {
        return t1.release();
    }
    if (t1 == nullptr) {
        return t2.release();
    }
    MathObj first = t1.release();
    return NewSumObj(first, t2.release());
}

// (1/2) g D[x] for a Bessel function of order n: g from the neighbouring orders.
MathObj DerivBessel(MathObj op, MathObj f, int32_t code, MathObj x) {
    // f is a subscript node with the letter in slot 0 and the order in slot 1. For order 2,
    // neighbour builds the functions of order 2 + -1 and 2 + 1.
    MathObj letter = GetSubObj(f, 0);
    MathObj n = GetSubObj(f, 1);
    auto neighbour = [&](OwnedObj step) {
        OwnedObj order(BuildNode(NewSumObj, OwnCopy(n), std::move(step)));
        OwnedObj function(BuildNode(NewSubscriptObj, OwnCopy(letter), std::move(order)));
        return OwnedObj(BuildNode(NewApplyObj, std::move(function), OwnCopy(x)));
    };
    OwnedObj below = neighbour(OwnNew(NewMinusOneObj()));
    OwnedObj above = neighbour(OwnNew(NewOneObj()));
    OwnedObj g;
    // J and Y take the difference of the neighbours, the other codes the sum, and K also a minus
    // sign at the end. J of order 2 gives 1/2 (J_1 - J_3) D[x].
    if (code == BESSEL_J_CODE || code == BESSEL_Y_CODE) {
        MathObj first = below.release();
        g.reset(NewDiffObj(first, above.release()));
    } else {
        MathObj first = below.release();
        g.reset(NewSumObj(first, above.release()));
    }
    OwnedObj dx(DCopy(op, x));
    OwnedObj half(NewHalfObj());
    MathObj a = half.release();
    MathObj b = g.release();
    OwnedObj product(NewProduct3Obj(a, b, dx.release()));
    if (code == BESSEL_K_CODE) {
        return NewNegObj(product.release());
    }
    return product.release();
}

// Names are bound before their codes are read, because the code picks the path: a known function
// goes to DerivativeOfFunction, a subscripted logarithm or Bessel letter to its own rule, anything
// else stays as written. So does a known function of a matrix, since the subscript branch requires
// code 0.
MathObj DerivApplication(OwnedObj op, OwnedObj operand) {
    MathObj f = Child(operand.get(), 0);
    MathObj x = Child(operand.get(), 1);
    if (f == nullptr || x == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    BindNumberOrName(f);
    const int32_t code = SymbolCodeOf(f);
    if (code != 0 && ObjType(x) != OBJ_MATRIX) {
        return DerivativeOfFunction(op.release(), operand.release(), code);
    }
    if (code == 0 && ObjType(f) == OBJ_SUBSCRIPT && Child(f, 0) != nullptr &&
        Child(f, 1) != nullptr) {
        BindNumberOrName(GetSubObj(f, 0));
        const int32_t baseCode = SymbolCodeOf(GetSubObj(f, 0));
        if (baseCode == LOG10_CODE || baseCode == LN_CODE) {
            return DerivLogBase(op.get(), operand.get(), GetSubObj(f, 1), x);
        }
        // The range test relies on the Bessel codes lying together, from BESSEL_J_CODE first to
        // BESSEL_K_CODE last.
        if (baseCode >= BESSEL_J_CODE && baseCode <= BESSEL_K_CODE) {
            return DerivBessel(op.get(), f, baseCode, x);
        }
    }
    return Unevaluated(std::move(op), std::move(operand));
}

// --- Whether a value is known to be real ------------------------------------------------------
// The derivative rules' own tests, apart from the value ranges' IsKnownReal and
// IsKnownNonNegative: they accept other expressions, and the rules rely on exactly these.

bool IsRealForDerivative(MathObj u);

bool AllChildrenKnownReal(MathObj u) {
    for (int32_t i = 0; i < SubObjCount(u); ++i) {
        if (!IsRealForDerivative(GetSubObj(u, i))) {
            return false;
        }
    }
    return SubObjCount(u) > 0;
}

bool IsNonNegativeForDerivative(MathObj u);

// Sufficient but not necessary: the product of -2 and -3 gives false, which means not known rather
// than negative. A node without children also gives false.
bool AllChildrenKnownNonNegative(MathObj u) {
    for (int32_t i = 0; i < SubObjCount(u); ++i) {
        if (!IsNonNegativeForDerivative(GetSubObj(u, i))) {
            return false;
        }
    }
    return SubObjCount(u) > 0;
}

// An integer power, possibly negated: real for every real base.
bool IsIntegerExponent(MathObj e) {
    // The sign does not affect whether a power is an integer one, so one negation is taken off. A
    // real 2.0 equals its floor and passes; 2.5 does not.
    if (e != nullptr && ObjType(e) == OBJ_NEG) {
        e = Child(e, 0);
    }
    if (e != nullptr && ObjType(e) == OBJ_REAL) {
        return RealObjValue(e) == std::floor(RealObjValue(e));
    }
    return e != nullptr && IsIntegerConst(e);
}

bool IsEvenIntegerExponent(MathObj e) {
    if (e != nullptr && ObjType(e) == OBJ_NEG) {
        e = Child(e, 0);
    }
    return e != nullptr && ObjType(e) == OBJ_INT && IntObjValue(e) % 2 == 0;
}

// A named value: pi and e are real, the imaginary unit and infinity are not; a declared
// constant or variable takes real values, and so does a name bound to no declaration, which
// stands for an unknown (Newton's method differentiates with respect to one).
bool IsRealSymbol(MathObj u) {
    if (ObjType(u) == OBJ_NAME && BindName(u) == OBJ_NAME) {
        return true;
    }
    if (!IsVarObj(u)) {
        return false;
    }
    const int32_t code = SymbolCodeOfBase(u);
    if (code != 0) {
        return code == PI_CODE || code == E_CODE;
    }
    return GetClass(u) <= CLASS_VARIABLE;
}

bool IsKnownRealApplication(MathObj u) {
    MathObj f = Child(u, 0);
    MathObj x = Child(u, 1);
    if (f == nullptr || x == nullptr) {
        return false;
    }
    const int32_t code = IsVarObj(f) ? SymbolCodeOf(f) : 0;
    // The logarithm of a negative number is complex, so a real argument is not enough: ln(x) of a
    // plain variable is refused, ln(x^2) accepted.
    if (code == LN_CODE || code == LOG10_CODE) {
        return IsNonNegativeForDerivative(x);
    }
    return IsRealFunction(code) && IsRealForDerivative(x);
}

// True only where the value is real for every value of the variables in it; false where it
// may not be (a square root of something that may be negative, the imaginary unit, a
// function whose values are not known).
bool IsRealForDerivative(MathObj u) {
    if (u == nullptr) {
        return false;
    }
    switch (ObjType(u)) {
    case OBJ_INT:
    case OBJ_REAL:
    case OBJ_NUM_TEXT:
    case OBJ_ABS:
        return true;
    case OBJ_VAR:
    case OBJ_NAME:
    case OBJ_SUBSCRIPT:
        return IsRealSymbol(u);
    case OBJ_PATTERN:
        return GetClass(u) <= CLASS_VARIABLE;
    case OBJ_SUM:
    case OBJ_PRODUCT:
    case OBJ_QUOTIENT:
    case OBJ_NEG:
    case OBJ_PAREN:
        return AllChildrenKnownReal(u);
    case OBJ_SQRT:
        return IsNonNegativeForDerivative(Child(u, 0));
    case OBJ_NTH_ROOT:
        // An odd index keeps the root of a real number real, as the cube root of -8 is -2;
        // otherwise the radicand must be at least 0.
        return IsNonNegativeForDerivative(Child(u, 0)) ||
               (IsRealForDerivative(Child(u, 0)) && Child(u, 1) != nullptr &&
                ObjType(Child(u, 1)) == OBJ_INT && IntObjValue(Child(u, 1)) % 2 != 0);
    case OBJ_POWER:
        // A real base and exponent are not enough, as (-1)^(1/2) is imaginary: the exponent must
        // be an integer or the base at least 0.
        return AllChildrenKnownReal(u) &&
               (IsIntegerExponent(Child(u, 1)) || IsNonNegativeForDerivative(Child(u, 0)));
    case OBJ_APPLY:
        return IsKnownRealApplication(u);
    default:
        return false;
    }
}

// True only where the value is real and at least 0 for every value of the variables in it.
bool IsNonNegativeForDerivative(MathObj u) {
    if (u == nullptr) {
        return false;
    }
    switch (ObjType(u)) {
    case OBJ_INT:
        return IntObjValue(u) >= 0;
    case OBJ_REAL:
        return RealObjValue(u) >= 0;
    case OBJ_ABS:
        return true;
    case OBJ_VAR:
    case OBJ_NAME: {
        const int32_t code = IsVarObj(u) ? SymbolCodeOf(u) : 0;
        return code == PI_CODE || code == E_CODE;
    }
    case OBJ_SUM:
    case OBJ_PRODUCT:
    case OBJ_QUOTIENT:
    case OBJ_PAREN:
        return AllChildrenKnownNonNegative(u);
    case OBJ_SQRT:
        return IsNonNegativeForDerivative(Child(u, 0));
    case OBJ_NTH_ROOT:
    case OBJ_POWER:
        // Being real does not settle the sign, since an odd root or power of a negative number is
        // negative. So x^2 passes through its even exponent, while x^3 and the cube root of x do
        // not.
        return IsRealForDerivative(u) &&
               (IsNonNegativeForDerivative(Child(u, 0)) ||
                (ObjType(u) == OBJ_POWER && IsEvenIntegerExponent(Child(u, 1))));
    case OBJ_APPLY: {
        MathObj f = Child(u, 0);
        const int32_t code = IsVarObj(f) ? SymbolCodeOf(f) : 0;
        return (code == EXP_CODE || code == COSH_CODE) && IsRealForDerivative(Child(u, 1));
    }
    default:
        return false;
    }
}

// |u|' = sign(u) u', which holds only where u is real: a u that may take complex values
// leaves the derivative as written.
MathObj DerivAbs(OwnedObj op, OwnedObj operand) {
    MathObj u = Child(operand.get(), 0);
    if (u == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    // Tested before realness, so that a constant which may be complex still gives 0.
    if (IsConstantWrt(u, nullptr)) {
        return NewZeroObj();
    }
    if (!IsRealForDerivative(u)) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    // The branches are D[u] for u > 0 and -D[u] for u < 0. Neither covers u = 0, where |u| need
    // not have a derivative.
    OwnedObj du(DCopy(op.get(), u));
    OwnedObj minus(NewNegObj(DupObj(du.get())));
    OwnedObj above(BuildNode(NewBinaryObj, OBJ_GREATER, OwnCopy(u), OwnNew(NewZeroObj())));
    OwnedObj below(BuildNode(NewBinaryObj, OBJ_LESS, OwnCopy(u), OwnNew(NewZeroObj())));
    MathObj v1 = du.release();
    MathObj c1 = above.release();
    MathObj v2 = minus.release();
    return Simplify(NewPiecewise2Obj(v1, c1, v2, below.release()));
}

// For an operator with a variable q, q itself gives 1 and a variable independent of it 0.
// Otherwise a constant gives 0 and the rest, such as a variable that may depend on q, stays as
// written. OperatorVariable can throw, so a bad operator may surface only when the recursion
// reaches a leaf.
MathObj DerivVariable(OwnedObj op, OwnedObj operand) {
    if (!IsDOperator(op.get())) {
        MathObj q = OperatorVariable(op.get());
        if (SameObj(operand.get(), q)) {
            return NewOneObj();
        }
        if (IsVarObj(operand.get()) && IndependentVars(q, operand.get())) {
            return NewZeroObj();
        }
    }
    if (IsConstantWrt(operand.get(), nullptr)) {
        return NewZeroObj();
    }
    return Unevaluated(std::move(op), std::move(operand));
}

MathObj DerivName(OwnedObj op, OwnedObj operand) {
    if (BindName(operand.get()) == OBJ_VAR) {
        return DerivVariable(std::move(op), std::move(operand));
    }
    return Unevaluated(std::move(op), std::move(operand));
}

// A subscripted letter that is a variable is treated as one. Otherwise only the base is
// differentiated, u_k giving D[u]_k, provided the subscript is constant for the operator.
MathObj DerivSubscript(OwnedObj op, OwnedObj operand) {
    if (IsVarObj(operand.get())) {
        return DerivVariable(std::move(op), std::move(operand));
    }
    MathObj base = Child(operand.get(), 0);
    MathObj s = Child(operand.get(), 1);
    if (base == nullptr || s == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    MathObj var = IsDOperator(op.get()) ? nullptr : Child(op.get(), 0);
    if (!IsConstantWrt(s, var)) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    SetSubObj(operand.get(), 0, D(op.get(), DetachSubObj(operand.get(), 0)));
    return operand.release();
}

// Here the operator's variable is checked by class alone, without the IsVarObj test of
// OperatorVariable. A letter that does not match it gives 0 only if its class is CLASS_CONSTANT.
MathObj DerivPatternLetter(OwnedObj op, OwnedObj operand) {
    if (!IsDOperator(op.get())) {
        MathObj q = Child(op.get(), 0);
        if (q == nullptr || GetClass(q) != CLASS_VARIABLE) {
            ThrowErrorObj(BadPartialDerivError, op.get());
        }
        if (SameObj(operand.get(), q)) {
            return NewOneObj();
        }
    }
    if (GetClass(operand.get()) == CLASS_CONSTANT) {
        return NewZeroObj();
    }
    return Unevaluated(std::move(op), std::move(operand));
}

MathObj DerivPlaceholder(OwnedObj, OwnedObj operand) {
    return operand.release();
}

MathObj DerivParen(OwnedObj op, OwnedObj operand) {
    if (Child(operand.get(), 0) == nullptr) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    OwnedObj inner(DetachSubObj(operand.get(), 0));
    operand.reset();
    return Unevaluated(std::move(op), std::move(inner));
}

// The plain operator cancels an integral of one or two slots and gives back slot 0. With more
// slots, or an operator that has a variable, everything stays as written.
MathObj DerivIntegral(OwnedObj op, OwnedObj operand) {
    const int32_t n = SubObjCount(operand.get());
    if (IsDOperator(op.get()) && (n == 1 || n == 2) && Child(operand.get(), 0) != nullptr) {
        return DetachSubObj(operand.get(), 0);
    }
    return Unevaluated(std::move(op), std::move(operand));
}

// Logarithmic derivative: the product times the sum of (D f) / f over the same index, with D f
// left unevaluated. f is slot 0 and the other slots are copied to the summation sign, so 4 slots
// give a sign with 3.
MathObj DerivIndexProduct(OwnedObj op, OwnedObj operand) {
    MathObj f = Child(operand.get(), 0);
    const int32_t n = SubObjCount(operand.get());
    if (f == nullptr || n < 2) {
        return Unevaluated(std::move(op), std::move(operand));
    }
    OwnedObj s(NewNaryObj(OBJ_SUMMATION, n - 1));
    for (int32_t i = 1; i < n; ++i) {
        if (GetSubObj(operand.get(), i) != nullptr) {
            SetSubObj(s.get(), i - 1, DupObj(GetSubObj(operand.get(), i)));
        }
    }
    OwnedObj opF(BuildNode(NewProductObj, OwnCopy(op.get()), OwnCopy(f)));
    OwnedObj ratio(BuildNode(NewQuotientObj, std::move(opF), OwnCopy(f)));
    MathObj whole = operand.release();
    MathObj sum = s.release();
    return NewProduct3Obj(whole, sum, ratio.release());
}

MathObj DerivRelation(OwnedObj op, OwnedObj operand) {
    // Not thrown: the derivative stays as written and the computation goes on.
    (void)ReportErrorObj(CantTakeDerivativeError, operand.get());
    return Unevaluated(std::move(op), std::move(operand));
}

// NOLINTNEXTLINE(readability-identifier-naming): an established name
constexpr TypeTable<Rule> DerivTable =
    TypeTable<Rule>(Unevaluated)
        .set({OBJ_SUM}, DerivSum)
        .set({OBJ_NEG}, DerivNegation)
        .set({OBJ_PRODUCT}, DerivProduct)
        .set({OBJ_QUOTIENT}, DerivQuotient)
        .set({OBJ_SQRT}, DerivSqrt)
        .set({OBJ_NTH_ROOT}, DerivRoot)
        .set({OBJ_POWER}, DerivPower)
        .set({OBJ_APPLY}, DerivApplication)
        .set({OBJ_ABS}, DerivAbs)
        .set({OBJ_SUBSCRIPT}, DerivSubscript)
        .set({OBJ_VAR}, DerivVariable)
        .set({OBJ_NAME}, DerivName)
        .set({OBJ_PATTERN}, DerivPatternLetter)
        .set({OBJ_INT, OBJ_NUM_TEXT, OBJ_REAL, OBJ_SUMMATION}, DerivZero)
        .set({OBJ_PLACEHOLDER}, DerivPlaceholder)
        .set({OBJ_PAREN}, DerivParen)
        .set({OBJ_INTEGRAL}, DerivIntegral)
        .set({OBJ_INDEX_PRODUCT}, DerivIndexProduct)
        .set({OBJ_LESS, OBJ_EQUAL, OBJ_GREATER, OBJ_LESS_EQUAL, OBJ_NOT_EQUAL, OBJ_GREATER_EQUAL},
             DerivRelation);

} // namespace

// Consumes request. If it does not have exactly two filled slots, it is returned unchanged, so the
// result can be request itself. The type of request and the kind of operator are not checked; the
// operand's type alone picks the rule.
MathObj DerivativeObj(MathObj request) {
    if (request == nullptr || SubObjCount(request) != 2 || GetSubObj(request, 0) == nullptr ||
        GetSubObj(request, 1) == nullptr) {
        return request;
    }
    OwnedObj op(DetachSubObj(request, 0));
    OwnedObj operand(DetachSubObj(request, 1));
    DisposeObj(request);
    return DerivTable[ObjType(operand.get())](std::move(op), std::move(operand));
}

bool IsDerivOperator(MathObj obj) {
    return obj != nullptr && (ObjType(obj) == OBJ_DERIV_OP || IsDifferentialD(obj));
}

// Chain rule f'(u) D[u]: sin(x^2) gives cos(x^2) D[x^2]. Both arguments are owned at once, so
// every path frees or returns them. The argument is simplified in place first, so a function for
// which FunctionDerivative gives null comes back with its argument simplified.
MathObj DerivativeOfFunction(MathObj op, MathObj call, int32_t code) {
    OwnedObj ownedOp(op);
    OwnedObj ownedCall(call);
    MathObj argument = Child(call, 1);
    if (argument == nullptr) {
        return Unevaluated(std::move(ownedOp), std::move(ownedCall));
    }
    SetSubObj(call, 1, SimpOne(DetachSubObj(call, 1)));
    MathObj u = GetSubObj(call, 1);
    OwnedObj derivative(FunctionDerivative(code, u));
    if (derivative == nullptr) {
        return Unevaluated(std::move(ownedOp), std::move(ownedCall));
    }
    OwnedObj du(DCopy(op, u));
    MathObj first = derivative.release();
    return NewProductObj(first, du.release());
}

} // namespace qv
