/*
 * UndefinedAt walks the whole expression and hands each denominator, and each base under a
 * negative constant exponent, to VanishesAt. That substitutes the value into a copy, simplifies
 * it, and falls back on a numeric test when the result is constant but not visibly zero. For
 * x/(x-1) at 1 the divisor becomes 1-1, hence 0.
 */
#include "math/undefined_at.h"

#include <optional>

#include "math/equiv.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {
namespace {

// A real constant exponent below 0 (x^-1, x^(-1/2)).
bool IsNegativeExponent(MathObj e) {
    if (e == nullptr || !IsConstantWrt(e, nullptr)) {
        return false;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(e);
    return v.has_value() && v->im == 0 && v->re < 0;
}

// The divisor, with var replaced by value, is 0.
bool VanishesAt(MathObj divisor, MathObj var, MathObj value) {
    // A divisor without var is passed over even if it is itself 0, since the value did not cause
    // that.
    if (divisor == nullptr || !Mentions(divisor, var)) {
        return false;
    }
    OwnedObj at(ReplaceAllObj(DupObj(divisor), var, value));
    {
        // The exact form first: a - a is 0 for a symbolic a too.
        const AutoSimplifyForced repeated;
        at.reset(SimplifyRepeated(at.release()));
    }
    if (IsZeroObj(at.get())) {
        return true;
    }
    // A divisor still symbolic after substitution, such as a-1, is undecided and counts as not
    // vanishing.
    if (!IsConstantWrt(at.get(), nullptr)) {
        return false;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(at.get());
    // The comparison is exact, so a tiny rounding residue does not count as 0.
    return v.has_value() && v->re == 0 && v->im == 0;
}

} // namespace

bool Mentions(MathObj expr, MathObj var) {
    bool found = false;
    if (expr != nullptr && var != nullptr) {
        ForEachObj(expr, [&](MathObj o) {
            found = found || (ObjType(o) == ObjType(var) && SameObj(o, var));
        });
    }
    return found;
}

bool UndefinedAt(MathObj expr, MathObj var, MathObj value) {
    if (expr == nullptr || var == nullptr || value == nullptr) {
        return false;
    }
    bool undefined = false;
    ForEachObj(expr, [&](MathObj o) {
        // Once one divisor vanishes, later nodes must not overwrite the result.
        if (undefined || SubObjCount(o) != 2) {
            return;
        }
        if (ObjType(o) == OBJ_QUOTIENT) {
            undefined = VanishesAt(Child(o, 1), var, value);
        } else if (ObjType(o) == OBJ_POWER && IsNegativeExponent(Child(o, 1))) {
            undefined = VanishesAt(Child(o, 0), var, value);
        }
    });
    return undefined;
}

} // namespace qv
