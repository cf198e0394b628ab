#pragma once

// Integration by substitution: a command on an expression selected inside an integral that
// makes the selected row into a conclusion holding the integral in a new variable, and the
// replay of its step.

#include "math/forward.h"
#include "math/store.h"
#include "notebook/selection.h"

namespace qv {

struct StepNode;

// What a substitution needs, worked out before anything changes.
struct SubstPlan {
    // The integral around the selection (borrowed).
    MathObj integral = nullptr;
    // The variable of integration x, the selected expression g, the new name w, the
    // equation w = g and the integrand in w.
    OwnedObj variable;
    OwnedObj selected;
    OwnedObj name;
    OwnedObj equation;
    OwnedObj integrand;
};

// The names tried for the new variable, in order.
constexpr const char* SUBST_NAMES[] = {"u", "v", "w", "r", "s", "U", "V", "W", "R", "S"};

// Works out the substitution for the first entry. The first name that is no function and does
// not occur in the integrand is taken; one not declared yet is declared as a variable in the
// row's theory, and stays so. Throws 66253 (naming the equation w = g where there is one)
// when the entry is not inside an integral, the integral has no variable, g does not change
// with it, no name is free or x remains after the substitution; 66251 for an integral with
// one limit only.
[[nodiscard]] SubstPlan PrepareSubst(const SelRec* entries);
// Integration by substitution of the integral around the first entry, as PrepareSubst works
// it out: the integral becomes the integral in w evaluated at w = g (and that between the
// limits in x for a definite one), simplified. Answers the object now standing in the
// integral's place; throws as PrepareSubst.
MathObj DoSubst(const SelRec* entries);
// The integration-by-substitution command on the current selection.
void IntBySubstCommand();
// The replay of an integration-by-substitution step: its first selection record located
// again.
void ReIntBySubst(MathObj conclusion, const StepNode& step);

} // namespace qv
