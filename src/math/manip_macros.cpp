#include "math/manip_macros.h"

#include <array>

#include "app/error_codes.h"
#include "app/error_stack.h"
#include "display/invalidate.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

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
            MathObj row = _curSelList != nullptr && _curSelList[0].obj != nullptr
                              ? GetSelProp(_curSelList[0].obj)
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
