/*
 * The stripped object stays in an OwnedObj until it is returned or passed to Simplify; a square
 * root is kept and refilled after a recursive pass.
 */
#include "math/unwrap_simplify.h"

#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {

MathObj UnwrapAndSimplify(MathObj obj) {
    OwnedObj held(UnwrapTrivial(obj));
    if (held == nullptr) {
        return nullptr;
    }
    MathObj top = held.get();
    if (ObjType(top) == OBJ_SUM && SubObjCount(top) >= 2) {
        return Simplify(held.release());
    }
    if (ObjType(top) == OBJ_SQRT && SubObjCount(top) == 1 && GetSubObj(top, 0) != nullptr) {
        // Detached first, since the recursive call takes ownership of its input.
        MathObj argument = UnwrapAndSimplify(DetachSubObj(top, 0));
        SetSubObj(top, 0, argument);
    }
    return held.release();
}

} // namespace qv
