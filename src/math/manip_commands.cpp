/*
 * Ties step kinds to the code that carries them out again, and runs the simplify command.
 * ReplayFunction serves steps that apply one function to one part, OwnStepReplay those with a
 * replay routine of their own, and both answer null for a kind they do not know. ManipSimplify
 * hands the driver the same function that ReplayFunction gives for its step kind, so the command
 * and its replay go through the same code.
 */
#include "math/manip_commands.h"

#include "app/error_codes.h"
#include "math/apply.h"
#include "math/collect.h"
#include "math/commute.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/grab.h"
#include "math/integrate_by_parts.h"
#include "math/integrate_by_subst.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/limit_macros.h"
#include "math/list_commands.h"
#include "math/list_ops.h"
#include "math/manip_driver.h"
#include "math/manip_macros.h"
#include "math/matrix.h"
#include "math/newton_macro.h"
#include "math/numeric_solve.h"
#include "math/rationalize.h"
#include "math/rule_rows.h"
#include "math/simplify.h"
#include "math/solve_by_factoring.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/substitute.h"
#include "math/type_chars.h"
#include "math/uncalculate.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "x11/alert.h"

namespace qv {

namespace {

// Row reduction works on a copy; a replay consumes the part it replaces.
MathObj RowReduceReplacing(MathObj part) {
    // This gives the function the contract the driver expects of a ManipFunction: the argument is
    // consumed and a new object comes back.
    const OwnedObj owned(part);
    return RowReduce(part);
}

} // namespace

ManipFunction ReplayFunction(int32_t kind) {
    switch (kind) {
    case STEP_ROW_REDUCE:
        return RowReduceReplacing;
    case STEP_SIMPLIFY:
        return SimplifyForCommand;
    case STEP_CALCULATE:
        return CalcAndSimplify;
    case STEP_UNCALCULATE:
        return UnCalculateObj;
    case STEP_EXPAND:
        return ExpandOne;
    case STEP_MINI_EXPAND:
        return MiniExpandOne;
    case STEP_COLLECT:
        return CollectObj;
    case STEP_TRANSFORM:
        return ReTransform;
    case STEP_FACTOR:
        return FactorObj;
    case STEP_COMMUTE:
        return CommuteObj;
    case STEP_FACTOR_NICELY:
        return FactorNicely;
    case STEP_FACTOR_INSIDE_ROOT:
        return FactorInsideRoots;
    case STEP_FACTOR_OVER_REALS:
        return FactorOverReals;
    case STEP_MULTIPLY_BY_ONE:
        return MultiplyByOne;
    case STEP_COMPLETE_SQUARE:
        return CompleteSquare;
    case STEP_FACTOR_PAIRS:
        return FactorPairs;
    case STEP_LIMIT_VIA_FACTOR:
        return LimitViaFactor;
    case STEP_LIMIT_VIA_LHOPITAL:
        return LimitViaLHopital;
    case STEP_GRAB_LHS:
        return GrabLHS;
    case STEP_GRAB_RHS:
        return GrabRHS;
    case STEP_GRAB_EXPRESSION:
        return GrabExpression;
    case STEP_GRAB_EXPRESSION_NEXT:
        return GrabNextExpression;
    case STEP_UNION_LIST:
        // This kind has an entry in OwnStepReplay too, so the two lookups overlap and the order in
        // which a caller tries them matters.
        return UnionOne;
    case STEP_SORT_LIST:
        return SortList;
    case STEP_FLATTEN_LIST:
        return FlattenList;
    case STEP_SOLVE_BY_NEWTON:
        return SolveByNewton;
    case STEP_SOLVE_FOR_EACH_FACTOR:
        return SolveForEachFactor;
    default:
        return nullptr;
    }
}

StepReplay OwnStepReplay(int32_t kind) {
    // From STEP_BY_DROP upwards the kind is taken from the bits of STEP_KIND_MASK, so a dropped
    // step finds the same routine as the plain one. ReplayFunction does no such masking.
    switch (kind < STEP_BY_DROP ? kind : kind & STEP_KIND_MASK) {
    case STEP_INT_BY_PARTS:
        return ReIntByParts;
    case STEP_INT_BY_SUBST:
        return ReIntBySubst;
    case STEP_UNION_LIST:
    case STEP_INTERSECT_LIST:
    case STEP_X_GIVEN_Y_LIST:
    case STEP_JOIN_LIST:
    case STEP_SELECT_IN_LIST:
        return ReplayListStep;
    case STEP_SUBSTITUTE:
        return ReSubstitute;
    case STEP_NUM_SOLVE:
        return ReNumSolve;
    case STEP_ISOLATE:
        return ReIsolate;
    case STEP_MOVE_OVER:
        return ReMoveOver;
    case STEP_APPLY:
        return ReplayApply;
    default:
        return nullptr;
    }
}

namespace {

// The selection is read afresh at each call, so the same question can be put before and after a
// manipulation. With nothing selected the answer is false.
bool FirstSelectedIsIntegral() {
    SelList list;
    GetSelection(list);
    return list[0].obj != nullptr && ObjType(list[0].obj) == OBJ_INTEGRAL;
}

} // namespace

void ManipSimplify() {
    // Without a front notebook there is no selection list to work on; an empty list still
    // goes to the driver, which reports that nothing is selected.
    if (_curNotebook == nullptr || _curSelList == nullptr) {
        return;
    }
    // This must be asked before the driver runs, which replaces the selected object by its result.
    const bool integral = FirstSelectedIsIntegral();
    // A flag left set by an earlier command would silence the alert below. If the driver throws,
    // that alert is skipped as well.
    _cantIntegrateReported = false;
    ApplyToSelections(SimplifyForCommand, STEP_SIMPLIFY);
    // The result is selected again: an integral still there could not be integrated. The
    // user hears it once: the integration may have said so already.
    if (integral && FirstSelectedIsIntegral() && !_cantIntegrateReported) {
        (void)xInfoAlert(CantTakeIntegralError);
    }
}

} // namespace qv
