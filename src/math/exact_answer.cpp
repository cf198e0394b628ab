#include "math/exact_answer.h"

#include <cmath>

#include "math/integration.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {

bool _decimalAnswersAsked = false;

namespace {

// Set while a copy of an answer is simplified to be judged: the integrals met inside it (the
// parts a rule leaves) are judged as part of the whole, not once more on their own.
bool answerBeingSimplified = false;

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
    // not fit): the answer is judged as the simplifier will leave it, and given as it is.
    if (!decimal && _autoReSimplify && ObjType(value.get()) != OBJ_INTEGRAL) {
        const ScopedValue<bool> simplifying(answerBeingSimplified, true);
        const ScopedValue<bool> noConstants(_arbitraryConstants, false);
        const ScopedValue<bool> unsolved(_integralUnsolved);
        const OwnedObj simplified(SimplifyRepeated(DupObj(value.get())));
        decimal = HoldsDecimal(simplified.get());
    }
    if (!decimal) {
        return value.release();
    }
    _integralUnsolved = true;
    return question.release();
}

} // namespace qv
