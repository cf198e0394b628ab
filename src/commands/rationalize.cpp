#include "commands/rationalize.h"

#include "base/command_codes.h"
#include "math/command_dispatcher.h"
#include "math/expand.h"
#include "math/manip_driver.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {

namespace {

bool IsSqrt(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_SQRT;
}

bool IsRootOrNegatedRoot(MathObj obj) {
    return IsSqrt(obj) || (IsNegation(obj) && IsSqrt(GetSubObj(obj, 0)));
}

// A square root, an object of two or more children one of which is a square root, or the
// negation of either.
bool HoldsSquareRoot(MathObj term) {
    if (IsNegation(term)) {
        term = GetSubObj(term, 0);
    }
    if (IsSqrt(term)) {
        return true;
    }
    if (SubObjCount(term) < 2) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(term); ++i) {
        if (IsSqrt(GetSubObj(term, i))) {
            return true;
        }
    }
    return false;
}

// A copy of the sum with the sign of every term that holds a square root flipped.
MathObj Conjugate(MathObj sum) {
    OwnedObj m(DupObj(sum));
    for (int32_t i = 0; i < SubObjCount(m.get()); ++i) {
        MathObj t = GetSubObj(m.get(), i);
        if (!HoldsSquareRoot(t)) {
            continue;
        }
        MathObj term = DetachSubObj(m.get(), i);
        if (IsNegation(term)) {
            MathObj inner = DetachSubObj(term, 0);
            DisposeObj(term);
            SetSubObj(m.get(), i, inner);
        } else {
            SetSubObj(m.get(), i, NewNegObj(term));
        }
    }
    return m.release();
}

// (n m) / (d m); m is consumed.
MathObj TimesOver(MathObj n, MathObj d, MathObj m) {
    OwnedObj multiplier(m);
    MathObj top = NewProductObj(DupObj(n), DupObj(m));
    OwnedObj ownedTop(top);
    MathObj below = NewProductObj(DupObj(d), multiplier.release());
    return NewQuotientObj(ownedTop.release(), below);
}

MathObj MultiplyByOneTries(MathObj obj, int32_t retries) {
    if (ObjType(obj) != OBJ_QUOTIENT || SubObjCount(obj) != 2 || Child(obj, 0) == nullptr ||
        Child(obj, 1) == nullptr) {
        return obj;
    }
    OwnedObj owned(obj);
    const OwnedObj n(DetachSubObj(obj, 0));
    const OwnedObj d(DetachSubObj(obj, 1));
    MathObj den = d.get();
    if (IsImaginaryUnit(den)) {
        return NewQuotientObj(DupObj(n.get()), DupObj(den));
    }
    if (ObjType(den) == OBJ_SUM) {
        return TimesOver(n.get(), den, Conjugate(den));
    }
    if (IsRootOrNegatedRoot(den)) {
        return TimesOver(n.get(), den, DupObj(den));
    }
    // A denominator that keeps its form after simplifying would be tried without end; after a
    // few tries the quotient stays as it is.
    const bool retry = ObjType(den) == OBJ_PRODUCT || IsNegation(den);
    if (retry && retries < MAX_MULTIPLY_BY_ONE_RETRIES) {
        MathObj top = Simplify(Simplify(DupObj(n.get())));
        OwnedObj ownedTop(top);
        MathObj below = Simplify(Simplify(DupObj(den)));
        return MultiplyByOneTries(NewQuotientObj(ownedTop.release(), below), retries + 1);
    }
    return NewQuotientObj(DupObj(n.get()), DupObj(den));
}

} // namespace

MathObj MultiplyByOne(MathObj obj) {
    return MultiplyByOneTries(obj, 0);
}

void RationalizeDenominator() {
    ApplyToSelections(MultiplyByOne, STEP_MULTIPLY_BY_ONE);
    for (const CommandCode code :
         {CMD_SELECT_RELATION, CMD_SELECT_FIRST, CMD_SELECT_NEXT, CMD_SELECT_IN}) {
        DoCommand(code);
    }
    ApplyToSelections(ExpandOne, STEP_EXPAND);
    ApplyToSelections(Simplify, STEP_SIMPLIFY);
}

} // namespace qv
