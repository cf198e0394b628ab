#include "commands/limit_macros.h"

#include <cmath>
#include <optional>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/manip_macros.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/equiv.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "x11/alert.h"

namespace qv {

namespace {

constexpr const char* LHR_VARIABLE_NAME = "LHRVar";

constexpr int32_t LIMIT_VARIABLE = 0;
constexpr int32_t LIMIT_POINT = 1;
constexpr int32_t LIMIT_EXPRESSION = 2;

bool IsLimit(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_LIMIT && SubObjCount(obj) == 3 &&
           Child(obj, LIMIT_VARIABLE) != nullptr && Child(obj, LIMIT_POINT) != nullptr &&
           Child(obj, LIMIT_EXPRESSION) != nullptr;
}

// The index of the one factor of a product that varies with x, the others constant; -1 when
// there is none or more than one.
int32_t VaryingFactor(MathObj product, MathObj x) {
    int32_t varying = -1;
    for (int32_t i = 0; i < SubObjCount(product); ++i) {
        MathObj factor = Child(product, i);
        if (factor == nullptr) {
            return -1;
        }
        if (IsConstantWrt(factor, x)) {
            continue;
        }
        if (varying >= 0) {
            return -1;
        }
        varying = i;
    }
    return varying;
}

// The quotient in expr the rule works on: expr itself, or the one factor of a product that
// varies with x (the others constant factors), or what a negation holds. 2*x/|x| is read as
// 2 times x/|x|: a constant factor must not keep the rule from the quotient.
MathObj QuotientIn(MathObj expr, MathObj x) {
    if (expr == nullptr) {
        return nullptr;
    }
    if (ObjType(expr) == OBJ_QUOTIENT) {
        return SubObjCount(expr) == 2 && Child(expr, 0) != nullptr && Child(expr, 1) != nullptr
                   ? expr
                   : nullptr;
    }
    if (x == nullptr || !IsVarObj(x)) {
        return nullptr;
    }
    if (ObjType(expr) == OBJ_NEG || ObjType(expr) == OBJ_PAREN) {
        return SubObjCount(expr) == 1 ? QuotientIn(Child(expr, 0), x) : nullptr;
    }
    if (ObjType(expr) != OBJ_PRODUCT) {
        return nullptr;
    }
    const int32_t varying = VaryingFactor(expr, x);
    return varying >= 0 ? QuotientIn(Child(expr, varying), x) : nullptr;
}

// The limit's quotient, or null.
MathObj LimitQuotient(MathObj limit) {
    if (!IsLimit(limit)) {
        return nullptr;
    }
    return QuotientIn(GetSubObj(limit, LIMIT_EXPRESSION), GetSubObj(limit, LIMIT_VARIABLE));
}

// From the limit's expression, selected, the selection moves into the quotient the rule
// works on, its numerator and denominator. Past a negation or constant factors in front,
// which must not change what is factored (In on 5 (x^2 - 1)/(x - 1) selects the 5), the two
// are selected as In selects them in a quotient. False when nothing is selected afterwards.
bool SelectQuotientParts(MathObj limit) {
    MathObj quotient = LimitQuotient(limit);
    if (quotient == nullptr || quotient == GetSubObj(limit, LIMIT_EXPRESSION)) {
        return RunSelectionMoves({CMD_SELECT_IN});
    }
    UnselectAll();
    SelectAdd(GetSubObj(quotient, 0), SEL_WHOLE);
    SelectAdd(GetSubObj(quotient, 1), SEL_WHOLE);
    return RunSelectionMoves({});
}

// part with the point put in for x, simplified, expanded and simplified again.
OwnedObj AtPoint(MathObj part, MathObj x, MathObj point) {
    MathObj put = ReplaceAllObj(DupObj(part), x, point);
    return OwnedObj(Simplify(ExpandOne(Simplify(put))));
}

struct QuotientAtPoint {
    OwnedObj top;
    OwnedObj bottom;
};

QuotientAtPoint ValuesAtPoint(MathObj limit, MathObj quotient, MathObj x) {
    MathObj point = GetSubObj(limit, LIMIT_POINT);
    return {AtPoint(GetSubObj(quotient, 0), x, point), AtPoint(GetSubObj(quotient, 1), x, point)};
}

bool IsInfinite(MathObj obj) {
    return obj != nullptr && IsInfinitySymbol(obj);
}

// The derivative in x, expanded and simplified.
MathObj Slope(MathObj f, MathObj x) {
    MathObj slope = DerivativeWrt(f, x);
    if (slope == nullptr) {
        return NewZeroObj();
    }
    return Simplify(ExpandOne(slope));
}

// The derivative of f in x, taken in a name of its own: x may have a definition in force (a
// working statement x = 2) that makes it a constant, while the limit runs over x whatever
// value it has elsewhere. The name is declared in the current theory when it is not yet.
MathObj SlopeInOwnName(MathObj f, MathObj x) {
    MathObj theory = _curTheory;
    MathObj decl = theory != nullptr ? FindDecl(theory, LHR_VARIABLE_NAME) : nullptr;
    if (theory != nullptr && decl == nullptr) {
        decl = DeclareVar(LHR_VARIABLE_NAME, CLASS_VARIABLE, theory);
        RefreshNotebook();
    }
    if (decl == nullptr || DeclKind(decl) != CLASS_VARIABLE) {
        return Slope(f, x);
    }
    const OwnedObj own(NewVarObj(decl));
    const OwnedObj inOwn(ReplaceAllObj(DupObj(f), x, own.get()));
    return ReplaceAllObj(Slope(inOwn.get(), own.get()), own.get(), x);
}

// LHRVar declared in the theory of the selected limit before the first step runs, with the
// knowledge rebuilt: a name declared half-way through a step has no knowledge yet, and the
// first run in a notebook would differ from the next.
void DeclareOwnName(MathObj limit) {
    MathObj theory = TheoryOf(limit);
    if (theory == nullptr || FindDecl(theory, LHR_VARIABLE_NAME) != nullptr) {
        return;
    }
    (void)DeclareVar(LHR_VARIABLE_NAME, CLASS_VARIABLE, theory);
    RebuildKnowledge(theory);
    RefreshNotebook();
}

MathObj SimplifyStep(MathObj obj) {
    return SimplifyForCommand(obj);
}

// The quotient's denominator with the point put in is 0 or infinite.
bool DenominatorVanishes(MathObj limit) {
    MathObj quotient = LimitQuotient(limit);
    if (quotient == nullptr) {
        return false;
    }
    const OwnedObj bottom(
        Simplify(ReplaceAllObj(DupObj(GetSubObj(quotient, 1)), GetSubObj(limit, LIMIT_VARIABLE),
                               GetSubObj(limit, LIMIT_POINT))));
    if (IsInfinite(bottom.get())) {
        return true;
    }
    const std::optional<NumericScalar> value = TryNumericScalar(bottom.get());
    return value.has_value() && value->re == 0 && value->im == 0;
}

// The variable the quotient is taken in: the limit's own, which the limit runs over whatever
// value it has elsewhere (a working statement x = 5 above it, or another variable of the
// quotient whose evaluation fails first). Only a limit without a variable of its own falls
// back to the one evaluation fails at.
MathObj QuotientVariable(MathObj limit, MathObj quotient) {
    MathObj own = GetSubObj(limit, LIMIT_VARIABLE);
    if (own != nullptr && IsVarObj(own)) {
        return own;
    }
    return CalcFailingVar(quotient);
}

// A quotient whose denominator goes to 0 at the point while its numerator goes to a number
// that is not 0: the quotient grows without bound and no rule gives it a value.
bool IsUnbounded(MathObj limit) {
    MathObj quotient = LimitQuotient(limit);
    MathObj x = quotient != nullptr ? QuotientVariable(limit, quotient) : nullptr;
    if (x == nullptr) {
        return false;
    }
    const OwnedObj variable(DupObj(x));
    const QuotientAtPoint at = ValuesAtPoint(limit, quotient, variable.get());
    if (!IsZeroObj(at.bottom.get()) || IsZeroObj(at.top.get()) || IsInfinite(at.top.get())) {
        return false;
    }
    const std::optional<NumericScalar> top = TryNumericScalar(at.top.get());
    return top.has_value() && std::isfinite(top->re) && std::isfinite(top->im);
}

bool HasUndefinedPart(MathObj obj) {
    bool undefined = false;
    ForEachObj(obj, [&undefined](MathObj o) { undefined = undefined || IsPlaceholderObj(o); });
    return undefined;
}

// The limit's expression with the point put in has no value (it simplifies to one with an
// undefined part): x/|x| at 0 by l'Hopital's rule comes to 1/(0/|0|).
bool HasNoValueAtPoint(MathObj limit) {
    if (!IsLimit(limit)) {
        return false;
    }
    const OwnedObj value(Simplify(LimitViaFactor(DupObj(limit))));
    return HasUndefinedPart(value.get());
}

} // namespace

bool IsDeterminate(MathObj limit) {
    MathObj quotient = LimitQuotient(limit);
    if (quotient == nullptr) {
        return false;
    }
    MathObj x = QuotientVariable(limit, quotient);
    // Nothing keeps the quotient from being evaluated, so it has its value.
    if (x == nullptr) {
        return true;
    }
    const OwnedObj variable(DupObj(x));
    const QuotientAtPoint at = ValuesAtPoint(limit, quotient, variable.get());
    if (IsZeroObj(at.bottom.get())) {
        return false;
    }
    if (IsInfinite(at.top.get()) && IsInfinite(at.bottom.get())) {
        return false;
    }
    if (IsZeroObj(at.top.get())) {
        return !IsInfinite(at.bottom.get());
    }
    return true;
}

MathObj LimitViaLHopital(MathObj limit) {
    OwnedObj owned(limit);
    MathObj quotient = LimitQuotient(limit);
    if (quotient == nullptr) {
        return owned.release();
    }
    MathObj x = QuotientVariable(limit, quotient);
    // Without a variable the quotient has its value: there is no form to resolve.
    if (x == nullptr) {
        return owned.release();
    }
    const OwnedObj variable(DupObj(x));
    const QuotientAtPoint at = ValuesAtPoint(limit, quotient, variable.get());
    const bool zeros = IsZeroObj(at.top.get()) && IsZeroObj(at.bottom.get());
    const bool infinities = IsInfinite(at.top.get()) && IsInfinite(at.bottom.get());
    if (!zeros && !infinities) {
        return owned.release();
    }
    OwnedObj top(SlopeInOwnName(GetSubObj(quotient, 0), variable.get()));
    OwnedObj bottom(SlopeInOwnName(GetSubObj(quotient, 1), variable.get()));
    OwnedObj result(DupObj(limit));
    // The copy's quotient lies where the limit's does; its constant factors stay around it.
    MathObj replaced = LimitQuotient(result.get());
    if (replaced == nullptr) {
        return owned.release();
    }
    MathObj slopes = BuildNode(NewQuotientObj, std::move(top), std::move(bottom));
    if (replaced == GetSubObj(result.get(), LIMIT_EXPRESSION)) {
        SetSubObj(result.get(), LIMIT_EXPRESSION, slopes);
    } else {
        SetSubObj(ParentOf(replaced), IndexInParent(replaced), slopes);
    }
    return result.release();
}

MathObj LimitViaFactor(MathObj limit) {
    OwnedObj owned(limit);
    if (!IsLimit(limit)) {
        // A derivation replayed on a changed source has no one to tell: its error is kept.
        if (_replayingSteps) {
            xThrowError(NotGoodLimitFormError);
        }
        (void)xInfoAlert(NotGoodLimitFormError);
        return owned.release();
    }
    return ReplaceAllObj(DupObj(GetSubObj(limit, LIMIT_EXPRESSION)),
                         GetSubObj(limit, LIMIT_VARIABLE), GetSubObj(limit, LIMIT_POINT));
}

void LimitLHopitalCommand() {
    if (!IsLimit(FirstSelected())) {
        (void)xInfoAlert(NotGoodLimitFormError);
        return;
    }
    // A number over 0 is no form the rule applies to: said rather than left without a word.
    if (IsUnbounded(FirstSelected())) {
        (void)xInfoAlert(LimitUnboundedError);
        return;
    }
    DeclareOwnName(FirstSelected());
    ApplyToSelections(LimitViaLHopital, STEP_LIMIT_VIA_LHOPITAL);
    for (int applied = 1; !IsDeterminate(FirstSelected()); ++applied) {
        if (IsUnbounded(FirstSelected())) {
            (void)xInfoAlert(LimitUnboundedError);
            return;
        }
        if (applied == LHOPITAL_MAX_STEPS) {
            (void)xInfoAlert(LimitIndeterminateError);
            return;
        }
        ApplyToSelections(LimitViaLHopital, STEP_LIMIT_VIA_LHOPITAL);
    }
    // Putting the point in gives no value: no conclusion such as L = 1/? is drawn.
    if (HasNoValueAtPoint(FirstSelected())) {
        (void)xInfoAlert(LimitNoValueError);
        return;
    }
    ApplyToSelections(LimitViaFactor, STEP_LIMIT_VIA_FACTOR);
    ApplyToSelections(SimplifyStep, STEP_SIMPLIFY);
}

void LimitFactorCommand() {
    MathObj selected = FirstSelected();
    if (!IsLimit(selected) || ObjType(GetSubObj(selected, LIMIT_EXPRESSION)) == OBJ_PIECEWISE) {
        (void)xInfoAlert(NotGoodLimitFormError);
        return;
    }
    if (!RunSelectionMoves({CMD_SELECT_FIRST, CMD_SELECT_NEXT, CMD_SELECT_NEXT}) ||
        !SelectQuotientParts(selected)) {
        return;
    }
    ApplyToSelections(FactorOverReals, STEP_FACTOR_OVER_REALS);
    if (!RunSelectionMoves({CMD_SELECT_ROW, CMD_SELECT_IN, CMD_SELECT_FIRST, CMD_SELECT_NEXT,
                            CMD_SELECT_FIRST, CMD_SELECT_NEXT, CMD_SELECT_NEXT})) {
        return;
    }
    ApplyToSelections(SimplifyStep, STEP_SIMPLIFY);
    if (!RunSelectionMoves({CMD_SELECT_ROW, CMD_SELECT_IN, CMD_SELECT_FIRST, CMD_SELECT_NEXT})) {
        return;
    }
    MathObj limit = FirstSelected();
    if (!IsLimit(limit)) {
        return;
    }
    if (DenominatorVanishes(limit)) {
        (void)xInfoAlert(IsUnbounded(limit) ? LimitUnboundedError : LimitNoValueError);
        return;
    }
    if (HasNoValueAtPoint(limit)) {
        (void)xInfoAlert(LimitNoValueError);
        return;
    }
    ApplyToSelections(LimitViaFactor, STEP_LIMIT_VIA_FACTOR);
    MathObj value = FirstSelected();
    if (value != nullptr && ObjType(value) == OBJ_QUOTIENT) {
        if (!RunSelectionMoves({CMD_SELECT_IN})) {
            return;
        }
        ApplyToSelections(ExpandOne, STEP_EXPAND);
        if (!RunSelectionMoves({CMD_SELECT_ROW, CMD_SELECT_ROW, CMD_SELECT_IN, CMD_SELECT_FIRST,
                                CMD_SELECT_NEXT})) {
            return;
        }
    }
    ApplyToSelections(SimplifyStep, STEP_SIMPLIFY);
    ApplyToSelections(SimplifyStep, STEP_SIMPLIFY);
}

} // namespace qv
