#include "commands/manip_commands.h"

#include "base/error_codes.h"
#include "commands/integrate_by_parts.h"
#include "commands/integrate_by_subst.h"
#include "commands/limit_macros.h"
#include "commands/list_commands.h"
#include "commands/manip_macros.h"
#include "commands/newton_macro.h"
#include "commands/numeric_solve.h"
#include "commands/rationalize.h"
#include "commands/solve_by_factoring.h"
#include "commands/substitute.h"
#include "commands/take.h"
#include "commands/taylor.h"
#include "gen/rids.h"
#include "math/apply.h"
#include "math/collect.h"
#include "math/command_record.h"
#include "math/commute.h"
#include "math/equiv.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/grab.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/list_ops.h"
#include "math/manip_driver.h"
#include "math/matrix.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/uncalculate.h"
#include "math/value_class.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "numeric/table_list.h"
#include "x11/alert.h"

namespace qv {

namespace {

// Row reduction works on a copy; a replay consumes the part it replaces.
MathObj RowReduceReplacing(MathObj part) {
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
    case STEP_TAYLOR:
        return TaylorOne;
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
    // A dragged commute records where the block went; the menu's commute only reverses.
    if (kind == (STEP_COMMUTE | STEP_BY_DROP)) {
        return ReplayCommute;
    }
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
    case STEP_TAKE:
        return ReTake;
    case STEP_NUM_SOLVE:
        return ReNumSolve;
    case STEP_TABLE_TO_LIST:
        return ReTableToList;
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

// The first integral the selection holds: selected itself, or inside a selected expression or
// row, so that a row gets the same advice as its integral selected alone.
MathObj FirstSelectedIntegral() {
    SelList list;
    GetSelection(list);
    for (const SelRec& entry : list) {
        if (entry.obj == nullptr) {
            break;
        }
        MathObj found = nullptr;
        ForEachObj(entry.obj, [&found](MathObj o) {
            if (found == nullptr && ObjType(o) == OBJ_INTEGRAL) {
                found = o;
            }
        });
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// f is built from x and constants by sums, products, quotients and integer powers; the
// differential d of an integral's body counts as a constant.
bool IsRationalIn(MathObj f, MathObj x) {
    if (f == nullptr) {
        return false;
    }
    if (IsConstantWrt(f, x) || SameObj(f, x) || IsDifferentialD(f)) {
        return true;
    }
    switch (ObjType(f)) {
    case OBJ_SUM:
    case OBJ_PRODUCT:
    case OBJ_NEG:
    case OBJ_QUOTIENT:
    case OBJ_PAREN:
        for (int32_t i = 0; i < SubObjCount(f); ++i) {
            if (!IsRationalIn(GetSubObj(f, i), x)) {
                return false;
            }
        }
        return true;
    case OBJ_POWER:
        return IsRationalIn(Child(f, 0), x) && IsIntegerConst(Child(f, 1));
    default:
        return false;
    }
}

// An indefinite integral of f dx whose f is a rational function of x: Expand splits it into
// partial fractions, which Simplify does not try. The body may be written f*d*x or d*x/q.
bool IsRationalIntegral(MathObj integral) {
    if (SubObjCount(integral) != 1) {
        return false;
    }
    MathObj body = GetSubObj(integral, 0);
    MathObj x = FindIntegrationVar(body);
    return x != nullptr && IsRationalIn(body, x);
}

} // namespace

void ManipSimplify() {
    // Without a front notebook there is no selection list to work on; an empty list still
    // goes to the driver, which reports that nothing is selected.
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    const bool integral = FirstSelectedIntegral() != nullptr;
    ApplyToSelections(SimplifyForCommand, STEP_SIMPLIFY);
    // The result is selected again: an integral still there could not be integrated. The
    // user hears it once: the integration may have said so already.
    MathObj left = FirstSelectedIntegral();
    if (integral && left != nullptr && !ThisCommand().cantIntegrateReported) {
        (void)xInfoAlert(IsRationalIntegral(left) ? rid_IntegralTryExpandString
                                                  : CantTakeIntegralError);
    }
}

} // namespace qv
