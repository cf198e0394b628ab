#include "math/integration.h"

#include "math/declarations.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/value_class.h"

namespace qv {

bool _arbitraryConstants = false;

// TODO(calculus): integrate by the per-type rules and the integral table; until then every
// integral stays unsolved and is left as it is.
MathObj EvaluateIntegral(MathObj integral) {
    return integral;
}

bool IsDifferentialFactor(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_PRODUCT || SubObjCount(obj) != 2) {
        return false;
    }
    MathObj d = GetSubObj(obj, 0);
    MathObj y = GetSubObj(obj, 1);
    return d != nullptr && y != nullptr && IsDifferentialD(d) && IsVarObj(y) &&
           GetClass(y) < CLASS_FUNCTION;
}

} // namespace qv
