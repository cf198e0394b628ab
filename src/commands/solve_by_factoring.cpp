#include "commands/solve_by_factoring.h"

#include <array>
#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/manip_macros.h"
#include "framework/scoped_value.h"
#include "math/error_obj.h"
#include "math/factor.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// The factor index of this step: the recorded one when a step is replayed with it, else the
// current one, which is recorded for later replays.
int32_t FactorIndex() {
    if (_replayStateWords.has_value() && !_replayStateWords->empty()) {
        return _replayStateWords->front();
    }
    const int32_t index = _macroState.factorIndex;
    if (!_replayStateWords.has_value()) {
        const std::array<int32_t, 1> words{index};
        RememberWords(words);
    }
    return index;
}

// The first name in obj that no declaration covers; null when every name is bound.
MathObj UnboundName(MathObj obj) {
    if (ObjType(obj) == OBJ_NAME) {
        return obj;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj found = UnboundName(GetSubObj(obj, i));
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

bool IsZero(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_INT && IntObjValue(obj) == 0;
}

// The selected equation p = 0 with p a polynomial in a variable of its own; the main
// variable is left set to that variable.
MathObj SelectedPolynomialEquation() {
    MathObj selected = CurrentSelList() != nullptr ? CurrentSelList()[0].obj : nullptr;
    if (selected != nullptr && IsStatementObj(selected)) {
        selected = StatementExpr(selected);
    }
    if (selected == nullptr || ObjType(selected) != OBJ_EQUAL || SubObjCount(selected) != 2 ||
        !IsZero(GetSubObj(selected, 1))) {
        xThrowError(NotForSolveByFactoringError);
    }
    MathObj p = GetSubObj(selected, 0);
    // A name the user chose not to declare is no variable to solve for: say so, rather than
    // that the equation does not factor.
    MathObj name = UnboundName(p);
    if (name != nullptr) {
        ThrowErrorObj(UndeclNameError, name);
    }
    if (!FindMainVar(p) || !IsPolynomial(p)) {
        xThrowError(NotForSolveByFactoringError);
    }
    return selected;
}

// A factor that can be set to 0 and solved: a polynomial or a power holding the variable.
// A constant factor is passed over, as it cannot be 0.
bool IsSolvableFactor(MathObj factor) {
    if (factor == nullptr || IsConstantWrt(factor, _polyVar)) {
        return false;
    }
    return ObjType(factor) == OBJ_POWER || IsPolynomial(factor);
}

// Isolates the selected variable, unless it already stands alone on a side (x = 0 from the
// factor x, or from x^2 = 0 once the square is undone): there Isolate would change nothing and
// say that it cannot isolate x any further, while the factor is solved.
void IsolateSelected() {
    const SelRec* selected = CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr
                                 ? &CurrentSelList()[0]
                                 : nullptr;
    MathObj side = selected != nullptr ? ParentOf(selected->obj) : nullptr;
    if (selected != nullptr && selected->pos == SEL_WHOLE && side != nullptr &&
        IsRelationType(side)) {
        return;
    }
    ManipIsolate();
}

// Sets factor `index` of the factored side to 0 in a conclusion, isolates the variable and
// simplifies.
void SolveFactor(int32_t index, bool power) {
    _macroState.factorIndex = index;
    ApplyToSelections(SolveForEachFactor, STEP_SOLVE_FOR_EACH_FACTOR);
    if (power) {
        if (!RunSelectionMoves({CMD_SELECT_FIRST})) {
            return;
        }
        IsolateSelected();
        if (!RunSelectionMoves({CMD_SELECT_FIRST})) {
            return;
        }
    }
    if (!RunSelectionMoves({CMD_SELECT_FIRST})) {
        return;
    }
    IsolateSelected();
    if (CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr) {
        ApplyToSelections(Simplify, STEP_SIMPLIFY);
    }
}

void RunScript() {
    const MainVarSaver mainVar;
    // The names of a freshly typed equation are declared (asking the user) before the test
    // for a polynomial reads them, as every manipulation does before it starts.
    FlushKnowledge();
    MathObj equation = SelectedPolynomialEquation();
    const OwnedObj polynomial(DupObj(GetSubObj(equation, 0)));
    UnselectAll();
    SelectObj(equation, SEL_WHOLE);
    if (!RunSelectionMoves({CMD_SELECT_OUT, CMD_SELECT_IN, CMD_SELECT_FIRST})) {
        return;
    }
    ApplyToSelections(FactorObj, STEP_FACTOR);
    ApplyToSelections(Simplify, STEP_SIMPLIFY);
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return;
    }
    const SelRec factored = CurrentSelList()[0];
    OwnedObj copy(DupObj(factored.obj));
    MathObj factors = IsNegation(copy.get()) ? GetSubObj(copy.get(), 0) : copy.get();
    // Only a product or a power is made of factors; anything else did not factor.
    if (ObjType(factors) != OBJ_PRODUCT && ObjType(factors) != OBJ_POWER) {
        return;
    }
    // The factors to solve are chosen before any is solved, in the variable of the polynomial:
    // the commands on the way use the main variable too.
    std::vector<std::pair<int32_t, bool>> chosen;
    if (FindMainVar(polynomial.get())) {
        for (int32_t i = 0; i < SubObjCount(factors); ++i) {
            MathObj factor = GetSubObj(factors, i);
            if (IsSolvableFactor(factor)) {
                chosen.emplace_back(i, ObjType(factor) == OBJ_POWER);
            }
        }
    }
    for (const auto& [i, power] : chosen) {
        SolveFactor(i, power);
        (void)RunSelectionMoves({CMD_SELECT_RELATION});
        UnselectAll();
        xCheckAbort();
        SelectObj(factored.obj, factored.pos);
    }
}

} // namespace

MathObj SolveForEachFactor(MathObj obj) {
    OwnedObj owned(obj);
    const int32_t index = FactorIndex();
    MathObj factors = IsNegation(obj) ? GetSubObj(obj, 0) : obj;
    if (index < 0 || index >= SubObjCount(factors) || GetSubObj(factors, index) == nullptr) {
        ThrowErrorObj(ReManipSelectionError, obj);
    }
    return DetachSubObj(factors, index);
}

void SolveByFactoringCommand() {
    const ScopedValue<bool> simplifying(_autoReSimplify, true);
    const ScopedValue<bool> constantsOff(_arbitraryConstants, false);
    // The factor index is 0 outside the command.
    const ScopedValue<int32_t> factor(_macroState.factorIndex, 0);
    RunScript();
}

} // namespace qv
