#include "commands/manip_macros.h"

#include <array>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/invalidate.h"
#include "math/command_dispatcher.h"
#include "math/factor.h"
#include "math/isolate.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {

MacroState _macroState;

void ResetMacroState() {
    _macroState = MacroState{};
}

namespace {

// A negative integer is a negation above the integer, so the integer type alone is enough.
bool IsPositiveInteger(MathObj obj) {
    return ObjType(obj) == OBJ_INT && IntObjValue(obj) >= 1;
}

// The value of obj as a positive integer; 0 has no factor pairs to list (every number
// divides it).
int32_t PositiveIntegerValue(MathObj obj) {
    const AutoSimplifyForced repeated;
    const OwnedObj value(SimplifyRepeated(DupObj(obj)));
    if (value == nullptr || !IsPositiveInteger(value.get())) {
        xThrowError(NotForFactorPairsError);
    }
    return IntObjValue(value.get());
}

// The largest divisor of m below d that is not below the square root of m; 1 when there is
// none.
int32_t NextDivisor(int32_t m, int32_t d) {
    // Its cofactor is the smallest divisor j with m / j < d, and j * j <= m.
    for (int64_t j = 1; j * j <= m; ++j) {
        if (m % j == 0 && m / j < d) {
            return static_cast<int32_t>(m / j);
        }
    }
    return 1;
}

// The divisor of this pair: the recorded one when a step is replayed with it, else the
// current state's, which then moves on (and is recorded for later replays).
int32_t PairDivisor(int32_t m) {
    if (_replayStateWords.has_value() && !_replayStateWords->empty()) {
        const int32_t recorded = _replayStateWords->front();
        if (recorded < 1) {
            xThrowError(ReManipSelectionError);
        }
        return recorded;
    }
    if (_macroState.divisor == 1 && m != _macroState.lastNumber) {
        _macroState.divisor = m;
    }
    const int32_t d = _macroState.divisor;
    _macroState.divisor = NextDivisor(m, d);
    if (_macroState.divisor == 1) {
        _macroState.lastNumber = m;
    }
    if (!_replayStateWords.has_value()) {
        // The divisor goes with the step: a replay after the source changed must not take
        // whatever divisor is current then.
        const std::array<int32_t, 1> words{d};
        RememberWords(words);
    }
    return d;
}

} // namespace

namespace {

// The coefficient list of side when it is a polynomial in a variable of its own; null
// otherwise. The main variable is left set to that variable.
OwnedObj PolynomialOf(MathObj side) {
    if (!FindMainVar(side) || !IsPolynomial(side)) {
        return OwnedObj();
    }
    return OwnedObj(ToPolynomial(DupObj(side)));
}

MathObj SimplifyOnce(MathObj obj) {
    return Simplify(obj);
}

} // namespace

bool RunSelectionMoves(std::initializer_list<CommandCode> codes) {
    for (const CommandCode code : codes) {
        DoCommand(code);
    }
    return CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr;
}

MathObj CompleteSquare(MathObj obj) {
    OwnedObj equation(obj);
    if (obj == nullptr || ObjType(obj) != OBJ_EQUAL || SubObjCount(obj) != 2) {
        xThrowError(NotForCompleteSquareError);
    }
    const MainVarSaver mainVar;
    bool onRight = true;
    OwnedObj poly = PolynomialOf(GetSubObj(obj, 1));
    if (poly == nullptr) {
        onRight = false;
        poly = PolynomialOf(GetSubObj(obj, 0));
    }
    if (poly == nullptr || PolyDegree(poly.get()) != 2) {
        xThrowError(NotForCompleteSquareError);
    }
    MathObj c = PolyCoeff(poly.get(), 0);
    MathObj b = PolyCoeff(poly.get(), 1);
    MathObj a = PolyCoeff(poly.get(), 2);
    OwnedObj r;
    {
        // The term added to both sides shows as one number or term.
        const AutoSimplifyForced repeated;
        MathObj half = NewQuotientObj(DupObj(b), NewProductObj(NewTwoObj(), DupObj(a)));
        r.reset(SimplifyRepeated(NewProductObj(NewPowerObj(half, NewTwoObj()), DupObj(a))));
    }
    const int32_t quadratic = onRight ? 1 : 0;
    MathObj q = DetachSubObj(obj, quadratic);
    MathObj d = DetachSubObj(obj, 1 - quadratic);
    MathObj newQ = NewSumObj(Simplify(NewSumObj(q, NewNegObj(DupObj(c)))), DupObj(r.get()));
    MathObj newD = NewSumObj(NewSumObj(d, NewNegObj(DupObj(c))), r.release());
    SetSubObj(obj, quadratic, newQ);
    SetSubObj(obj, 1 - quadratic, newD);
    _macroState.squareDone = true;
    _macroState.squareOnRight = onRight;
    return equation.release();
}

void CompleteSquareCommand() {
    // Undo takes back the whole derivation, not only its last step.
    const UndoStepsJoined oneRecord;
    _macroState.squareDone = false;
    ApplyToSelections(CompleteSquare, STEP_COMPLETE_SQUARE);
    if (!_macroState.squareDone) {
        xThrowError(NotForCompleteSquareError);
    }
    const bool onRight = _macroState.squareOnRight;
    if (!RunSelectionMoves({CMD_SELECT_RELATION, CMD_SELECT_IN})) {
        return;
    }
    ApplyToSelections(SimplifyOnce, STEP_SIMPLIFY);
    ApplyToSelections(SimplifyOnce, STEP_SIMPLIFY);
    if (!RunSelectionMoves({CMD_SELECT_ROW, CMD_SELECT_IN, CMD_SELECT_FIRST})) {
        return;
    }
    if (onRight && !RunSelectionMoves({CMD_SELECT_NEXT})) {
        return;
    }
    ApplyToSelections(FactorObj, STEP_FACTOR);
    if (!onRight) {
        return;
    }
    // The number added to the other side goes back across, next to the square.
    if (!RunSelectionMoves(
            {CMD_SELECT_ROW, CMD_SELECT_IN, CMD_SELECT_FIRST, CMD_SELECT_FIRST, CMD_SELECT_NEXT})) {
        return;
    }
    ManipMoveOver();
}

MathObj FactorPairs(MathObj obj) {
    OwnedObj owned(obj);
    const int32_t d = PairDivisor(PositiveIntegerValue(obj));
    MathObj cofactor = Simplify(NewQuotientObj(owned.release(), NewIntObj(d)));
    return NewProductObj(NewIntObj(d), cofactor);
}

void FactorPairsCommand() {
    SelList list;
    GetSelection(list);
    MathObj selected = list[0].obj;
    if (selected == nullptr || !IsPositiveInteger(selected)) {
        xThrowError(NotForFactorPairsError);
    }
    const int32_t n = IntObjValue(selected);
    _macroState.divisor = n;
    const auto finish = [] {
        _macroState.divisor = 1;
        RefreshNotebook();
    };
    try {
        // One pair for every divisor j up to the square root: the pair (n / j, j).
        bool first = true;
        for (int64_t j = 1; j * j <= n; ++j) {
            if (n % j != 0) {
                continue;
            }
            ApplyToSelections(FactorPairs, STEP_FACTOR_PAIRS);
            MathObj row = CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr
                              ? GetSelProp(CurrentSelList()[0].obj)
                              : nullptr;
            // Each pair is derived from the one before; its row is lined up with the first
            // pair's instead of stepping further in.
            if (!first && row != nullptr && Blk(row).indent > 0 &&
                Blk(row).indent != ROW_CONTINUES) {
                --Blk(row).indent;
                ClearLaidOutUp(row);
            }
            first = false;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace qv
