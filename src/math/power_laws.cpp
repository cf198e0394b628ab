#include "math/power_laws.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "math/declarations.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "math/value_range.h"

namespace qv {
namespace {

// The negative base standing for all of them: no small integer or simple fraction.
constexpr double PROBE = -1.37;
constexpr double AGREE = 1e-12;

bool IsWholeConstant(MathObj obj) {
    if (obj == nullptr || ObjType(obj) == OBJ_INT) {
        return true;
    }
    return IsNegation(obj) && ObjType(GetSubObj(obj, 0)) == OBJ_INT;
}

bool IsNumericConstant(MathObj obj) {
    return obj == nullptr || (IsConstantWrt(obj, nullptr) && GetClass(obj) == CLASS_CONSTANT);
}

// Owned parts: copying polls for an interruption, so every part has its owner before the
// next one is made (see BuildNode).
OwnedObj Exponent(MathObj e) {
    return e != nullptr ? OwnCopy(e) : OwnNew(NewOneObj());
}

OwnedObj Probe() {
    return OwnNew(NewRealObj(PROBE));
}

// PROBE^e, owned.
OwnedObj ProbePower(OwnedObj e) {
    return OwnNew(BuildNode(NewPowerObj, Probe(), std::move(e)));
}

// Both defined and equal.
bool Agree(MathObj left, MathObj right) {
    const OwnedObj l(left);
    const OwnedObj r(right);
    const std::optional<NumericScalar> a = TryNumericScalar(l.get());
    const std::optional<NumericScalar> b = TryNumericScalar(r.get());
    if (!a || !b || !std::isfinite(a->re) || !std::isfinite(a->im) || !std::isfinite(b->re) ||
        !std::isfinite(b->im)) {
        return false;
    }
    const double scale = std::max(1.0, std::hypot(a->re, a->im));
    return std::hypot(a->re - b->re, a->im - b->im) <= AGREE * scale;
}

// The law holds for z without a check: z cannot be negative, or both exponents are whole.
bool HoldsWithoutCheck(MathObj z, MathObj a, MathObj b) {
    return (IsWholeConstant(a) && IsWholeConstant(b)) || IsKnownNonNegative(z);
}

// A real base and constant exponents: the law can be checked at the probe.
bool Checkable(MathObj z, MathObj a, MathObj b) {
    return IsKnownReal(z) && IsNumericConstant(a) && IsNumericConstant(b);
}

} // namespace

bool ExponentsMultiply(MathObj z, MathObj a, MathObj b) {
    if (a == nullptr || b == nullptr || IsOneObj(a) || IsOneObj(b) || HoldsWithoutCheck(z, a, b)) {
        return true;
    }
    if (!Checkable(z, a, b)) {
        return false;
    }
    OwnedObj left(BuildNode(NewPowerObj, ProbePower(Exponent(a)), Exponent(b)));
    OwnedObj right(ProbePower(OwnNew(BuildNode(NewProductObj, Exponent(a), Exponent(b)))));
    return Agree(left.release(), right.release());
}

bool ExponentsAdd(MathObj z, MathObj p, MathObj q) {
    if (HoldsWithoutCheck(z, p, q) || IsWholeConstant(p) || IsWholeConstant(q)) {
        return true;
    }
    if (!Checkable(z, p, q)) {
        // Symbolic exponents keep the usual law: x^a x^b = x^(a+b).
        return !IsNumericConstant(p) || !IsNumericConstant(q);
    }
    OwnedObj left(BuildNode(NewProductObj, ProbePower(Exponent(p)), ProbePower(Exponent(q))));
    OwnedObj right(ProbePower(OwnNew(BuildNode(NewSumObj, Exponent(p), Exponent(q)))));
    return Agree(left.release(), right.release());
}

bool BasesMultiply(MathObj u, MathObj v, MathObj g) {
    if (IsWholeConstant(g) || IsKnownNonNegative(u) || IsKnownNonNegative(v)) {
        return true;
    }
    if (!IsKnownReal(u) || !IsKnownReal(v) || !IsNumericConstant(g)) {
        return false;
    }
    // Only two negative bases can break it: (-c)^g (-c)^g against (c^2)^g.
    OwnedObj left(BuildNode(NewProductObj, ProbePower(Exponent(g)), ProbePower(Exponent(g))));
    OwnedObj right(BuildNode(NewPowerObj, OwnNew(NewRealObj(PROBE * PROBE)), Exponent(g)));
    return Agree(left.release(), right.release());
}

bool BasesDivide(MathObj u, MathObj v, MathObj g) {
    if (IsWholeConstant(g) || IsKnownNonNegative(v)) {
        return true;
    }
    if (!IsKnownReal(u) || !IsKnownReal(v)) {
        return false;
    }
    // A base that cannot be positive over a real one: the two logarithms' arguments cancel
    // or the divisor's is 0.
    const std::optional<ValueInterval> top = KnownInterval(u);
    if (top && top->hi <= 0) {
        return true;
    }
    if (!IsNumericConstant(g)) {
        return false;
    }
    // Only a base that may be positive over a negative one can break it: (c / -c)^g against
    // c^g / (-c)^g.
    OwnedObj left(BuildNode(NewPowerObj, OwnNew(NewRealObj(-1)), Exponent(g)));
    OwnedObj right(BuildNode(
        NewQuotientObj, OwnNew(BuildNode(NewPowerObj, OwnNew(NewRealObj(-PROBE)), Exponent(g))),
        ProbePower(Exponent(g))));
    return Agree(left.release(), right.release());
}

} // namespace qv
