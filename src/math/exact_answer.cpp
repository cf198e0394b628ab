#include "math/exact_answer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/integration.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"

namespace qv {

bool _decimalAnswersAsked = false;

namespace {

// Set while a copy of an answer is simplified to be judged: the integrals met inside it (the
// parts a rule leaves) are judged as part of the whole, not once more on their own.
bool answerBeingSimplified = false;

// Simplification falls back to a decimal only where exact arithmetic no longer fits 32 bits.
// The numbers +, -, * and / make of numbers n/d are bounded by the product of their |n| + |d|,
// and a whole power k of them by that bound to the k; a bound this far below 2^31 leaves room
// for a term the simplifier takes twice (a factor distributed over a sum). An answer below it
// cannot gain a decimal, and is not simplified once more to be judged.
constexpr double FITS_WITH_ROOM = 15; // log2 of the bound

// Functions the simplifier leaves or writes exactly at exact arguments.
bool StaysExact(int32_t code) {
    switch (code) {
    case SIN_CODE:
    case COS_CODE:
    case TAN_CODE:
    case CSC_CODE:
    case SEC_CODE:
    case COT_CODE:
    case ARCSIN_CODE:
    case ARCCOS_CODE:
    case ARCTAN_CODE:
    case ARCCOT_CODE:
    case SINH_CODE:
    case COSH_CODE:
    case TANH_CODE:
    case EXP_CODE:
    case ARSINH_CODE:
    case ARCOSH_CODE:
    case ARTANH_CODE:
    case LN_CODE:
        return true;
    default:
        return false;
    }
}

// log2 of a bound on the numbers that simplifying obj can make of the numbers in it, or
// infinity where no bound is known (a factorial, a sum over an index, a function whose
// values may be computed).
double NumberBits(MathObj obj) {
    constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();
    if (obj == nullptr) {
        return 0;
    }
    const auto children = [obj]() {
        double bits = 0;
        for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
            bits += NumberBits(Child(obj, i));
        }
        return bits;
    };
    switch (ObjType(obj)) {
    case OBJ_INT:
        return std::log2(std::fabs(static_cast<double>(IntObjValue(obj))) + 1);
    case OBJ_VAR:
    case OBJ_NAME:
        return 0;
    case OBJ_SUBSCRIPT: // a subscripted name (a constant of integration) takes no arithmetic
        return Child(obj, 0) != nullptr && ObjType(Child(obj, 0)) == OBJ_VAR ? 0 : UNBOUNDED;
    case OBJ_SUM:
    case OBJ_PRODUCT:
    case OBJ_NEG:
    case OBJ_PAREN:
    case OBJ_QUOTIENT:
    case OBJ_SQRT:
    case OBJ_NTH_ROOT:
    case OBJ_ABS:
    // An integral the answer still holds is judged by its own answer once the simplifier
    // evaluates it; what its numbers add to the rest is bounded like any other term's.
    case OBJ_INTEGRAL:
        return children();
    case OBJ_POWER: {
        MathObj exponent = Child(obj, 1);
        MathObj whole =
            exponent != nullptr && ObjType(exponent) == OBJ_NEG ? Child(exponent, 0) : exponent;
        const double times = whole != nullptr && ObjType(whole) == OBJ_INT
                                 ? std::max(1.0, std::fabs(static_cast<double>(IntObjValue(whole))))
                                 : 1.0;
        return times * NumberBits(Child(obj, 0)) + NumberBits(exponent);
    }
    case OBJ_APPLY:
        return StaysExact(SymbolCodeOf(Child(obj, 0))) ? NumberBits(Child(obj, 1)) : UNBOUNDED;
    default:
        return UNBOUNDED;
    }
}

bool HoldsBar(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) { found = found || ObjType(o) == OBJ_EVAL_BAR; });
    return found;
}

} // namespace

bool HoldsDecimal(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || (ObjType(o) == OBJ_REAL && std::isfinite(RealObjValue(o))) ||
                (ObjType(o) == OBJ_NUM_TEXT && !IsIntegerNumText(ObjText(o)));
    });
    return found;
}

MathObj ExactQuestion(MathObj integral) {
    if (_decimalAnswersAsked || HoldsDecimal(integral)) {
        return nullptr;
    }
    return DupObj(integral);
}

MathObj ExactAnswerOrLeft(MathObj asked, MathObj answer) {
    OwnedObj question(asked);
    OwnedObj value(answer);
    if (question == nullptr || answerBeingSimplified) {
        return value.release();
    }
    bool decimal = HoldsDecimal(value.get());
    // The decimal may come only once the answer's parts are combined (1/46349 + 1/46351 does
    // not fit): an answer whose numbers might not fit is judged as the simplifier leaves it,
    // and given so, which spares the simplifier that work a second time. F between the
    // limits stays the bar its reader sees, judged on a copy.
    if (!decimal && _autoReSimplify && ObjType(value.get()) != OBJ_INTEGRAL &&
        NumberBits(value.get()) > FITS_WITH_ROOM) {
        const ScopedValue<bool> simplifying(answerBeingSimplified, true);
        const ScopedValue<bool> unsolved(_integralUnsolved);
        if (HoldsBar(value.get())) {
            const ScopedValue<bool> noConstants(_arbitraryConstants, false);
            const OwnedObj simplified(SimplifyRepeated(DupObj(value.get())));
            decimal = HoldsDecimal(simplified.get());
        } else {
            value.reset(SimplifyToSettled(value.release()));
            decimal = HoldsDecimal(value.get());
        }
    }
    if (!decimal) {
        return value.release();
    }
    _integralUnsolved = true;
    return question.release();
}

} // namespace qv
