#include "math/function_forms.h"

#include "math/type_chars.h"

namespace qv {

std::optional<ChildRange> FunctionFormChildren(char type) {
    switch (type) {
    case OBJ_ABS:
    case OBJ_SQRT:
    case OBJ_PIECEWISE:
        return ChildRange{1, 1};
    case OBJ_NTH_ROOT:
        return ChildRange{2, 2};
    case OBJ_LIMIT:
        return ChildRange{3, 3};
    // An integral without limits, or with one typed so far; a derivative operator alone, with
    // what it applies to, or in fraction form.
    case OBJ_INTEGRAL:
    case OBJ_DERIV_OP:
        return ChildRange{1, 3};
    // A bar or a sum with one bound, or with both.
    case OBJ_EVAL_BAR:
    case OBJ_SUMMATION:
        return ChildRange{2, 3};
    case OBJ_INDEX_PRODUCT:
        return ChildRange{2, 4};
    default:
        return std::nullopt;
    }
}

} // namespace qv
