#pragma once

// Substitution: every part of the targets that matches one side of a selected equation is
// replaced by the other side. The sides may hold pattern letters, so an equation such as
// f(?a) = ?a^2 rewrites every application of f. The Substitute command makes conclusions
// that depend on the equations' rows as well as on the targets', and records steps that
// replay it when any of them changes.

#include <cstdint>

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

struct StepNode;

// At most this many equations, and as many targets, take part in one substitution.
constexpr int32_t MAX_SUBST = 32;

// The substitution in use holds the equations (each with its sides without enclosing
// parentheses and the theory of its row), the targets and the direction.

// How many equations are in use.
[[nodiscard]] int32_t SubstEquationCount();
// False: a part matching the left side becomes the right side; true: the other way round.
void SetSubstReverse(bool reverse);
// Empties the equations and the targets.
void ClearSubstArrays();
// Adds an equation (the expression of a statement row); false when MAX_SUBST are in use.
bool AddSubstEquation(MathObj equation);
// Fills the substitution from the current selection: equations that are the expression of a
// statement row become equations, every other entry that covers something becomes a target.
// True when there is no target.
bool CollectSubstSelection();
// The index of the first equation whose matched side matches obj, seen from obj's theory
// (equations of theories off its chain are not seen); -1 when none. A match leaves the
// bindings of its pattern letters set.
[[nodiscard]] int32_t FindSubstEquation(MathObj obj);
// Replaces every part below obj that matches an equation by the equation's other side
// instantiated; obj itself only when it has a parent. Integrals over a variable an equation
// replaces are not entered. Answers the number of replacements made. Only the performing
// mode exists: drag feedback has its own walk.
int32_t SubstituteIn(MathObj obj, bool perform);
// Substitutes in the selected part (obj, position) and puts the result in its place; answers
// the object that now stands in obj's place.
[[nodiscard]] MathObj SubstInPart(MathObj obj, SelPos position);
// With automatic re-simplification on, simplifies the side of the relation (or the whole
// expression) that holds obj. An error is shown and goes no further.
void SimplifyAfterSubst(MathObj row, MathObj obj);
// The outermost object above obj below the nearest relation or row.
[[nodiscard]] MathObj TopOfSide(MathObj obj);
// The Substitute command. Throws 66249 without an equation or without a target.
void ManipSubstitute();
// --- Dropping equations (the selection holds only equations) ----------------------------

// Whether expr is one of the equations in use.
[[nodiscard]] bool IsSubstEquation(MathObj expr);
// An integral with a limit over a variable an equation replaces: substitution does not enter.
[[nodiscard]] bool IsSubstBoundIntegral(MathObj obj);
// Whether obj or anything below it, hidden parts included, matches an equation.
[[nodiscard]] bool ContainsSubstMatch(MathObj obj);
// The drop onto one matching object: a conclusion of its row, depending also on the row of
// equation `equation`, in which the object is replaced; recorded as a dropped substitution.
void DropSubstOnTarget(MathObj target, int32_t equation);
// The drop onto a side of an equation row, or its whole expression: a conclusion in which
// every match inside `part` is replaced, depending also on every equation's row.
void DropSubstOnPart(MathObj part);

// Replays a substitution step: the equations come from the conclusion's contingencies the
// step names. Throws 66278 when such a row no longer holds an equation.
void ReSubstitute(MathObj conclusion, const StepNode& step);

} // namespace qv
