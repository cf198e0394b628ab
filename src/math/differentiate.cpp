#include "math/differentiate.h"

#include "math/store.h"
#include "math/symbols.h"

namespace qv {

// TODO(calculus): differentiate by the operand's type and the function catalog; until then
// every request stays unevaluated, which the simplifier leaves as it is.
MathObj DerivativeObj(MathObj request) {
    return request;
}

bool IsDerivOperator(MathObj obj) {
    return obj != nullptr && (ObjType(obj) == OBJ_DERIV_OP || IsDifferentialD(obj));
}

} // namespace qv
