/*
 * Rewrites an integral over x as one over a new variable w, where w = g and g is the selected
 * expression. PrepareSubst does the algebra on copies and reports failure by throwing, so DoSubst
 * touches the tree only once a complete plan exists. DoSubst then wraps the new integral in
 * evaluation bars, simplifies it and puts it in the old one's place. The command and the replay
 * both pass DoSubst to the frame shared with integration by parts.
 */
#include "commands/integrate_by_subst.h"

#include <string>
#include <string_view>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/integrate_by_parts.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/notebook.h"
#include "x11/key_codes.h"

namespace qv {

namespace {

// The walk starts at the parent, so a selected integral is not its own answer: only one enclosing
// it counts.
MathObj IntegralAround(MathObj selected) {
    for (MathObj o = ParentOf(selected); o != nullptr && !IsRowObj(o); o = ParentOf(o)) {
        if (ObjType(o) == OBJ_INTEGRAL) {
            return o;
        }
    }
    ThrowErrorObj(IntByUSubSelError, selected);
}

bool NameOccurs(MathObj expr, std::string_view name) {
    bool found = false;
    ForEachObj(expr, [&found, name](MathObj o) {
        if (found) {
            return;
        }
        if (ObjType(o) == OBJ_NAME) {
            found = ObjText(o) == name;
        } else if (ObjType(o) == OBJ_VAR) {
            // A variable is matched through its declaration's name; one without a declaration
            // matches nothing.
            MathObj decl = getvardef(o);
            found = decl != nullptr && DeclName(decl) == name;
        }
    });
    return found;
}

// The variable for the first free name, declared in theory when it is not yet; null when
// every name is a function or occurs in the integrand.
MathObj FreeName(MathObj theory, MathObj integrand) {
    for (const char* name : SUBST_NAMES) {
        MathObj decl = FindDecl(theory, name);
        if (decl != nullptr && DeclKind(decl) == CLASS_FUNCTION) {
            continue;
        }
        if (NameOccurs(integrand, name)) {
            continue;
        }
        // A variable already declared is reused as long as the integrand does not contain it.
        if (decl == nullptr) {
            decl = DeclareVar(name, CLASS_VARIABLE, theory);
            RefreshNotebook();
        }
        return NewVarObj(decl);
    }
    return nullptr;
}

// The equation as the offending object of an error, when there is one.
[[noreturn]] void SubstFails(const SubstPlan& plan) {
    if (plan.equation != nullptr) {
        ThrowErrorObj(IntByUSubSelError, plan.equation.get());
    }
    ThrowErrorObj(IntByUSubSelError, plan.integral);
}

} // namespace

SubstPlan PrepareSubst(const SelRec* entries) {
    SubstPlan plan;
    if (entries[0].obj == nullptr) {
        xThrowError(IntByUSubSelError);
    }
    plan.integral = IntegralAround(entries[0].obj);
    // An integral with one limit has no second one to evaluate the result at.
    if (SubObjCount(plan.integral) == 2) {
        ThrowErrorObj(BadIntByParts2Error, plan.integral);
    }
    plan.selected.reset(ExtractSelPart(entries[0].obj, entries[0].pos, /*forManipulation=*/false));
    MathObj integrand = Child(plan.integral, 0);
    if (plan.selected == nullptr || integrand == nullptr) {
        SubstFails(plan);
    }
    plan.name.reset(FreeName(TheoryOf(plan.integral), integrand));
    if (plan.name == nullptr) {
        SubstFails(plan);
    }
    // Built before the remaining checks so that SubstFails can name the equation from here on.
    plan.equation.reset(
        BuildNode(NewEqualObj, OwnCopy(plan.name.get()), OwnCopy(plan.selected.get())));
    MathObj x = FindIntegrationVar(integrand);
    if (x == nullptr) {
        SubstFails(plan);
    }
    plan.variable.reset(DupObj(x));
    // d x becomes d w / g', g' the slope of g in x: every d turns into (d w / g') / x.
    const OwnedObj slope(DerivativeWrt(plan.selected.get(), x));
    if (slope == nullptr) {
        SubstFails(plan);
    }
    OwnedObj dw(
        BuildNode(NewQuotientObj,
                  OwnNew(BuildNode(NewProductObj, OwnNew(SpecialSymbolObj(DIFFERENTIAL_CODE)),
                                   OwnCopy(plan.name.get()))),
                  OwnCopy(slope.get())));
    // The extra division by x cancels the x that follows d. With g = x^2 and w = u, 2 x cos(x^2) d
    // x becomes 2 x cos(x^2) ((d u / (2 x)) / x) x, which simplifies to cos(x^2) d u.
    const OwnedObj perX(BuildNode(NewQuotientObj, std::move(dw), OwnCopy(x)));
    const OwnedObj d(SpecialSymbolObj(DIFFERENTIAL_CODE));
    OwnedObj body(ReplaceAllObj(DupObj(integrand), d.get(), perX.get()));
    // Simplified while g is still written in x, so that the slope can cancel against the
    // integrand; only then does g become w.
    body.reset(Simplify(body.release()));
    body.reset(ReplaceAllObj(body.release(), plan.selected.get(), plan.name.get()));
    body.reset(Simplify(body.release()));
    // Tests for a leftover x: putting w in its place changes the copy only if x still occurs.
    // cos(u) d u stays the same and passes, while x cos(u) d u becomes u cos(u) d u and fails.
    const OwnedObj without(ReplaceAllObj(DupObj(body.get()), plan.variable.get(), plan.name.get()));
    if (!SameObj(without.get(), body.get())) {
        SubstFails(plan);
    }
    plan.integrand = std::move(body);
    return plan;
}

MathObj DoSubst(const SelRec* entries) {
    SubstPlan plan = PrepareSubst(entries);
    MathObj integral = plan.integral;
    OwnedObj inner(NewNaryObj(OBJ_EVAL_BAR, 2));
    SetSubObj(inner.get(), 1, plan.equation.release());
    SetSubObj(inner.get(), 0, NewUnaryObj(OBJ_INTEGRAL, plan.integrand.release()));
    // Three children are the integrand and two limits. The limits are values of x, so their bar
    // goes outside the one that turns w back into g.
    if (SubObjCount(integral) >= 3) {
        OwnedObj outer(NewNaryObj(OBJ_EVAL_BAR, 3));
        Blk(outer.get()).flags |= OBJ_INTEGRAL_BAR;
        SetSubObj(outer.get(), 1, LimitEquation(plan.variable.get(), Child(integral, 1)));
        SetSubObj(outer.get(), 2, LimitEquation(plan.variable.get(), Child(integral, 2)));
        SetSubObj(outer.get(), 0, inner.release());
        inner = std::move(outer);
    }
    MathObj result = SimplifyRepeated(inner.release());
    ReplaceInParent(integral, result);
    return result;
}

void IntBySubstCommand() {
    SelList list{};
    if (!TakeCommandSelection(list)) {
        return;
    }
    { const SubstPlan plan = PrepareSubst(list.data()); }
    // The plan made just before is a trial run: its errors surface before any row becomes a
    // conclusion. It is discarded, and DoSubst works the plan out again on the entries it is
    // given.
    RunIntegralCommand(list, DoSubst, STEP_INT_BY_SUBST);
}

// The new name is chosen afresh on replay, so it depends on the declarations and the integrand at
// that time.
void ReIntBySubst(MathObj conclusion, const StepNode& step) {
    ReplayIntegralStep(conclusion, step, DoSubst);
}

} // namespace qv
