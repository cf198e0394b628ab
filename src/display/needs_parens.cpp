#include "display/needs_parens.h"

#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {
namespace {

// Parents that already set their children apart: rows, derivative operators, summation
// signs, evaluation bars, piecewise tables, quotients, absolute values and roots.
bool ParentSeparatesChildren(char type) {
    switch (type) {
    case OBJ_DERIV_OP:
    case OBJ_SUMMATION:
    case OBJ_EVAL_BAR:
    case OBJ_PIECEWISE:
    case OBJ_QUOTIENT:
    case OBJ_ABS:
    case OBJ_SQRT:
    case OBJ_NTH_ROOT:
        return true;
    default:
        return IsRowType(type);
    }
}

// Scripts, integrals and products over an index show their later children (exponents,
// bounds) at a smaller size, where parentheses add nothing.
bool ParentScriptsLaterChildren(char type) {
    return type == OBJ_POWER || type == OBJ_SUBSCRIPT || type == OBJ_INDEX_PRODUCT ||
           type == OBJ_INTEGRAL;
}

bool IsChildAt(MathObj parent, int32_t index, MathObj child) {
    return SubObjCount(parent) > index && GetSubObj(parent, index) == child;
}

} // namespace

bool NeedsParens(MathObj parent, MathObj child) {
    if (child == nullptr) {
        return false;
    }
    const char childType = ObjType(child);
    // Matrices are always shown in brackets, except inside "(" and piecewise tables.
    if (childType == OBJ_MATRIX) {
        return parent == nullptr ||
               (ObjType(parent) != OBJ_PAREN && ObjType(parent) != OBJ_PIECEWISE);
    }
    if (parent == nullptr) {
        return false;
    }
    const char parentType = ObjType(parent);
    if (parentType == OBJ_DERIV_OP) {
        const char kind = DerivOpKind(parent);
        if (kind == DERIV_KIND_D_OVER_DX || kind == DERIV_KIND_P_OVER_PX) {
            return SubObjCount(child) > 1 || childType == OBJ_PLACEHOLDER || childType == OBJ_PAREN;
        }
    }
    // The "(" object draws only its content: these are its parentheses.
    if (childType == OBJ_PAREN) {
        return true;
    }
    if (ParentSeparatesChildren(parentType)) {
        return false;
    }
    if (ParentScriptsLaterChildren(parentType) && !IsChildAt(parent, 0, child)) {
        return false;
    }
    // A function's argument is always bracketed: f(x).
    if (parentType == OBJ_APPLY && IsChildAt(parent, 1, child)) {
        return true;
    }
    // Equal precedence brackets too: a sum inside a sum, a product inside a product.
    return TypePrecedence(childType) <= TypePrecedence(parentType);
}

} // namespace qv
