#include "commands/newton_macro.h"

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "commands/manip_macros.h"
#include "commands/substitute.h"
#include "math/command_dispatcher.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "x11/alert.h"

namespace qv {

namespace {

// The name the seed of the iteration goes by; the setup command declares it and gives it a
// value.
constexpr const char* NEWTON_SEED_NAME = "NewtonSeed";

// The first variable of expr, in reading order, of any class; built-in symbols are not.
MathObj FirstVariable(MathObj expr) {
    if (expr == nullptr) {
        return nullptr;
    }
    if (IsVarObj(expr) && SymbolCodeOfBase(expr) == 0) {
        return expr;
    }
    for (int32_t i = FirstSubObjIndex(expr); i < SubObjCount(expr); ++i) {
        MathObj found = FirstVariable(GetSubObj(expr, i));
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

bool IsEquationToZero(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_EQUAL && SubObjCount(obj) == 2 &&
           IsZeroObj(GetSubObj(obj, 1));
}

// The first equation of the theory's rows (but `own`) that defines an applied function of
// which `call` is an instance.
MathObj FunctionDefinition(MathObj theory, MathObj call, MathObj own) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr || !IsStatementObj(row)) {
            continue;
        }
        MathObj expr = StatementExpr(row);
        // The equation being solved applies the function too; it is no definition.
        if (expr == nullptr || expr == own || ObjType(expr) != OBJ_EQUAL ||
            SubObjCount(expr) != 2) {
            continue;
        }
        MathObj left = GetSubObj(expr, 0);
        if (left != nullptr && ObjType(left) == OBJ_APPLY && MatchPattern(call, left)) {
            ClearMatchBindings();
            return expr;
        }
    }
    ClearMatchBindings();
    return nullptr;
}

} // namespace

MathObj SolveByNewton(MathObj equation) {
    OwnedObj owned(equation);
    if (equation == nullptr || ObjType(equation) != OBJ_EQUAL || SubObjCount(equation) != 2) {
        return owned.release();
    }
    MathObj v = FirstVariable(equation);
    if (v == nullptr) {
        return owned.release();
    }
    OwnedObj arguments(NewMatrixObj(1, 3));
    SetSubObj(arguments.get(), 0, DupObj(GetSubObj(equation, 0)));
    SetSubObj(arguments.get(), 1, NewNameObj(NEWTON_SEED_NAME));
    SetSubObj(arguments.get(), 2, NewIntObj(NEWTON_MACRO_STEPS));
    OwnedObj root(NewFunctionCallObj(NEWTON_ROOT_CODE, arguments.release()));
    OwnedObj start(BuildNode(NewSubscriptObj, OwnCopy(v), OwnNew(NewIntObj(0))));
    return BuildNode(NewEqualObj, std::move(start), std::move(root));
}

namespace {

// The equation the selection names: the object selected, or the expression of a statement
// row selected whole.
MathObj SelectedEquation() {
    MathObj selected = CurrentSelList()[0].obj;
    if (selected != nullptr && IsStatementOrConclusion(selected)) {
        return StatementExpr(selected);
    }
    return selected;
}

} // namespace

void SolveByNewtonCommand() {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    // A typed 0 is number text until the knowledge is brought up to date, and binding the
    // names can turn an application of a name that is no function into a product: the
    // equation is judged, and its left side read, after it.
    FlushKnowledge();
    MathObj equation = SelectedEquation();
    if (!IsEquationToZero(equation) || RowOf(equation) == nullptr) {
        (void)xInfoAlert(NotGoodForNewtonError);
        return;
    }
    MathObj lhs = GetSubObj(equation, 0);
    MathObj definition = nullptr;
    if (ObjType(lhs) == OBJ_APPLY) {
        // Looked for before the seed is set up, so that a refusal changes nothing.
        MathObj theory = TheoryOf(equation);
        SetTheoryImmature(theory);
        definition = FunctionDefinition(theory, lhs, equation);
        ClearCurrentTheory();
        if (definition == nullptr) {
            (void)xInfoAlert(NotGoodForNewtonError);
            return;
        }
    }
    // Declares the seed and gives it its first value in a row after the equation's.
    DoCommand(CMD_NEWTON_SETUP);
    UnselectAll();
    SelectObj(equation, SEL_WHOLE);
    if (definition != nullptr) {
        if (!RunSelectionMoves({CMD_SELECT_FIRST})) {
            return;
        }
        SelectObj(definition, SEL_WHOLE);
        ManipSubstitute();
        if (!RunSelectionMoves({})) {
            return;
        }
    }
    ApplyToSelections(SolveByNewton, STEP_SOLVE_BY_NEWTON);
    if (!RunSelectionMoves({CMD_SELECT_FIRST, CMD_SELECT_NEXT})) {
        return;
    }
    ApplyToSelections(CalcAndSimplify, STEP_CALCULATE);
    DoCommand(CMD_WORKING_ON);
}

} // namespace qv
